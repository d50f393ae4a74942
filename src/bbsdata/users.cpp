// The user file and the handle index: counting, reading and writing users, finding a handle.
#include "bbsdata/users.h"

#include <string>

#include "bbsdata/field_match.h"
#include "common/path_tests.h"
#include "common/strings.h"
#include "platform/text_case.h"

namespace tovak {
namespace {

constexpr char kUserFile[] = "USERFILE.DAT";
constexpr char kIndexFile[] = "USERFILE.IDX";

}  // namespace

int32_t GetUserCount(const SysPathsRecord& paths) {
  const int32_t length = FileLength(DirPath(paths, sys_paths::kDataDir, kUserFile));
  // A user file of 2 GiB or more has a length no 32-bit number holds.
  if (length == kFileTooLarge) {
    AccessorFailed("GetUserCount", kModuleNelb, "Overflow", nullptr);
    return 0;
  }
  return length / static_cast<int32_t>(UserRecord::kSize);
}

UserRecord GetUser(const SysPathsRecord& paths, int32_t user_number, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  UserRecord user;
  ReadRecordOrFail(DirPath(paths, sys_paths::kDataDir, kUserFile), user_number, &user, "GetUser",
                   kModuleNelb, flag);
  return user;
}

bool PutUser(const SysPathsRecord& paths, int32_t user_number, const UserRecord& user) {
  return WriteRecordOrFail(DirPath(paths, sys_paths::kDataDir, kUserFile), user_number, user,
                           "PutUser", kModuleNelb, nullptr);
}

int32_t FindHandle(const SysPathsRecord& paths, std::string_view handle, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  int32_t user_number = 0;
  const std::string key = platform::LowerCase(Trim(handle));
  const CaseTable lower = MakeCaseTable(platform::LowerCase);
  ScanRecordsOrFail<HandleIndexRecord::kSize>(
      DirPath(paths, sys_paths::kDataDir, kIndexFile),
      [&](int32_t, const HandleIndexRecord& entry) {
        // The comparison is otherwise exact: inner spaces and NUL characters count.
        if (!TrimmedFieldEquals(entry, handle_index::kHandle, key, lower)) return false;
        user_number = entry.Int16(handle_index::kUserNumber);  // widened with its sign
        return true;
      },
      "FindHandle", kModuleNelb, flag);
  return user_number;
}

}  // namespace tovak
