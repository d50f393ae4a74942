// A file of fixed-length records, numbered from 1. Reads past the end give zero bytes, writes
// extend the file, and a trailing partial record is not counted. Every failure is a false answer
// with a short description for the caller's log line (the cause the system gave, in the platform's
// short words, for a failure of the file itself) and, for a failure of the file itself, a Status
// that says what was done to which file; nothing throws.
#ifndef TOVAK_BBSDATA_RECORD_FILE_H_
#define TOVAK_BBSDATA_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace tovak {

class RecordFile {
 public:
  explicit RecordFile(size_t record_length) : record_length_(record_length) {}

  // The file must exist.
  bool OpenForReading(const std::string& path);
  // For writing, and reading too: a missing file is created empty; an existing one keeps its
  // content (nothing is truncated, and nothing is read until asked).
  bool OpenForWriting(const std::string& path);
  // For reading and then writing through the same handle a file that must exist: a missing file
  // is not created.
  bool OpenForUpdate(const std::string& path);

  // Fills `record_length` bytes at `out` from record `number`; what the file does not hold reads
  // as zero. Record numbers below 1 fail. A failed read leaves `out` unchanged.
  bool Read(int32_t number, uint8_t* out);
  // Fills `count` records from record `first` on into `out` (count × record_length bytes) with
  // one positioned read; what the file does not hold reads as zero. Record numbers below 1 and a
  // negative count fail; after a failed read the content of `out` is unspecified.
  bool ReadMany(int32_t first, int32_t count, uint8_t* out);
  // Writes exactly `record_length` bytes as record `number`, extending the file when shorter.
  bool Write(int32_t number, const uint8_t* in);
  // The file's length in bytes; false when it cannot be taken.
  bool Length(int64_t* length);
  // Whole records in the file.
  bool RecordCount(int32_t* count);
  // Puts what was written on the disk, and the folder entry too when this open created the file.
  bool Flush();
  bool Close();

  // What went wrong last, for the error log.
  const std::string& error() const { return error_; }
  // The last failure of the file itself, with its step and path ("Cannot write <path>: Disk
  // full"); a success where the last failure was a misuse (a record number below 1) or none.
  const platform::Status& status() const { return status_; }

 private:
  bool Open(const std::string& path, platform::OpenMode mode);
  bool Fail(std::string what);
  bool Fail(const char* step, const platform::Status& status);
  bool Position(int32_t number, int64_t* offset);

  size_t record_length_;
  platform::File file_;
  std::string path_;
  std::string error_;
  platform::Status status_;
  bool written_ = false;  // whether Write changed the file since it was opened
};

}  // namespace tovak

#endif  // TOVAK_BBSDATA_RECORD_FILE_H_
