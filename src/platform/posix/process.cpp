// The process on POSIX: the shell has split and unquoted the command line, so the argument text is
// rebuilt from argv; the program's name comes from argv[0].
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
  std::string text;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) text += ' ';
    text += arguments[i];
  }
  return text;
}

std::string ProgramName() {
  std::string path = Arguments().empty() ? std::string() : Arguments()[0];
  if (path.empty()) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n > 0) path.assign(buffer, static_cast<size_t>(n));
  }
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void ExitProcessZero() { _exit(0); }

}  // namespace tovak::platform
