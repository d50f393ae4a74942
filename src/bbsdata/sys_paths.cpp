// Finding the board: the directory table and its backup, the main directory, the system
// configuration with its times of day, and the program's slot in the tools' version table.
#include "bbsdata/sys_paths.h"

#include <vector>

#include "bbsdata/record_file.h"
#include "common/error_log.h"
#include "common/path_tests.h"
#include "common/program_version.h"
#include "common/strings.h"
#include "platform/file_system.h"

namespace tovak {
namespace {

constexpr char kSysPathsCfg[] = "SYSPATHS.CFG";
constexpr char kSysPathsBak[] = "SYSPATHS.BAK";
constexpr char kModuleDryx[] = "modDRYX";
constexpr char kModuleMottlek[] = "modMottlek";

// One part of a time of day: the decimal text of its leading number when that lies in 0..`max`,
// otherwise "00". False when the number cannot be held.
bool NormalizeTimePart(std::string* part, double max) {
  const std::optional<double> value = LeadingValue(*part);
  if (!value) return false;
  *part = (*value >= 0 && *value <= max) ? DecimalText(*value) : "00";
  return true;
}

}  // namespace

std::string DirPath(const SysPathsRecord& paths, const Field& dir_field,
                    std::string_view file_name) {
  std::string path = Trim(paths.Text(dir_field));
  path += '\\';
  path += file_name;
  return path;
}

SysPathsRecord GetSysPathsCfg(ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  SysPathsRecord record;
  if (!ReadRecordOrFail(kSysPathsCfg, 1, &record, "GetSysPathsCfg", kModuleNelb, flag)) {
    return record;
  }
  // A directory table shorter than one record is damaged. The repair is reported in the log but
  // is not a failure of this call. A table of 2 GiB or more is not short.
  const int32_t length = FileLength(kSysPathsCfg);
  if (length != kFileTooLarge && length < static_cast<int32_t>(SysPathsRecord::kSize)) {
    if (FileExists(kSysPathsBak)) {
      if (!CopyFileOver(kSysPathsBak, kSysPathsCfg)) {
        LogError("GetSysPathsCfg", kProgramVersion, kModuleNelb,
                 "SYSPATHS.CFG Error; Backup could not be restored.", kErrorLogFile);
      }
      // The run uses the backup's table even when the configuration file could not be repaired.
      if (!ReadRecordOrFail(kSysPathsBak, 1, &record, "GetSysPathsCfg", kModuleNelb, flag)) {
        return record;
      }
    } else {
      LogError("GetSysPathsCfg", kProgramVersion, kModuleNelb,
               "SYSPATHS.CFG Error; No backup was available to restore.", kErrorLogFile);
    }
  }
  // The backup always holds the table last read, even one read from a short file.
  WriteRecordOrFail(kSysPathsBak, 1, record, "GetSysPathsCfg", kModuleNelb, flag);
  return record;
}

MainConfigRecord GetMainCfg(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  MainConfigRecord record;
  if (!ReadRecordOrFail(DirPath(paths, sys_paths::kMainDir, "MAIN.CFG"), 1, &record, "GetMainCfg",
                        kModuleNelb, flag)) {
    return record;
  }
  // A time that cannot be normalised is stored as 5 spaces: assigning "" pads the field.
  record.SetText(sys_paths::kTime1, NormalizeTime(record.Text(sys_paths::kTime1)));
  record.SetText(sys_paths::kTime2, NormalizeTime(record.Text(sys_paths::kTime2)));
  return record;
}

std::string NormalizeTime(std::string_view text) {
  // Split at the first ":" only: "1:2:3" has the minutes "2:3", whose leading number is 2.
  std::vector<std::string> parts;
  if (!SplitToArray(":", Trim(text), &parts, 2, 2) || parts.size() < 3) return "";
  if (!NormalizeTimePart(&parts[1], 23) || !NormalizeTimePart(&parts[2], 59)) return "";
  // Only the first two characters of a part count: 7.5 hours give "7.".
  return PadText(parts[1], 2, "0") + ":" + PadText(parts[2], 2, "0");
}

void UpdateKQZDat(const SysPathsRecord& paths) {
  RecordFile file(VersionTableRecord::kSize);
  VersionTableRecord record;
  if (file.OpenForReadingAndWriting(DirPath(paths, sys_paths::kMainDir, "KQZDATA.DAT")) &&
      file.Read(1, record.bytes.data())) {
    record.SetText(sys_paths::kTovakVersion, kProgramVersion);
    if (file.Write(1, record.bytes.data()) && file.Close()) return;
  }
  const std::string error = file.error();
  file.Close();
  AccessorFailed("UpdateKQZDat", kModuleMottlek, error, nullptr);
}

std::optional<std::string> LoadCfg(SysPathsRecord* paths, MainConfigRecord* main_config) {
  if (FileLength(kSysPathsCfg) == 0) {
    return "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory.";
  }
  ErrorFlag flag = 0;
  *paths = GetSysPathsCfg(&flag);
  const std::string main_dir = Trim(paths->Text(sys_paths::kMainDir));
  if (!DirExists(main_dir)) {
    return main_dir + " is an invalid directory! Check your path settings in Setwise.";
  }
  // The drive is selected first, by the directory's first character; where there are no drive
  // letters only the directory change does anything.
  if (!platform::ChangeDrive(main_dir[0])) {
    AccessorFailed("LoadCfg", kModuleDryx, "Device unavailable", nullptr);
    return std::nullopt;
  }
  if (!platform::ChangeDirectory(main_dir)) {
    AccessorFailed("LoadCfg", kModuleDryx, "Path not found", nullptr);
    return std::nullopt;
  }
  if (FileLength(main_dir + "\\MAIN.CFG") == 0) {
    return "Cannot find " + main_dir + "\\MAIN.CFG! Check your path settings in Setwise.";
  }
  *main_config = GetMainCfg(*paths, &flag);
  return std::nullopt;
}

}  // namespace tovak
