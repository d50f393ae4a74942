// The board's own files by name, and the first record's two fields that every header sets.
#include "dump/file_identity.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "bbsdata/board_files.h"
#include "bbsdata/message_header.h"
#include "dump/backup_name.h"
#include "platform/file_system.h"
#include "spool/spool_format.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;

std::string UpperName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// NET.<n> and TAGLINE.<n>: a name and a number.
bool NumberedFile(const std::string& name, std::string_view stem) {
  if (!name.starts_with(stem) || name.size() == stem.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string IsNotMessages(const std::string& path, std::string_view what) {
  return path + ": is " + std::string(what) + ", not a message base or spool file";
}

}  // namespace

std::string NotMessagesWhy(const std::string& path) {
  // What the path is comes first: a FIFO must not be opened (the open would wait for a writer),
  // and a device reads as anything.
  if (const std::optional<uint32_t> attributes = platform::FileAttributes(path)) {
    if ((*attributes & platform::kAttrDirectory) != 0) {
      return path + ": is a directory, not a message base or spool file";
    }
    if (!platform::StampOf(path)) return path + ": is not a regular file";
  }
  const std::string name = UpperName(OriginalName(path));
  for (const board_files::Described& f : board_files::kRecordFiles) {
    if (name == f.name) return IsNotMessages(path, f.what);
  }
  for (const board_files::Described& f : board_files::kNumberedFiles) {
    if (NumberedFile(name, f.name)) return IsNotMessages(path, f.what);
  }

  // A base is named by its .DAT and a spool by its own name; a file named otherwise is taken for a
  // spool only when it starts as one: a whole header whose text lies whole after it.
  const bool base = name.ends_with(".DAT");
  const bool spool = name == board_files::kSpool || NumberedFile(name, "VALIDATE.");
  platform::File file;
  MessageHeaderRecord first;
  size_t got = 0;
  int64_t size = 0;
  if (!file.Open(path, platform::OpenMode::kRead).ok() || !file.Size(&size).ok() ||
      !file.ReadAt(0, first.bytes.data(), first.bytes.size(), &got).ok()) {
    return "";
  }
  const bool all_nul =
      std::all_of(first.bytes.begin(), first.bytes.begin() + got, [](auto b) { return b == 0; });
  const int32_t offset = first.Int32(mh::kTextOffset);
  const int32_t length = first.Int32(mh::kTextLength);
  const std::string fields = "(text offset " + std::to_string(offset) + ", text length " +
                             std::to_string(length) + ", file length " + std::to_string(size) +
                             "): not a message base or spool file";
  if (got != first.bytes.size()) {
    if (base) return "";
    if (spool) {
      // A torn first entry: what is there of its header must pass the header's test, as far as
      // it reaches the two fields it sets.
      const size_t offset_end = mh::kTextOffset.offset + 4;
      const size_t length_end = mh::kTextLength.offset + 4;
      const bool offset_bad = got >= offset_end && offset < 1;
      const bool length_bad = got >= length_end && (length < 0 || length > spool::kMaxEntryText);
      if (all_nul || (!offset_bad && !length_bad)) return "";
      return path + ": its first bytes start no spool entry, not even a torn one " + fields;
    }
    return path + ": is " + std::to_string(size) +
           " bytes long, shorter than one message header (" + std::to_string(first.bytes.size()) +
           " bytes): not a message base or spool file";
  }
  if (!base && !spool) {
    const int64_t end = spool::EntryEnd(first, 0);
    if (end < 0 || end > size) {
      return path + ": its first bytes start no spool entry " + fields;
    }
  }
  if (spool && !all_nul && !spool::PlausibleHeader(first)) {
    return path + ": its first bytes start no spool entry, not even a torn one " + fields;
  }
  if (all_nul || (offset >= 1 && length >= 0)) return "";
  return path + ": its first record is no message header (text offset " + std::to_string(offset) +
         ", text length " + std::to_string(length) + "): not a message base or spool file";
}

}  // namespace tovak::dump
