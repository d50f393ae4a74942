// The board owner's own user entry and groups, read from the texts of /etc/passwd and /etc/group.
// A static program cannot rely on the C library's name-service lookups (they load shared modules),
// so the two local files are read by this small parser; users known only through a directory
// service (LDAP, sssd) have no entry here.
#ifndef TOVAK_PLATFORM_POSIX_USER_DATABASE_H_
#define TOVAK_PLATFORM_POSIX_USER_DATABASE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovak::platform {

struct UserEntry {
  std::string name;
  uint32_t uid = 0;
  uint32_t gid = 0;  // the primary group
  std::string home;
};

// The first line of `passwd_text` for user id `uid` ("name:password:uid:gid:gecos:home:shell").
// NIS lines ("+...", "-...") and lines that do not parse are skipped.
std::optional<UserEntry> FindUser(std::string_view passwd_text, uint32_t uid);

// The groups of `user`: its primary group first, then each group of `group_text`
// ("name:password:gid:member,member") that names the user among its members, each once, at most
// `cap` of them. NIS lines and lines that do not parse are skipped.
std::vector<uint32_t> GroupsOf(std::string_view group_text, const UserEntry& user, size_t cap);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_USER_DATABASE_H_
