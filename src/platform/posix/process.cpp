// The process on POSIX: the shell has split and unquoted the command line, so the argument text is
// rebuilt from argv; the program's name is the running executable's.
#include "platform/process.h"

#include <unistd.h>

#include <vector>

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

void ExitProcessWith(int status) { _exit(status); }

}  // namespace tovak::platform
