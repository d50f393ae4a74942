// Finding a handle in the handle index.
#include "bbsdata/user_index.h"

#include <string>

#include "bbsdata/board_files.h"
#include "bbsdata/field_match.h"
#include "common/strings.h"
#include "platform/text_case.h"

namespace tovak {

std::string HandleIndexFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kDataDir, board_files::kUserIndex);
}

int32_t FindHandle(const SysPathsRecord& paths, std::string_view handle, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  int32_t user_number = 0;
  const std::string key = platform::LowerCase(Trim(handle));
  const CaseTable lower = MakeCaseTable(platform::LowerCase);
  ScanRecordsOrFail<HandleIndexRecord>(
      HandleIndexFile(paths),
      [&](int32_t, const HandleIndexRecord& entry) {
        // The comparison is otherwise exact: inner spaces and NUL characters count.
        if (!TrimmedFieldEquals(entry, user_index::kHandle, key, lower)) return false;
        user_number = entry.Int16(user_index::kUserNumber);  // widened with its sign
        return true;
      },
      "FindHandle", kModuleNelb, flag);
  return user_number;
}

}  // namespace tovak
