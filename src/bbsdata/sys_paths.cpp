// Finding the board: the directory table and its backup.
#include "bbsdata/sys_paths.h"

#include "common/error_log.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "common/strings.h"

namespace tovak {

std::string DirPath(const SysPathsRecord& paths, const TextField<SysPathsRecord>& dir_field,
                    std::string_view file_name) {
  std::string path = Trim(paths.Text(dir_field));
  path += '\\';
  path += file_name;
  return path;
}

SysPathsRecord GetSysPathsCfg(ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  SysPathsRecord record;
  // The file is measured as it is opened for the read: one open answers both.
  int64_t length = 0;
  if (!ReadRecordOrFail(kSysPathsFile, 1, &record, "GetSysPathsCfg", kModuleNelb, flag, &length)) {
    return record;
  }
  // A directory table shorter than one record is damaged. The repair is reported in the log but
  // is not a failure of this call.
  if (length < static_cast<int64_t>(SysPathsRecord::kSize)) {
    if (FileExists(kSysPathsBackupFile)) {
      if (!CopyFileOver(kSysPathsBackupFile, kSysPathsFile)) {
        LogError("GetSysPathsCfg", kProgramVersion, kModuleNelb,
                 "SYSPATHS.CFG Error; Backup could not be restored.", kErrorLogFile);
      }
      // The run uses the backup's table even when the configuration file could not be repaired.
      if (!ReadRecordOrFail(kSysPathsBackupFile, 1, &record, "GetSysPathsCfg", kModuleNelb, flag)) {
        return record;
      }
    } else {
      LogError("GetSysPathsCfg", kProgramVersion, kModuleNelb,
               "SYSPATHS.CFG Error; No backup was available to restore.", kErrorLogFile);
    }
  }
  // The backup always holds the table last read, even one read from a short file.
  WriteRecordOrFail(kSysPathsBackupFile, 1, record, "GetSysPathsCfg", kModuleNelb, flag);
  return record;
}

}  // namespace tovak
