// Reading and writing the system statistics.
#include "bbsdata/statistics.h"

namespace tovak {

std::string StatisticsFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kDataDir, "STATKORB.DAT");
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

}  // namespace tovak
