// Sequence numbers, statistics and network entries.
#include "bbsdata/counters.h"

#include <limits>
#include <string>

#include "bbsdata/coding.h"
#include "bbsdata/record_file.h"
#include "common/text_file.h"

namespace tovak {
namespace {

constexpr char kSequenceFile[] = "DBSEQ.DAT";
constexpr char kStatisticsFile[] = "STATKORB.DAT";

// Reads the number last handed out from the open DBSEQ.DAT, advances it and stores it back. A new
// file gets 1 before it is read, so its first number is 2; that 1 stays even when a later step
// fails. False with `*error` set only for an overflow; other failures are the file's own.
bool StepSequence(RecordFile* file, int32_t* value, std::string* error) {
  uint8_t bytes[4] = {};
  int64_t length = 0;
  if (!file->Length(&length)) return false;
  if (length == 0) {
    EncodeInt32(bytes, 1);
    if (!file->Write(1, bytes)) return false;
  }
  if (!file->Read(1, bytes)) return false;
  int32_t next = DecodeInt32(bytes);
  if (next == std::numeric_limits<int32_t>::max()) {
    *error = "Overflow";
    return false;
  }
  ++next;
  if (next > counters::kMaxSequenceNumber) next = 1;
  EncodeInt32(bytes, next);
  if (!file->Write(1, bytes)) return false;
  *value = next;
  return true;
}

}  // namespace

int32_t GetSeqNum(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  RecordFile file(4);
  int32_t value = 0;
  std::string error;
  if (file.OpenForReadingAndWriting(DirPath(paths, sys_paths::kDataDir, kSequenceFile)) &&
      StepSequence(&file, &value, &error) && file.Close()) {
    return value;
  }
  if (error.empty()) error = file.error();
  file.Close();
  AccessorFailed("GetSeqNum", kModuleNelb, error, flag);
  return 0;
}

StatisticsRecord GetStatKorbDat(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  StatisticsRecord stats;
  ReadRecordOrFail(DirPath(paths, sys_paths::kDataDir, kStatisticsFile), 1, &stats,
                   "GetStatKorbDat", kModuleNelb, flag);
  return stats;
}

bool PutStatKorbDat(const SysPathsRecord& paths, const StatisticsRecord& stats) {
  return WriteRecordOrFail(DirPath(paths, sys_paths::kDataDir, kStatisticsFile), 1, stats,
                           "PutStatKorbDat", kModuleNelb, nullptr);
}

std::string GetNetEntry(const SysPathsRecord& paths, int32_t network, std::string_view key,
                        ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  // The key-value reader answers a missing file or key with an empty text and never fails.
  return GetKeyValue(std::string(key),
                     DirPath(paths, sys_paths::kDataDir, "NET." + std::to_string(network)));
}

}  // namespace tovak
