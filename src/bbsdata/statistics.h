// The board's system statistics (STATKORB.DAT in the data directory), in which two counters grow
// by one for every post.
#ifndef TOVAK_BBSDATA_STATISTICS_H_
#define TOVAK_BBSDATA_STATISTICS_H_

#include <array>
#include <functional>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

struct StatisticsRecordTag;  // tags the fields below as this record's
using StatisticsRecord = Record<88, StatisticsRecordTag>;

namespace statistics {

// STATKORB.DAT, record 1: a plain block of bytes with two known counters.
inline constexpr auto kStatisticsLayout = std::to_array<Field>({
    {0, 60, FieldKind::kRaw, ""},
    {60, 4, FieldKind::kInt32, "PostCounterA"},
    {64, 4, FieldKind::kInt32, "PostCounterB"},
    {68, 20, FieldKind::kRaw, ""},
});
static_assert(IsPackedLayout(kStatisticsLayout, StatisticsRecord::kSize));
// Both raised by 1 for every post.
inline constexpr Int32Field<StatisticsRecord> kPostCounterA =
    FieldNamed(kStatisticsLayout, "PostCounterA");
inline constexpr Int32Field<StatisticsRecord> kPostCounterB =
    FieldNamed(kStatisticsLayout, "PostCounterB");

}  // namespace statistics

// <DataDir>\STATKORB.DAT.
std::string StatisticsFile(const SysPathsRecord& paths);

// STATKORB.DAT's record; a short file reads as zero bytes past its end. Zeroed on failure (a
// missing file).
StatisticsRecord GetStatKorbDat(const SysPathsRecord& paths, ErrorFlag* flag);

// Writes all 88 bytes of `stats` as record 1, creating the file when missing. False on failure,
// with `*flag` (when given) set as the readers set it.
bool PutStatKorbDat(const SysPathsRecord& paths, const StatisticsRecord& stats,
                    ErrorFlag* flag = nullptr);

// A post's count: record 1 read, handed to `raise`, and written back, all through one open of
// the file for reading and writing (without creating it). The log lines are GetStatKorbDat's and
// PutStatKorbDat's. A file that exists but cannot be read is left as it is. A missing one is
// created by the write from the zeroed record, and a file that opens only for reading is written
// at its path as PutStatKorbDat writes it, so that the refusal is logged in the same words.
// The answer says which step failed, with `*flag` set as the readers set it; a missing file is no
// failure.
enum class StatsRaise { kRaised, kNotRead, kNotWritten };
StatsRaise RaiseStatKorbDat(const SysPathsRecord& paths,
                            const std::function<void(StatisticsRecord*)>& raise, ErrorFlag* flag);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_STATISTICS_H_
