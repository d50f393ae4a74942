// The process's identity and its end: the argument text, the executable's name, exit.
#ifndef TOVAK_PLATFORM_PROCESS_H_
#define TOVAK_PLATFORM_PROCESS_H_

#include <string>

namespace tovak::platform {

// Records argv for ArgumentText and ProgramName; called once from main().
void SetProcessArguments(int argc, char** argv);

// The command line as typed after the program's own name, quotes kept. On POSIX the shell has
// already split it: argv[1..] joined with single spaces; there a lone "--help" or "-h" reads as
// "/?" and a lone "--version" as "/VER", the habits of a Linux tool.
std::string ArgumentText();

// Whether the argument text may come in UTF-8, as a Linux terminal or crontab types it, rather
// than in the board's code page, in which Windows hands a program its command line.
bool ArgumentTextMayBeUtf8();

// The executable's file name without directory and extension ("Tovak", "tovak").
std::string ProgramName();

// What ProgramName makes of the executable's path: the last name after any "\\", "/" or ":",
// without the extension from its last dot (a leading dot starts the name, not an extension).
inline std::string BareFileName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Ends the process at once with exit code `status`; nothing of the program's own end runs after it.
[[noreturn]] void ExitProcessWith(int status);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_PROCESS_H_
