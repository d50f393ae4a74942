// The shared failure path of the data accessors: close what is open, flag the failure, and write
// one error log line under the accessor's own procedure and module names.
#ifndef TOVAK_BBSDATA_ACCESSOR_H_
#define TOVAK_BBSDATA_ACCESSOR_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/record.h"
#include "bbsdata/record_file.h"

namespace tovak {

// The out-parameter of the data accessors: the board's 16-bit flag, 0 on entry and -1 after a
// failure, which reads and compares as that number. A failure also leaves its log line's
// description here, so the run can tell why a step it goes on from failed.
struct ErrorFlag {
  ErrorFlag(int16_t flag_value = 0) : value(flag_value) {}  // NOLINT: reads as the board's flag
  operator int16_t() const { return value; }                // NOLINT: compares as the board's flag

  int16_t value;
  std::string description;  // empty until a failure
};

inline constexpr char kModuleNelb[] = "modNELB";

// Writes the accessor's log line and sets `*flag` (when given) to -1 with that line's
// description.
void AccessorFailed(const char* procedure, const char* module, const std::string& description,
                    ErrorFlag* flag);

// Opens `path` for reading, reads record `number` into `*record` and closes the file; with
// `file_length`, also measures the file as it opens it. On any failure the file is closed, the
// failure path runs under `procedure` and `module`, `*record` is left as it was, and the answer
// is false.
template <size_t N, typename Tag>
bool ReadRecordOrFail(const std::string& path, int32_t number, Record<N, Tag>* record,
                      const char* procedure, const char* module, ErrorFlag* flag,
                      int64_t* file_length = nullptr) {
  RecordFile file(N);
  if (file.OpenForReading(path) && (file_length == nullptr || file.Length(file_length)) &&
      file.Read(number, record->bytes.data()) && file.Close()) {
    return true;
  }
  const std::string error = file.error();
  file.Close();
  AccessorFailed(procedure, module, error, flag);
  return false;
}

// Opens `path` for writing (created when missing, never truncated), writes `record` as record
// `number` and closes the file. On any failure the file is closed, the failure path runs, and the
// answer is false.
template <size_t N, typename Tag>
bool WriteRecordOrFail(const std::string& path, int32_t number, const Record<N, Tag>& record,
                       const char* procedure, const char* module, ErrorFlag* flag) {
  RecordFile file(N);
  if (file.OpenForWriting(path) && file.Write(number, record.bytes.data()) && file.Close()) {
    return true;
  }
  const std::string error = file.error();
  file.Close();
  AccessorFailed(procedure, module, error, flag);
  return false;
}

// Opens `path` for reading and reads its whole records of type R from 1 up, in order, handing each
// to `visit(number, record)` until it answers true; then closes the file. A trailing partial record
// is not read. On any failure the file is closed, the failure path runs, and the answer is false.
//
// The records are read ahead in blocks of about 64 KiB, one system call each: the handle index
// may hold a million records. Should a block's read fail, that block is read again one record at
// a time, so the records before the failing one are still visited, as a record-by-record scan
// would have visited them.
template <typename R, typename Visit>
bool ScanRecordsOrFail(const std::string& path, Visit visit, const char* procedure,
                       const char* module, ErrorFlag* flag) {
  constexpr size_t N = R::kSize;
  constexpr int32_t kBlockRecords = N >= 65536 ? 1 : static_cast<int32_t>(65536 / N);
  // A record is its bytes and nothing else, so a block of records is read as plain bytes.
  static_assert(sizeof(R) == N);
  RecordFile file(N);
  int32_t count = 0;
  R record;
  bool ok = file.OpenForReading(path) && file.RecordCount(&count);
  std::vector<R> block;
  if (ok) block.resize(static_cast<size_t>(std::min(count, kBlockRecords)));
  bool found = false;
  // The block start is counted in 64 bits: past the last block it may lie beyond INT32_MAX.
  for (int64_t start = 1; ok && !found && start <= count; start += kBlockRecords) {
    const auto first = static_cast<int32_t>(start);
    const int32_t in_block = std::min(kBlockRecords, count - first + 1);
    const bool block_read =
        file.ReadMany(first, in_block, reinterpret_cast<uint8_t*>(block.data()));
    for (int32_t i = 0; ok && !found && i < in_block; ++i) {
      if (block_read) {
        found = visit(first + i, block[static_cast<size_t>(i)]);
      } else {
        ok = file.Read(first + i, record.bytes.data());
        found = ok && visit(first + i, record);
      }
    }
  }
  if (ok && file.Close()) return true;
  const std::string error = file.error();
  file.Close();
  AccessorFailed(procedure, module, error, flag);
  return false;
}

}  // namespace tovak

#endif  // TOVAK_BBSDATA_ACCESSOR_H_
