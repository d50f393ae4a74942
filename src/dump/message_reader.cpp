// The two layouts: a .DAT holds nothing but 582-byte headers, each pointing into the .BIN with a
// 1-based TextOffset; a spool entry is a header with its TextLength bytes of text right behind it,
// stepped over by the spool's own layout (spool_format.h).
#include "dump/message_reader.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "dump/backup_name.h"
#include "platform/file_system.h"
#include "spool/spool_format.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

}  // namespace

FileKind KindOfName(const std::string& path) {
  // A repair's backup is what its file was.
  return IsBaseHeaderFile(OriginalName(path)) ? FileKind::kBase : FileKind::kSpool;
}

std::string TextFileOf(const std::string& dat_path) {
  const std::string suffix = BackupSuffix(dat_path);
  const std::string live = BaseTextFileOf(OriginalName(dat_path));
  if (suffix.empty()) return live;
  // A base's backup goes with the .BIN backup of the same stamp; without one, with the live .BIN.
  const std::string kept = live + suffix;
  return platform::FileAttributes(kept) ? kept : live;
}

platform::Status MessageReader::Open(const std::string& path) {
  path_ = path;
  kind_ = KindOfName(path);
  if (platform::Status s = headers_.Open(path); !s.ok()) return OpenFailed(std::move(s));
  if (kind_ == FileKind::kSpool) {
    text_path_ = path;
    text_file_exists_ = true;
    return {};
  }
  text_path_ = TextFileOf(path);
  // A base whose texts were never written has no .BIN: it reads as empty, as the board takes it.
  text_file_exists_ = platform::FileAttributes(text_path_).has_value();
  if (text_file_exists_) {
    if (platform::Status s = texts_.Open(text_path_); !s.ok()) return OpenFailed(std::move(s));
  }
  return {};
}

platform::Status MessageReader::OpenFailed(platform::Status failed) {
  // The system refuses a directory as it refuses a file it may not read: only its attributes tell
  // an operator which it is.
  const std::optional<uint32_t> attributes = platform::FileAttributes(failed.path());
  folder_ = attributes && (*attributes & platform::kAttrDirectory) != 0;
  status_ = std::move(failed);
  done_ = true;
  return status_;
}

bool MessageReader::ReadFailed(platform::Status failed, int64_t at) {
  status_ = std::move(failed);
  failed_at_ = at;
  done_ = true;
  return false;
}

std::string MessageReader::FailureLine() const {
  if (!failed()) return "";
  const std::string& file = status_.path();
  if (failed_at_ >= 0) {
    const std::string line = file + ": read error at byte " + std::to_string(failed_at_ + 1);
    return status_.ok() ? line : line + ": " + status_.ToString();
  }
  if (folder_) return file + ": is a directory, not a message base or spool file";
  if (status_.cause() == platform::Cause::kFileNotFound ||
      status_.cause() == platform::Cause::kPathNotFound) {
    return file + ": no such file";
  }
  return file + ": cannot be opened for reading: " + status_.ToString();
}

bool MessageReader::Next(Message* m) {
  if (done_) return false;
  const int64_t at = next_at_;
  const int64_t left = headers_.size() - at;
  if (left < kHeaderSize) {
    done_ = true;
    if (left > 0) torn_ = {next_number_, at, left};
    return false;
  }
  size_t got = 0;
  if (platform::Status s =
          headers_.Read(at, reinterpret_cast<char*>(m->header.bytes.data()), kHeaderSize, &got);
      !s.ok()) {
    return ReadFailed(std::move(s), at);
  }
  if (static_cast<int64_t>(got) < kHeaderSize) {  // cut while we read
    done_ = true;
    torn_ = {next_number_, at, static_cast<int64_t>(got)};
    return false;
  }
  m->number = next_number_++;
  m->text_length = m->header.Int32(mh::kTextLength);
  next_at_ = at + kHeaderSize;
  if (kind_ == FileKind::kBase) {
    const int32_t offset = m->header.Int32(mh::kTextOffset);
    m->text_at = offset >= 1 ? int64_t{offset} - 1 : -1;
    m->text_inside =
        m->text_at >= 0 && m->text_length >= 0 && m->text_at + m->text_length <= texts_.size();
    return true;
  }
  m->text_at = next_at_;
  const int64_t end = spool::EntryEnd(m->header, at);
  if (end < 0) {
    // Without a length nothing tells where this entry ends and the next one starts; a header
    // without a text position is no entry's (NUL bytes a power cut left, say).
    m->text_inside = false;
    unreadable_ = headers_.size() - next_at_;
    done_ = true;
    return true;
  }
  m->text_inside = end <= headers_.size();
  if (!m->text_inside) done_ = true;  // a torn entry is the last
  next_at_ = end;
  return true;
}

bool MessageReader::ReadText(const Message& m, const std::function<void(std::string_view)>& piece) {
  if (!m.text_inside) return false;
  BlockReader& reader = text_reader();
  // One buffer for every text: allocating per message makes the C library hand memory back and
  // take it again from the system for each one, which costs more than reading the text.
  std::vector<char>& buffer = text_buffer_;
  buffer.resize(BlockReader::kDefaultBlockSize);
  int64_t at = m.text_at;
  const int64_t end = m.text_at + m.text_length;
  while (at < end) {
    const auto want = static_cast<size_t>(std::min<int64_t>(end - at, std::ssize(buffer)));
    size_t got = 0;
    platform::Status s = reader.Read(at, buffer.data(), want, &got);
    if (!s.ok()) return ReadFailed(std::move(s), at);
    // Nothing where the file held text when it was opened: it was cut since, which is no failure
    // of the system.
    if (got == 0) return ReadFailed(platform::Status().Of("read", reader.path()), at);
    piece(std::string_view(buffer.data(), got));
    at += static_cast<int64_t>(got);
  }
  return true;
}

platform::Status MessageReader::ReadAt(int64_t at, char* out, size_t n, size_t* got) {
  platform::Status s = headers_.Read(at, out, n, got);
  if (!s.ok()) {
    ReadFailed(s, at);
  } else if (*got < n && at + static_cast<int64_t>(n) <= headers_.size()) {
    ReadFailed(platform::Status().Of("read", headers_.path()), at + static_cast<int64_t>(*got));
  }
  return s;
}

}  // namespace tovak::dump
