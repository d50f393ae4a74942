// The user file: counting, reading and writing users.
#include "bbsdata/users.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "bbsdata/board_files.h"
#include "common/path_checks.h"

namespace tovak {

std::string UserFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kDataDir, board_files::kUsers);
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

UserRecord GetUser(const platform::RunLock& lock, int32_t user_number, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  UserRecord user;
  if (user_number < 1) {
    AccessorFailed("GetUser", kModuleNelb, "Bad record number", flag);
    return user;
  }
  const int64_t offset = (int64_t{user_number} - 1) * int64_t{UserRecord::kSize};
  size_t got = 0;
  if (const platform::Status s = lock.ReadAt(offset, user.bytes.data(), user.bytes.size(), &got);
      !s.ok()) {
    AccessorFailed("GetUser", kModuleNelb, s.ToString(), flag);
    return UserRecord();
  }
  // Bytes past the end of the file read as zero: a short record is not a failure.
  std::fill(user.bytes.begin() + static_cast<std::ptrdiff_t>(got), user.bytes.end(), uint8_t{0});
  return user;
}

bool PutUser(const SysPathsRecord& paths, int32_t user_number, const UserRecord& user,
             ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  return WriteRecordOrFail(UserFile(paths), user_number, user, "PutUser", kModuleNelb, flag);
}

}  // namespace tovak
