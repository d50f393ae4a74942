// Finding the board: the directory table and its backup.
#include "bbsdata/sys_paths.h"

#include <optional>
#include <string>
#include <utility>

#include "bbsdata/record_file.h"
#include "common/error_log.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "common/strings.h"
#include "platform/file_system.h"

namespace tovak {
namespace {

constexpr char kNotRestored[] = "SYSPATHS.CFG Error; Backup could not be restored.";

// A repair of the directory table is logged, but is no failure of the call.
void LogRepair(const char* description) {
  LogError("GetSysPathsCfg", kProgramVersion, kModuleNelb, description, kErrorLogFile);
}

// The record's main directory, where it is there: one look answers whether it is and which it is.
std::optional<platform::FolderId> MainDirOf(const SysPathsRecord& record) {
  platform::FolderId id;
  if (!platform::LookAtFolder(Trim(record.Text(sys_paths::kMainDir)), &id).ok()) return std::nullopt;
  return id;
}

// The backup's record when the file holds a whole one; nullopt otherwise, without a log line:
// such a backup is only not used, or written anew.
std::optional<SysPathsRecord> WholeBackup() {
  RecordFile file(SysPathsRecord::kSize);
  SysPathsRecord record;
  int64_t length = 0;
  const bool read = file.OpenForReading(board_files::kSysPathsBackup) && file.Length(&length) &&
                    length >= static_cast<int64_t>(SysPathsRecord::kSize) &&
                    file.Read(1, record.bytes.data());
  file.Close();
  if (!read) return std::nullopt;
  return record;
}

}  // namespace

std::string DirPath(const SysPathsRecord& paths, const TextField<SysPathsRecord>& dir_field,
                    std::string_view file_name) {
  std::string path = Trim(paths.Text(dir_field));
  path += '\\';
  path += file_name;
  return path;
}

SysPathsRecord GetSysPathsCfg(ErrorFlag* flag, std::optional<platform::FolderId>* main_dir) {
  if (flag != nullptr) *flag = 0;
  std::optional<platform::FolderId> unused;
  if (main_dir == nullptr) main_dir = &unused;
  // Whether the main directory of the record in hand is there, asked once of each record.
  std::optional<platform::FolderId>& main_dir_there = *main_dir;
  main_dir_there = std::nullopt;
  SysPathsRecord record;
  // The file is measured as it is opened for the read: one open answers both.
  int64_t length = 0;
  if (!ReadRecordOrFail(board_files::kSysPaths, 1, &record, "GetSysPathsCfg", kModuleNelb, flag,
                        &length)) {
    main_dir_there = MainDirOf(record);
    return record;
  }
  if (length < static_cast<int64_t>(SysPathsRecord::kSize)) {
    // A directory table shorter than one record is damaged. The repair is reported in the log but
    // is not a failure of this call.
    if (FileExists(board_files::kSysPathsBackup)) {
      if (!CopyFileOver(board_files::kSysPathsBackup, board_files::kSysPaths))
        LogRepair(kNotRestored);
      // The run uses the backup's table even when the configuration file could not be repaired.
      if (!ReadRecordOrFail(board_files::kSysPathsBackup, 1, &record, "GetSysPathsCfg", kModuleNelb,
                            flag)) {
        main_dir_there = MainDirOf(record);
        return record;
      }
    } else {
      LogRepair("SYSPATHS.CFG Error; No backup was available to restore.");
    }
  } else if (!(main_dir_there = MainDirOf(record))) {
    // A whole record can be damaged too (zeroed, or overwritten): one whose main directory is not
    // there is repaired from a backup whose main directory is, as a short table is.
    const std::optional<SysPathsRecord> backup = WholeBackup();
    if (backup) main_dir_there = MainDirOf(*backup);
    if (main_dir_there) {
      LogRepair(CopyFileOver(board_files::kSysPathsBackup, board_files::kSysPaths)
                    ? "SYSPATHS.CFG Error; Main directory not found, backup restored."
                    : kNotRestored);
      record = *backup;
    }
  }
  // The backup keeps the last table that worked. A table whose main directory is not there never
  // replaces it, and an unchanged one is not written again: every write of the only good copy is
  // a chance for a power cut to tear it.
  if (length < static_cast<int64_t>(SysPathsRecord::kSize)) main_dir_there = MainDirOf(record);
  if (main_dir_there && WholeBackup() != record) {
    // A backup this run makes anew and cannot write whole (a full disk) is not left torn.
    const bool made = !FileExists(board_files::kSysPathsBackup);
    if (!WriteRecordOrFail(board_files::kSysPathsBackup, 1, record, "GetSysPathsCfg", kModuleNelb,
                           flag) &&
        made) {
      platform::RemoveFile(board_files::kSysPathsBackup);
    }
  }
  return record;
}

std::string FolderRootMayNotUse(const SysPathsRecord& paths) {
  const std::pair<const TextField<SysPathsRecord>*, const char*> folders[] = {
      {&sys_paths::kDataDir, "data"},
      {&sys_paths::kMessageBaseDir, "message base"},
      {&sys_paths::kTaglineDir, "tagline"},
  };
  for (const auto& [field, what] : folders) {
    const std::string folder = Trim(paths.Text(*field));
    platform::FolderId id;
    if (folder.empty() || !platform::LookAtFolder(folder, &id).ok() || id.owner == 0) continue;
    return folder + ", the " + what + " folder " + board_files::kSysPaths +
           " names, belongs to user " + std::to_string(id.owner) +
           ": a run as root keeps to root's folders (run it as that user, or give the folder to "
           "root)";
  }
  return "";
}

}  // namespace tovak
