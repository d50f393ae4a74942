// The board's directory table (SYSPATHS.CFG), its system configuration (MAIN.CFG) and its tools'
// version table (KQZDATA.DAT): their record layouts, their accessors and configuration loading.
#ifndef TOVAK_BBSDATA_SYS_PATHS_H_
#define TOVAK_BBSDATA_SYS_PATHS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"

namespace tovak {

using SysPathsRecord = Record<400>;
using MainConfigRecord = Record<372>;
using VersionTableRecord = Record<261>;

namespace sys_paths {

// SYSPATHS.CFG and SYSPATHS.BAK, record 1: ten directories of 40 characters.
inline constexpr auto kSysPathsLayout = std::to_array<Field>({
    {0, 40, FieldKind::kText, "MainDir"},
    {40, 40, FieldKind::kText, ""},
    {80, 40, FieldKind::kText, "DataDir"},
    {120, 40, FieldKind::kText, ""},
    {160, 40, FieldKind::kText, "TaglineDir"},
    {200, 40, FieldKind::kText, ""},
    {240, 40, FieldKind::kText, ""},
    {280, 40, FieldKind::kText, "MessageBaseDir"},
    {320, 40, FieldKind::kText, ""},
    {360, 40, FieldKind::kText, ""},
});
static_assert(IsPackedLayout(kSysPathsLayout, SysPathsRecord::kSize));
// DATABASE.CFG, MAIN.CFG, KQZDATA.DAT; becomes the current directory.
inline constexpr Field kMainDir = FieldNamed(kSysPathsLayout, "MainDir");
// USERFILE.*, DBSEQ.DAT, STATKORB.DAT, NET.<n>, SPOOL.NET, VALIDATE.0.
inline constexpr Field kDataDir = FieldNamed(kSysPathsLayout, "DataDir");
// TAGLINE.<n>.
inline constexpr Field kTaglineDir = FieldNamed(kSysPathsLayout, "TaglineDir");
// <db>.DAT and <db>.BIN.
inline constexpr Field kMessageBaseDir = FieldNamed(kSysPathsLayout, "MessageBaseDir");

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
inline constexpr Field kTime1 = FieldNamed(kMainConfigLayout, "Time1");
inline constexpr Field kTime2 = FieldNamed(kMainConfigLayout, "Time2");
// Added to the poster's PostValueTotal for every post, with its sign.
inline constexpr Field kPostValue = FieldNamed(kMainConfigLayout, "PostValue");

// KQZDATA.DAT, record 1: a 6-character field and seventeen 15-character version slots; slot k lies
// at 6 + 15 * (k - 1).
inline constexpr auto kVersionTableLayout = std::to_array<Field>({
    {0, 6, FieldKind::kText, ""},
    {6, 195, FieldKind::kRaw, ""},                // char[15] x 13: slots 1 to 13
    {201, 15, FieldKind::kText, "TovakVersion"},  // slot 14
    {216, 45, FieldKind::kRaw, ""},               // char[15] x 3: slots 15 to 17
});
static_assert(IsPackedLayout(kVersionTableLayout, VersionTableRecord::kSize));
inline constexpr Field kTovakVersion = FieldNamed(kVersionTableLayout, "TovakVersion");

}  // namespace sys_paths

// The directory field trimmed of spaces, "\" and the file name.
std::string DirPath(const SysPathsRecord& paths, const Field& dir_field,
                    std::string_view file_name);

// Reads SYSPATHS.CFG of the current directory. When it is shorter than one record, the record
// comes from SYSPATHS.BAK (copied back over the configuration file), or, without a backup, is
// what the short file held followed by zeros; either case writes a log line but is no failure.
// Every call then rewrites SYSPATHS.BAK with the record in hand. A missing SYSPATHS.CFG fails
// (zeroed record, no backup written); a failed backup write returns the record as read.
SysPathsRecord GetSysPathsCfg(ErrorFlag* flag);

// MAIN.CFG of the main directory, with Time1 and Time2 normalised (5 spaces when they cannot be).
// Zeroed on failure.
MainConfigRecord GetMainCfg(const SysPathsRecord& paths, ErrorFlag* flag);

// "hh:mm" from the text of a time field: hours 0..23 and minutes 0..59 from the numbers before
// and after the first ":", each replaced by "00" when out of range and fitted to two characters.
// Empty when a number cannot be held.
std::string NormalizeTime(std::string_view text);

// Stamps the program version into slot 14 of KQZDATA.DAT in the main directory, creating the file
// when missing; every other byte stays. Failures are only logged.
void UpdateKQZDat(const SysPathsRecord& paths);

// Loads the configuration at the start of a run: the directory table from the current directory,
// then the main directory becomes current and MAIN.CFG is loaded. Returns the closing message when
// the configuration cannot be found (no SYSPATHS.CFG, an invalid main directory, no MAIN.CFG);
// the caller prints it and ends the run. Otherwise nullopt, also after a failure of its own (for
// example when the directory cannot be changed), which is logged and leaves the remaining steps
// undone and `*main_config` as it was.
std::optional<std::string> LoadCfg(SysPathsRecord* paths, MainConfigRecord* main_config);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_SYS_PATHS_H_
