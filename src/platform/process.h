// The process's identity and its end: the argument text, the executable's name, exit.
#ifndef TOVAK_PLATFORM_PROCESS_H_
#define TOVAK_PLATFORM_PROCESS_H_

#include <string>

namespace tovak::platform {

// Records argv for ArgumentText and ProgramName; called once from main().
void SetProcessArguments(int argc, char** argv);

// The command line as typed after the program's own name, quotes kept. On POSIX the shell has
// already split it: argv[1..] joined with single spaces.
std::string ArgumentText();

// The executable's file name without directory and extension ("Tovak", "tovak").
std::string ProgramName();

// Ends the process at once with exit code 0; nothing of the program's own end runs after it.
[[noreturn]] void ExitProcessZero();

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_PROCESS_H_
