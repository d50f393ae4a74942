// Appending one message to <db>.DAT, <db>.BIN and the spool file.
#include "posting/message_base.h"

#include <limits>
#include <vector>

#include "common/path_tests.h"
#include "platform/file_system.h"
#include "posting/posting_failure.h"

namespace tovak {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

int64_t MeasuredLength(const std::string& path) {
  const int32_t length = FileLength(path);
  if (length == kFileTooLarge) throw PostingFailure("File too large: " + path);
  return length;
}

void RequireWithinLimit(int64_t end, const std::string& path) {
  if (end > kMaxPosition) throw PostingFailure("Overflow: " + path + " would pass 2 GiB");
}

// The file as it was before we appended to it, so the append can be taken back.
struct Undo {
  std::string path;
  bool existed = true;  // a file the append created is removed again
  int64_t length = 0;
  int64_t overwritten_at = 0;
  std::vector<uint8_t> overwritten;  // a partial record the append wrote over
};

void OpenForAppend(platform::File* file, Undo* undo) {
  undo->existed = platform::FileAttributes(undo->path).has_value();
  if (!file->Open(undo->path, platform::OpenMode::kReadWrite)) {
    throw PostingFailure("Cannot open " + undo->path);
  }
  const auto size = file->Size();
  if (!size) throw PostingFailure("Cannot measure " + undo->path);
  undo->length = *size;
}

// Puts the file back as `undo` recorded it. Best effort: the caller is already failing.
bool TakeBack(const Undo& undo) {
  if (!undo.existed) return platform::RemoveFile(undo.path);
  platform::File file;
  if (!file.Open(undo.path, platform::OpenMode::kReadWrite)) return false;
  bool ok = file.Truncate(undo.length);
  if (!undo.overwritten.empty()) {
    ok = file.WriteAt(undo.overwritten_at, undo.overwritten.data(), undo.overwritten.size()) && ok;
  }
  return file.Close() && ok;
}

Undo AppendHeader(const std::string& path, const MessageHeaderRecord& header) {
  platform::File file;
  Undo undo;
  undo.path = path;
  OpenForAppend(&file, &undo);
  // A trailing partial record is overwritten: the new header starts at the last whole boundary.
  const int64_t offset = undo.length / kHeaderSize * kHeaderSize;
  RequireWithinLimit(offset + kHeaderSize, path);
  undo.overwritten_at = offset;
  undo.overwritten.resize(static_cast<size_t>(undo.length - offset));
  size_t got = 0;
  if (!undo.overwritten.empty() &&
      (!file.ReadAt(offset, undo.overwritten.data(), undo.overwritten.size(), &got) ||
       got != undo.overwritten.size())) {
    throw PostingFailure("Cannot read " + path);
  }
  if (!file.WriteAt(offset, header.bytes.data(), header.bytes.size())) {
    file.Close();
    TakeBack(undo);
    throw PostingFailure("Cannot write " + path);
  }
  if (!file.Close()) {
    TakeBack(undo);
    throw PostingFailure("Cannot close " + path);
  }
  return undo;
}

// Appends `bytes` at the end of the file; on failure the file is cut back to its former length.
// With `expected_length` >= 0 the file must still be as long as it was measured, or the append is
// refused: a header already points at that position.
void AppendBytes(const std::string& path, const std::string& bytes, int64_t expected_length) {
  platform::File file;
  Undo undo;
  undo.path = path;
  OpenForAppend(&file, &undo);
  if (expected_length >= 0 && undo.length != expected_length) {
    file.Close();
    throw PostingFailure(path + " is not as long as when the text position was taken");
  }
  RequireWithinLimit(undo.length + static_cast<int64_t>(bytes.size()), path);
  const bool written = file.WriteAt(undo.length, bytes.data(), bytes.size());
  const bool closed = file.Close();
  if (!written || !closed) {
    TakeBack(undo);
    throw PostingFailure("Cannot write " + path);
  }
}

}  // namespace

MessagePaths MessageBasePaths(const SysPathsRecord& paths, const std::string& db,
                              int16_t validate_flag) {
  return MessagePaths{
      DirPath(paths, sys_paths::kMessageBaseDir, db + ".DAT"),
      DirPath(paths, sys_paths::kMessageBaseDir, db + ".BIN"),
      DirPath(paths, sys_paths::kDataDir, validate_flag == 1 ? "VALIDATE.0" : "SPOOL.NET"),
  };
}

int32_t TextPosition(const MessagePaths& files, int32_t text_length) {
  const int64_t bin = MeasuredLength(files.bin);
  RequireWithinLimit(bin + 1, files.bin);
  RequireWithinLimit(bin + text_length, files.bin);
  const int64_t dat = MeasuredLength(files.dat);
  RequireWithinLimit(dat / kHeaderSize * kHeaderSize + kHeaderSize, files.dat);
  RequireWithinLimit(MeasuredLength(files.spool) + kHeaderSize + text_length, files.spool);
  return static_cast<int32_t>(bin + 1);
}

void AppendMessage(const MessagePaths& files, const MessageHeaderRecord& header,
                   const std::string& body) {
  const Undo header_undo = AppendHeader(files.dat, header);
  try {
    AppendBytes(files.bin, body, header.Int32(message_header::kTextOffset) - int64_t{1});
  } catch (const PostingFailure& failure) {
    if (!TakeBack(header_undo)) {
      throw PostingFailure(std::string(failure.what()) + "; the header in " + files.dat +
                           " could not be taken back");
    }
    throw;
  }
  std::string entry(reinterpret_cast<const char*>(header.bytes.data()), header.bytes.size());
  entry += body;
  AppendBytes(files.spool, entry, -1);
}

}  // namespace tovak
