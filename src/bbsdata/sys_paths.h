// The board's directory table (SYSPATHS.CFG in the main directory, backed up in SYSPATHS.BAK):
// where every other file of the board lies.
#ifndef TOVAK_BBSDATA_SYS_PATHS_H_
#define TOVAK_BBSDATA_SYS_PATHS_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/board_files.h"
#include "bbsdata/record.h"
#include "platform/file_system.h"

namespace tovak {

struct SysPathsRecordTag;  // tags the fields below as this record's
using SysPathsRecord = Record<400, SysPathsRecordTag>;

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
inline constexpr TextField<SysPathsRecord> kMainDir = FieldNamed(kSysPathsLayout, "MainDir");
// USERFILE.*, DBSEQ.DAT, STATKORB.DAT, NET.<n>, SPOOL.NET, VALIDATE.0.
inline constexpr TextField<SysPathsRecord> kDataDir = FieldNamed(kSysPathsLayout, "DataDir");
// TAGLINE.<n>.
inline constexpr TextField<SysPathsRecord> kTaglineDir = FieldNamed(kSysPathsLayout, "TaglineDir");
// <db>.DAT and <db>.BIN.
inline constexpr TextField<SysPathsRecord> kMessageBaseDir =
    FieldNamed(kSysPathsLayout, "MessageBaseDir");

}  // namespace sys_paths

// The directory field trimmed of spaces, "\" and the file name.
std::string DirPath(const SysPathsRecord& paths, const TextField<SysPathsRecord>& dir_field,
                    std::string_view file_name);

// Reads SYSPATHS.CFG of the current directory. When it is shorter than one record, the record
// comes from SYSPATHS.BAK (copied back over the configuration file), or, without a backup, is
// what the short file held followed by zeros; either case writes a log line but is no failure.
// A whole record whose main directory does not exist is repaired the same way from a backup whose
// main directory does, with a log line. SYSPATHS.BAK is then written with the record in hand when
// that record's main directory exists and the backup does not already hold it. A missing
// SYSPATHS.CFG fails (zeroed record, no backup written); a failed backup write returns the record
// as read. `*main_dir`, where given, is the returned record's main directory as the call looked at
// it, nullopt where it is not there: the caller need not ask again.
SysPathsRecord GetSysPathsCfg(ErrorFlag* flag,
                              std::optional<platform::FolderId>* main_dir = nullptr);

// For a run started as root that stays root (its start folder is root's): the first of the data,
// message base and tagline folders the table names that belongs to another user, said as a reason
// ("C:\BBS\DATA, the data folder SYSPATHS.CFG names, belongs to user 1000 ..."); empty when
// each is root's, blank or not there. Such a run reads and writes as root, so every link that user
// planted in the folder would lead wherever root may go.
std::string FolderRootMayNotUse(const SysPathsRecord& paths);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_SYS_PATHS_H_
