// The parser of /etc/passwd and /etc/group texts: colon-separated fields, one entry a line.
#include "platform/posix/user_database.h"

#include <algorithm>
#include <charconv>

namespace tovak::platform {
namespace {

// The fields of one line, split at ':'.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t colon = line.find(':');
    fields.push_back(line.substr(0, colon));
    if (colon == std::string_view::npos) return fields;
    line.remove_prefix(colon + 1);
  }
}

// A decimal id that fits 32 bits, nothing else in the field.
std::optional<uint32_t> Id(std::string_view field) {
  uint32_t value = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  if (field.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Calls `line` with each line of `text` that is an entry: not empty, no comment, no NIS line.
template <typename Call>
void ForEachEntry(std::string_view text, Call line) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (one.empty() || one[0] == '#' || one[0] == '+' || one[0] == '-') continue;
    if (!line(one)) return;
  }
}

}  // namespace

std::optional<UserEntry> FindUser(std::string_view passwd_text, uint32_t uid) {
  std::optional<UserEntry> found;
  ForEachEntry(passwd_text, [&](std::string_view line) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 7 || f[0].empty()) return true;
    const std::optional<uint32_t> user = Id(f[2]);
    const std::optional<uint32_t> group = Id(f[3]);
    if (!user || !group || *user != uid) return true;
    found = UserEntry{std::string(f[0]), *user, *group, std::string(f[5])};
    return false;  // the first line for the id wins
  });
  return found;
}

std::vector<uint32_t> GroupsOf(std::string_view group_text, const UserEntry& user, size_t cap) {
  std::vector<uint32_t> groups;
  if (cap == 0) return groups;
  groups.push_back(user.gid);
  ForEachEntry(group_text, [&](std::string_view line) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 4) return true;
    const std::optional<uint32_t> gid = Id(f[2]);
    if (!gid) return true;
    std::string_view members = f[3];
    bool member = false;
    while (!member && !members.empty()) {
      const size_t comma = members.find(',');
      member = members.substr(0, comma) == user.name;
      members.remove_prefix(comma == std::string_view::npos ? members.size() : comma + 1);
    }
    if (member && std::find(groups.begin(), groups.end(), *gid) == groups.end()) {
      groups.push_back(*gid);
    }
    return groups.size() < cap;
  });
  return groups;
}

}  // namespace tovak::platform
