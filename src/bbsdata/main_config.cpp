// The system configuration and its times of day.
#include "bbsdata/main_config.h"

#include <optional>
#include <vector>

#include "bbsdata/board_files.h"
#include "common/numbers.h"
#include "common/strings.h"

namespace tovak {
namespace {

// One part of a time of day: the decimal text of its leading number when that lies in 0..`max`,
// otherwise "00". False when the number cannot be held.
bool NormalizeTimePart(std::string* part, double max) {
  const std::optional<double> value = LeadingValue(*part);
  if (!value) return false;
  *part = (*value >= 0 && *value <= max) ? DecimalText(*value) : "00";
  return true;
}

}  // namespace

std::string MainConfigFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kMainDir, board_files::kMainConfig);
}

MainConfigRecord GetMainCfg(const SysPathsRecord& paths, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  MainConfigRecord record;
  if (!ReadRecordOrFail(DirPath(paths, sys_paths::kMainDir, board_files::kMainConfig), 1, &record,
                        "GetMainCfg", kModuleNelb, flag)) {
    return record;
  }
  // A time that cannot be normalised is stored as 5 spaces: assigning "" pads the field.
  record.SetText(main_config::kTime1, NormalizeTime(record.Text(main_config::kTime1)));
  record.SetText(main_config::kTime2, NormalizeTime(record.Text(main_config::kTime2)));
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

}  // namespace tovak
