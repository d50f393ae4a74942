// Loading the configuration: the directory table, the main directory and MAIN.CFG.
#include "bbsdata/load_cfg.h"

#include "bbsdata/accessor.h"
#include "common/path_checks.h"
#include "common/strings.h"
#include "platform/file_system.h"

namespace tovak {
namespace {

constexpr char kSysPathsCfg[] = "SYSPATHS.CFG";
constexpr char kModuleDryx[] = "modDRYX";

}  // namespace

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
