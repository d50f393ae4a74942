// The process on POSIX: the shell has split and unquoted the command line, so the argument text is
// rebuilt from argv; the program's name is the running executable's; a run as root takes the
// board owner's identity.
#include "platform/process.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/posix/os_error.h"
#include "platform/posix/user_database.h"
#include "platform/posix/wine_drive.h"

namespace tovak::platform {
namespace {

constexpr uint32_t kOverflowId = 65534;  // the kernel's overflow user and group ("nobody")

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void SetProcessArguments(int argc, char** argv) {
  Arguments().assign(argv, argv + (argc > 0 ? argc : 0));
}

std::string ArgumentText() {
  const std::vector<std::string>& arguments = Arguments();
  // Only alone: inside a command line such as /SUBJECT=see -h they are text like any other.
  if (arguments.size() == 2) {
    if (arguments[1] == "--help" || arguments[1] == "-h") return "/?";
    if (arguments[1] == "--version") return "/VER";
  }
  std::string text;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) text += ' ';
    text += arguments[i];
  }
  return text;
}

bool ArgumentTextMayBeUtf8() { return true; }

std::string ProgramName() {
  // The running executable itself, as on Windows; the name it was started by (a link may differ)
  // only where /proc is not mounted.
  std::string path;
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n > 0) {
    path.assign(buffer, static_cast<size_t>(n));
    // An executable replaced while it runs (a package upgrade) is shown with this mark.
    if (path.ends_with(" (deleted)")) path.resize(path.size() - 10);
  } else if (!Arguments().empty()) {
    path = Arguments()[0];
  }
  return BareFileName(path);
}

namespace {

// The text of a small system file such as /etc/passwd; empty when it cannot be read.
std::string SystemFileText(const char* path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || text.size() > (64u << 20)) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return text;
}

}  // namespace

RunIdentity TakeFolderOwnersIdentity(const std::string& folder, const Status& look,
                                     const FolderId& id) {
  RunIdentity identity;
  if (geteuid() != 0) return identity;
  if (!look.ok()) {
    identity.kind = RunIdentity::Kind::kFailed;
    identity.reason = "cannot ask who owns " + folder + ": " + look.ToString();
    return identity;
  }
  identity.owner = id.owner;
  identity.group = id.group;
  if (id.owner == 0) {
    identity.kind = RunIdentity::Kind::kRoot;
    return identity;
  }
  const uid_t user = id.owner;
  // The owner's own groups, never a group of the folder the owner is not in. An owner with no
  // local entry runs with the folder's group, unless that is root's: then with the overflow group.
  std::vector<gid_t> groups;
  const std::optional<UserEntry> entry = FindUser(SystemFileText("/etc/passwd"), user);
  if (entry) {
    const long most = sysconf(_SC_NGROUPS_MAX);
    const std::vector<uint32_t> own = GroupsOf(SystemFileText("/etc/group"), *entry,
                                               most > 0 ? static_cast<size_t>(most) : NGROUPS_MAX);
    groups.assign(own.begin(), own.end());
  } else {
    groups.push_back(id.group != 0 ? id.group : kOverflowId);
  }
  const gid_t group = groups.front();
  identity.group = group;
  const std::string as = "user " + std::to_string(user) + ", group " + std::to_string(group) +
                         " (the owner of " + folder + ")";
  // The groups first and the user last: once the user changes, nothing else may change.
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(group) != 0 || setuid(user) != 0) {
    identity.kind = RunIdentity::Kind::kFailed;
    identity.reason = "cannot run as " + as + ": " + ErrnoStatus(errno).ToString();
    return identity;
  }
  if (setuid(0) == 0 || seteuid(0) == 0 || getuid() != user || geteuid() != user ||
      getgid() != group || getegid() != group) {
    identity.kind = RunIdentity::Kind::kFailed;
    identity.reason = "the change to " + as + " could be undone";
    return identity;
  }
  // $HOME is still root's: the wine prefix's fall-back is the owner's own home.
  if (entry && !entry->home.empty()) SetWineHome(entry->home);
  identity.kind = RunIdentity::Kind::kTaken;
  return identity;
}

void ExitProcessWith(int status) { _exit(status); }

}  // namespace tovak::platform
