// The board's message sequence counter (DBSEQ.DAT in the data directory): the sequence number
// handed out last, from which every message takes the next one for its header.
#ifndef TOVAK_BBSDATA_SEQUENCE_H_
#define TOVAK_BBSDATA_SEQUENCE_H_

#include <array>
#include <cstdint>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

struct SequenceRecordTag;  // tags the fields below as this record's
using SequenceRecord = Record<4, SequenceRecordTag>;

namespace sequence {

// DBSEQ.DAT, record 1: one int32.
inline constexpr auto kSequenceLayout = std::to_array<Field>({
    {0, 4, FieldKind::kInt32, ""},
});
static_assert(IsPackedLayout(kSequenceLayout, SequenceRecord::kSize));
// The number handed out last.
inline constexpr Int32Field<SequenceRecord> kLastNumber = FieldAt(kSequenceLayout, 0);

// The highest sequence number ever handed out; after it the numbers start again at 1.
inline constexpr int32_t kMaxSequenceNumber = 3999999;

}  // namespace sequence

// <DataDir>\DBSEQ.DAT.
std::string SequenceFile(const SysPathsRecord& paths);

// Hands out the next message sequence number and stores it in DBSEQ.DAT (an int32, the number
// handed out last). A missing or empty file is created holding 1, so its first number is 2. The
// stored number is on the disk (with the folder entry of a file just created) before it is
// returned; a failed flush fails the call. 0 on failure; a stored 2147483647 fails every call and
// leaves the file unchanged.
int32_t GetSeqNum(const SysPathsRecord& paths, ErrorFlag* flag);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_SEQUENCE_H_
