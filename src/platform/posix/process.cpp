// The process on POSIX: the shell has split and unquoted the command line, so the argument text is
// rebuilt from argv; the program's name is the running executable's; a run as root takes the
// board owner's identity.
#include "platform/process.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/os_error.h"

namespace tovak::platform {
namespace {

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
  const gid_t group = id.group;
  const std::string as = "user " + std::to_string(user) + ", group " + std::to_string(group) +
                         " (the owner of " + folder + ")";
  // The groups first and the user last: once the user changes, nothing else may change.
  if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(user) != 0) {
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
  identity.kind = RunIdentity::Kind::kTaken;
  return identity;
}

void ExitProcessWith(int status) { _exit(status); }

}  // namespace tovak::platform
