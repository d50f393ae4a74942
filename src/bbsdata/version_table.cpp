// The program's slot in the board's version table.
#include "bbsdata/version_table.h"

#include <string>

#include "bbsdata/accessor.h"
#include "bbsdata/board_files.h"
#include "bbsdata/record_file.h"
#include "common/program_version.h"

namespace tovak {
namespace {

// Module name written into the log line when UpdateKQZDat fails.
constexpr char kModuleMottlek[] = "modMottlek";

}  // namespace

std::string VersionTableFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kMainDir, board_files::kVersionTable);
}

// Reads record 1 whole before setting the version field, so the write keeps the record's other
// bytes.
void UpdateKQZDat(const SysPathsRecord& paths) {
  RecordFile file(VersionTableRecord::kSize);
  VersionTableRecord record;
  if (file.OpenForWriting(DirPath(paths, sys_paths::kMainDir, board_files::kVersionTable)) &&
      file.Read(1, record.bytes.data())) {
    record.SetText(version_table::kTovakVersion, kProgramVersion);
    if (file.Write(1, record.bytes.data()) && file.Close()) return;
  }
  // The failed step's message is taken before Close is called. A Close that fails after a good
  // write also ends here and logs.
  const std::string error = file.error();
  file.Close();
  AccessorFailed("UpdateKQZDat", kModuleMottlek, error, nullptr);
}

}  // namespace tovak
