// The board's system configuration (MAIN.CFG in the main directory): the times of day and the
// value of a post.
#ifndef TOVAK_BBSDATA_MAIN_CONFIG_H_
#define TOVAK_BBSDATA_MAIN_CONFIG_H_

#include <array>
#include <string>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

struct MainConfigRecordTag;  // tags the fields below as this record's
using MainConfigRecord = Record<372, MainConfigRecordTag>;

namespace main_config {

// MAIN.CFG, record 1. Rows marked "x n" are n consecutive fields of that type, carried as bytes.
inline constexpr auto kMainConfigLayout = std::to_array<Field>({
    {0, 40, FieldKind::kText, ""},
    {40, 40, FieldKind::kText, ""},
    {80, 4, FieldKind::kRaw, ""},  // 4-byte value
    {84, 24, FieldKind::kText, ""},
    {108, 2, FieldKind::kInt16, ""},
    {110, 12, FieldKind::kText, ""},
    {122, 5, FieldKind::kText, ""},
    {127, 6, FieldKind::kText, ""},
    {133, 2, FieldKind::kInt16, ""},
    {135, 6, FieldKind::kText, ""},
    {141, 2, FieldKind::kInt16, ""},
    {143, 12, FieldKind::kText, ""},
    {155, 6, FieldKind::kRaw, ""},  // int16 x 3
    {161, 8, FieldKind::kText, ""},
    {169, 16, FieldKind::kText, ""},
    {185, 16, FieldKind::kText, ""},
    {201, 4, FieldKind::kRaw, ""},  // int16 x 2
    {205, 5, FieldKind::kText, ""},
    {210, 2, FieldKind::kInt16, ""},
    {212, 5, FieldKind::kText, "Time1"},
    {217, 5, FieldKind::kText, "Time2"},
    {222, 4, FieldKind::kRaw, ""},  // int16 x 2
    {226, 12, FieldKind::kText, ""},
    {238, 12, FieldKind::kRaw, ""},  // int16 x 6
    {250, 4, FieldKind::kRaw, ""},   // 4-byte value
    {254, 34, FieldKind::kText, ""},
    {288, 14, FieldKind::kRaw, ""},  // int16 x 7
    {302, 12, FieldKind::kText, ""},
    {314, 4, FieldKind::kRaw, ""},  // int16 x 2
    {318, 6, FieldKind::kText, ""},
    {324, 26, FieldKind::kRaw, ""},  // int16 x 13
    {350, 2, FieldKind::kInt16, "PostValue"},
    {352, 20, FieldKind::kRaw, ""},  // int16 x 10
});
static_assert(IsPackedLayout(kMainConfigLayout, MainConfigRecord::kSize));
// Times of day "hh:mm", normalised when MAIN.CFG is loaded.
inline constexpr TextField<MainConfigRecord> kTime1 = FieldNamed(kMainConfigLayout, "Time1");
inline constexpr TextField<MainConfigRecord> kTime2 = FieldNamed(kMainConfigLayout, "Time2");
// Added to the poster's PostValueTotal for every post, with its sign.
inline constexpr Int16Field<MainConfigRecord> kPostValue =
    FieldNamed(kMainConfigLayout, "PostValue");

}  // namespace main_config

// <MainDir>\MAIN.CFG.
std::string MainConfigFile(const SysPathsRecord& paths);

// MAIN.CFG of the main directory, with Time1 and Time2 normalised (5 spaces when they cannot be).
// Zeroed on failure.
MainConfigRecord GetMainCfg(const SysPathsRecord& paths, ErrorFlag* flag);

// "hh:mm" from the text of a time field: hours 0..23 and minutes 0..59 from the numbers before
// and after the first ":", each replaced by "00" when out of range and fitted to two characters.
// Empty when a number cannot be held.
std::string NormalizeTime(std::string_view text);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_MAIN_CONFIG_H_
