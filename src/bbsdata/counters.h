// The board's counters and network settings in the data directory: the message sequence number
// (DBSEQ.DAT), the system statistics (STATKORB.DAT) and the network definitions (NET.<n>).
#ifndef TOVAK_BBSDATA_COUNTERS_H_
#define TOVAK_BBSDATA_COUNTERS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

using StatisticsRecord = Record<88>;

namespace counters {

// STATKORB.DAT, record 1: a plain block of bytes with two known counters.
inline constexpr auto kStatisticsLayout = std::to_array<Field>({
    {0, 60, FieldKind::kRaw, ""},
    {60, 4, FieldKind::kInt32, "PostCounterA"},
    {64, 4, FieldKind::kInt32, "PostCounterB"},
    {68, 20, FieldKind::kRaw, ""},
});
static_assert(IsPackedLayout(kStatisticsLayout, StatisticsRecord::kSize));
// Both raised by 1 for every post.
inline constexpr Field kPostCounterA = FieldNamed(kStatisticsLayout, "PostCounterA");
inline constexpr Field kPostCounterB = FieldNamed(kStatisticsLayout, "PostCounterB");

// The highest sequence number ever handed out; after it the numbers start again at 1.
inline constexpr int32_t kMaxSequenceNumber = 3999999;

}  // namespace counters

// Hands out the next message sequence number and stores it in DBSEQ.DAT (an int32, the number
// handed out last). A missing or empty file is created holding 1, so its first number is 2. 0 on
// failure; a stored 2147483647 fails every call and leaves the file unchanged.
int32_t GetSeqNum(const SysPathsRecord& paths, ErrorFlag* flag);

// STATKORB.DAT's record; a short file reads as zero bytes past its end. Zeroed on failure (a
// missing file).
StatisticsRecord GetStatKorbDat(const SysPathsRecord& paths, ErrorFlag* flag);

// Writes all 88 bytes of `stats` as record 1, creating the file when missing. False on failure.
bool PutStatKorbDat(const SysPathsRecord& paths, const StatisticsRecord& stats);

// The value, exactly as stored, of `key` in NET.<network>. Empty when the file or the key is
// missing; never a failure.
std::string GetNetEntry(const SysPathsRecord& paths, int32_t network, std::string_view key,
                        ErrorFlag* flag);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_COUNTERS_H_
