// Fixed-length record files on the platform's positioned file I/O.
#include "bbsdata/record_file.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace tovak {

bool RecordFile::OpenForReading(const std::string& path) {
  return Open(path, platform::OpenMode::kRead);
}

// The platform has no write-only mode that keeps content: writing opens read-write, which creates
// a missing file and neither truncates nor reads an existing one. The board's read-modify-write
// accessors (the sequence counter, the version table) read through the same handle.
bool RecordFile::OpenForWriting(const std::string& path) {
  return Open(path, platform::OpenMode::kReadWrite);
}

bool RecordFile::OpenForUpdate(const std::string& path) {
  return Open(path, platform::OpenMode::kReadWriteExisting);
}

bool RecordFile::Open(const std::string& path, platform::OpenMode mode) {
  if (file_.IsOpen()) file_.Close();
  path_ = path;
  error_.clear();
  status_ = platform::Status();
  written_ = false;
  if (record_length_ == 0) return Fail("Bad record length");
  if (platform::Status s = file_.Open(path, mode); !s.ok()) return Fail("open", s);
  return true;
}

bool RecordFile::Read(int32_t number, uint8_t* out) {
  int64_t offset = 0;
  if (!Position(number, &offset)) return false;
  // Read into a buffer first, so that a failed read leaves the caller's record as it was. The
  // board's records fit the one on the stack; a longer one is read into the heap.
  uint8_t stack_buffer[4096];
  std::vector<uint8_t> heap_buffer;
  uint8_t* buffer = stack_buffer;
  if (record_length_ > sizeof stack_buffer) {
    heap_buffer.resize(record_length_);
    buffer = heap_buffer.data();
  }
  size_t got = 0;
  if (platform::Status s = file_.ReadAt(offset, buffer, record_length_, &got); !s.ok()) {
    return Fail("read", s);
  }
  // Bytes past the end of the file read as zero: a short record is not a failure.
  std::memcpy(out, buffer, got);
  std::memset(out + got, 0, record_length_ - got);
  return true;
}

bool RecordFile::ReadMany(int32_t first, int32_t count, uint8_t* out) {
  int64_t offset = 0;
  if (!Position(first, &offset)) return false;
  if (count < 0) return Fail("Bad record number");
  const size_t n = static_cast<size_t>(count) * record_length_;
  size_t got = 0;
  if (platform::Status s = file_.ReadAt(offset, out, n, &got); !s.ok()) return Fail("read", s);
  std::memset(out + got, 0, n - got);
  return true;
}

bool RecordFile::Write(int32_t number, const uint8_t* in) {
  int64_t offset = 0;
  if (!Position(number, &offset)) return false;
  written_ = true;
  if (platform::Status s = file_.WriteAt(offset, in, record_length_); !s.ok()) {
    return Fail("write", s);
  }
  return true;
}

bool RecordFile::Length(int64_t* length) {
  if (!file_.IsOpen()) return Fail("Bad file name or number");
  // Until this handle writes, the length the open measured is the length now.
  if (platform::Status s = written_ ? file_.Size(length) : file_.SizeAtOpen(length); !s.ok()) {
    return Fail("measure", s);
  }
  return true;
}

bool RecordFile::RecordCount(int32_t* count) {
  int64_t length = 0;
  if (!Length(&length)) return false;
  const int64_t records = length / static_cast<int64_t>(record_length_);
  if (records > std::numeric_limits<int32_t>::max()) return Fail("Overflow");
  *count = static_cast<int32_t>(records);
  return true;
}

bool RecordFile::Flush() {
  if (!file_.IsOpen()) return Fail("Bad file name or number");
  platform::Status s = file_.Flush();
  if (s.ok() && file_.created()) s = platform::SyncFolderOf(path_);
  return s.ok() || Fail("flush", s);
}

bool RecordFile::Close() {
  if (!file_.IsOpen()) return true;
  if (platform::Status s = file_.Close(); !s.ok()) return Fail("close", s);
  return true;
}

bool RecordFile::Fail(std::string what) {
  error_ = std::move(what);
  status_ = platform::Status();
  return false;
}

bool RecordFile::Fail(const char* step, const platform::Status& status) {
  error_ = status.ToString();
  status_ = status.Of(step, path_);
  return false;
}

// Record n lies at (n - 1) * L. The product is taken in 64 bits: for large n it passes 2^31.
bool RecordFile::Position(int32_t number, int64_t* offset) {
  if (!file_.IsOpen()) return Fail("Bad file name or number");
  if (number < 1) return Fail("Bad record number");
  *offset = (static_cast<int64_t>(number) - 1) * static_cast<int64_t>(record_length_);
  return true;
}

}  // namespace tovak
