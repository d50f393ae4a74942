// The user file: counting, reading and writing users.
#include "bbsdata/users.h"

#include <string>

#include "common/path_checks.h"

namespace tovak {

std::string UserFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kDataDir, "USERFILE.DAT");
}

int32_t GetUserCount(const SysPathsRecord& paths) {
  const int32_t length = FileLength(UserFile(paths));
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
  ReadRecordOrFail(UserFile(paths), user_number, &user, "GetUser", kModuleNelb, flag);
  return user;
}

bool PutUser(const SysPathsRecord& paths, int32_t user_number, const UserRecord& user,
             ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  return WriteRecordOrFail(UserFile(paths), user_number, user, "PutUser", kModuleNelb, flag);
}

}  // namespace tovak
