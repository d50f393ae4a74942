// Reading and writing the system statistics.
#include "bbsdata/statistics.h"

#include "bbsdata/board_files.h"
#include "bbsdata/record_file.h"
#include "common/path_checks.h"

namespace tovak {

std::string StatisticsFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kDataDir, board_files::kStatistics);
}

StatisticsRecord GetStatKorbDat(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  StatisticsRecord stats;
  ReadRecordOrFail(StatisticsFile(paths), 1, &stats, "GetStatKorbDat", kModuleNelb, flag);
  return stats;
}

bool PutStatKorbDat(const SysPathsRecord& paths, const StatisticsRecord& stats, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  return WriteRecordOrFail(StatisticsFile(paths), 1, stats, "PutStatKorbDat", kModuleNelb, flag);
}

StatsRaise RaiseStatKorbDat(const SysPathsRecord& paths,
                            const std::function<void(StatisticsRecord*)>& raise, ErrorFlag* flag) {
  *flag = 0;
  const std::string path = StatisticsFile(paths);
  StatisticsRecord stats;
  RecordFile file(StatisticsRecord::kSize);
  // Read-write is tried first; a file that opens only for reading still gives its record, and is
  // written afterwards through PutStatKorbDat.
  const bool writable = file.OpenForUpdate(path);
  const bool opened = writable || file.OpenForReading(path);
  // An open file that cannot be read, or an existing one that cannot be opened, returns kNotRead
  // untouched; only a missing file goes on, with the zeroed record.
  if (!opened || !file.Read(1, stats.bytes.data())) {
    AccessorFailed("GetStatKorbDat", kModuleNelb, file.error(), flag);
    // Whether it exists is asked only when it did not open: an open file has answered it.
    if (opened || FileExists(path)) return StatsRaise::kNotRead;
    *flag = 0;  // the board's first state: the write creates the file
  }
  raise(&stats);
  // Here the file is read-only or missing: the handle is closed before PutStatKorbDat opens the
  // path again, creating it when missing.
  if (!writable) {
    file.Close();
    return PutStatKorbDat(paths, stats, flag) ? StatsRaise::kRaised : StatsRaise::kNotWritten;
  }
  // Close is checked too, so a write that fails only on close counts as kNotWritten.
  if (file.Write(1, stats.bytes.data()) && file.Close()) return StatsRaise::kRaised;
  // The failure's text is kept before the file is closed again, for the log.
  const std::string error = file.error();
  file.Close();
  AccessorFailed("PutStatKorbDat", kModuleNelb, error, flag);
  return StatsRaise::kNotWritten;
}

}  // namespace tovak
