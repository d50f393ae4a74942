// Reading and writing the system statistics.
#include "bbsdata/statistics.h"

namespace tovak {
namespace {

constexpr char kStatisticsFile[] = "STATKORB.DAT";

}  // namespace

StatisticsRecord GetStatKorbDat(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  StatisticsRecord stats;
  ReadRecordOrFail(DirPath(paths, sys_paths::kDataDir, kStatisticsFile), 1, &stats,
                   "GetStatKorbDat", kModuleNelb, flag);
  return stats;
}

bool PutStatKorbDat(const SysPathsRecord& paths, const StatisticsRecord& stats) {
  return WriteRecordOrFail(DirPath(paths, sys_paths::kDataDir, kStatisticsFile), 1, stats,
                           "PutStatKorbDat", kModuleNelb, nullptr);
}

}  // namespace tovak
