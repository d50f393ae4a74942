// Loading the configuration: the directory table, the main directory and MAIN.CFG.
#include "posting/load_cfg.h"

#include "bbsdata/accessor.h"
#include "bbsdata/board_files.h"
#include "common/error_log.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "common/strings.h"
#include "platform/file_system.h"

namespace tovak {
namespace {

constexpr char kModuleDryx[] = "modDRYX";

// What stands where a configuration file should be, given that it measured as empty.
std::string WhatIsThere(const std::string& path) {
  const std::optional<uint32_t> attributes = platform::FileAttributes(path);
  if (!attributes) return "there is no " + path;
  if ((*attributes & platform::kAttrDirectory) != 0) return path + " is a directory";
  return path + " is empty";
}

// On a board kept with POSIX paths a blank folder field would put the board's files at the root
// of the file system ("\\USERFILE.DAT" is "/USERFILE.DAT" there): the closing line names the
// folder, the reason names the field. A board with drive letters reads such a path on its own
// drive, as the board does.
std::optional<std::string> BlankFolderField(const SysPathsRecord& paths,
                                            const std::string& main_dir, std::string* reason) {
  if (!platform::IsPosixBoardPath(main_dir)) return std::nullopt;
  for (const TextField<SysPathsRecord>* field :
       {&sys_paths::kDataDir, &sys_paths::kTaglineDir, &sys_paths::kMessageBaseDir}) {
    if (!Trim(paths.Text(*field)).empty()) continue;
    *reason = std::string("the ") + field->name + " field of " + board_files::kSysPaths +
              " is blank: the board's files would be at the root of the file system";
    return "\\ is an invalid directory! Check your path settings in Setwise.";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LoadCfg(SysPathsRecord* paths, MainConfigRecord* main_config,
                                   std::string* reason, platform::FolderId* main_dir_id) {
  std::string unused;
  if (reason == nullptr) reason = &unused;
  if (FileLength(board_files::kSysPaths) == 0) {
    *reason = WhatIsThere(board_files::kSysPaths);
    return std::string("Cannot find ") + board_files::kSysPaths +
           "! Make sure Tovak is in your NELB main directory.";
  }
  ErrorFlag flag = 0;
  // A table that cannot be read is used zeroed, as the board does: its main directory then fails
  // the check below. GetSysPathsCfg logged why.
  // The table's read looks at its main directory; it is not asked again.
  std::optional<platform::FolderId> main_dir_found;
  *paths = GetSysPathsCfg(&flag, &main_dir_found);
  const std::string main_dir = Trim(paths->Text(sys_paths::kMainDir));
  if (!main_dir_found) {
    // The closing line is the board's own; where the file layer maps drive letters itself, the
    // log says what it lacked (the wine prefix, its owner, the drive entry), and so does the
    // reason. The directory itself is named by the line.
    const std::string why = platform::WhyPathUnreachable(main_dir);
    if (!why.empty()) {
      LogError("LoadCfg", kProgramVersion, kModuleDryx, main_dir + ": " + why, kErrorLogFile);
    }
    *reason = !why.empty()       ? why
              : main_dir.empty() ? std::string(board_files::kSysPaths) + " names no main directory"
              : platform::FileAttributes(main_dir) ? "not a directory"
                                                   : "no such directory";
    return main_dir + " is an invalid directory! Check your path settings in Setwise.";
  }
  if (auto blank = BlankFolderField(*paths, main_dir, reason)) return blank;
  if (main_dir_id != nullptr) *main_dir_id = *main_dir_found;
  // The drive is selected first, by the directory's first character; where there are no drive
  // letters only the directory change does anything.
  if (const platform::Status s = platform::ChangeDrive(main_dir[0]); !s.ok()) {
    AccessorFailed("LoadCfg", kModuleDryx, s.ToString(), nullptr);
    return std::nullopt;
  }
  if (const platform::Status s = platform::ChangeDirectory(main_dir); !s.ok()) {
    AccessorFailed("LoadCfg", kModuleDryx, s.ToString(), nullptr);
    return std::nullopt;
  }
  const std::string main_cfg = MainConfigFile(*paths);
  if (FileLength(main_cfg) == 0) {
    *reason = WhatIsThere(main_cfg);
    return "Cannot find " + main_cfg + "! Check your path settings in Setwise.";
  }
  // A configuration that cannot be read is used zeroed (a post value of 0); GetMainCfg logged why.
  *main_config = GetMainCfg(*paths, &flag);
  return std::nullopt;
}

}  // namespace tovak
