// Handing out message sequence numbers.
#include "bbsdata/sequence.h"

#include <limits>
#include <string>

#include "bbsdata/board_files.h"
#include "bbsdata/record_file.h"

namespace tovak {
namespace {

// Reads the number last handed out from the open DBSEQ.DAT, advances it and stores it back. A new
// file gets 1 before it is read, so its first number is 2; that 1 stays even when a later step
// fails. False with `*error` set only for an overflow; other failures are the file's own.
bool StepSequence(RecordFile* file, int32_t* value, std::string* error) {
  SequenceRecord record;
  int64_t length = 0;
  if (!file->Length(&length)) return false;
  if (length == 0) {
    record.SetInt32(sequence::kLastNumber, 1);
    if (!file->Write(1, record.bytes.data())) return false;
  }
  if (!file->Read(1, record.bytes.data())) return false;
  int32_t next = record.Int32(sequence::kLastNumber);
  if (next == std::numeric_limits<int32_t>::max()) {
    *error = "Overflow";
    return false;
  }
  ++next;
  if (next > sequence::kMaxSequenceNumber) next = 1;
  record.SetInt32(sequence::kLastNumber, next);
  // On the disk before the number is used: after a power cut the counter must not be back at a
  // number that a flushed header already carries.
  if (!file->Write(1, record.bytes.data()) || !file->Flush()) return false;
  *value = next;
  return true;
}

}  // namespace

std::string SequenceFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kDataDir, board_files::kSequence);
}

int32_t GetSeqNum(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  RecordFile file(SequenceRecord::kSize);
  int32_t value = 0;
  std::string error;
  if (file.OpenForWriting(SequenceFile(paths)) && StepSequence(&file, &value, &error) &&
      file.Close()) {
    return value;
  }
  if (error.empty()) error = file.error();
  file.Close();
  AccessorFailed("GetSeqNum", kModuleNelb, error, flag);
  return 0;
}

}  // namespace tovak
