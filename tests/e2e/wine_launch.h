// Starting a Windows program under wine, for the end-to-end suite and the Windows unit tests.
// On a loaded machine wine now and then fails to create a process at all: when cmd cannot start
// the program it says "Can't recognize ..." and ends with 9009 (49 as a Unix exit code); when the
// loader cannot start cmd itself, start.exe says "ShellExecuteEx failed" and ends with 1. Such a
// run never reached the program and touched nothing, so it alone is started again after a pause
// that lets the load pass. Every caller names the first sign of life its program always gives;
// a failed run without it is taken for one that never started.
#ifndef TOVAK_TESTS_E2E_WINE_LAUNCH_H_
#define TOVAK_TESTS_E2E_WINE_LAUNCH_H_

#include <string>
#include <vector>

namespace tovak {

// How a Linux path looks to a program under wine: drive Z: is the root, "\" the separator.
std::string WindowsPath(const std::string& path);

// Writes `batch`, one line that starts `program` with `command_line` as typed after its name
// (already as cmd must read it), and returns the command that runs it under the wine `loader`.
// A batch file is how the board's events start programs.
std::vector<std::string> WineBatchCommand(const std::string& loader, const std::string& batch,
                                          const std::string& program,
                                          const std::string& command_line);

// Whether a run under wine ended before its program started: it failed, and the program's first
// sign of life is missing.
inline bool WineNeverStarted(int exit_code, bool program_spoke) {
  return exit_code != 0 && !program_spoke;
}

// How often a run that never started is started again, and the pause before attempt `attempt`
// (1, 2, ...), said on standard error so the test log shows it.
inline constexpr int kWineStartAgain = 5;
void PauseBeforeWineStartsAgain(int attempt, int exit_code, const std::string& program);

// Given the `result` of a first start, starts the program again with `start_again` while the run
// never started (`spoke` finds the program's sign of life in a result), at most kWineStartAgain
// times, and returns the last result.
template <typename Result, typename StartAgain, typename Spoke>
Result StartAgainWhileNeverStarted(Result result, StartAgain start_again, Spoke spoke,
                                   const std::string& program) {
  for (int attempt = 1;
       attempt <= kWineStartAgain && WineNeverStarted(result.exit_code, spoke(result)); ++attempt) {
    PauseBeforeWineStartsAgain(attempt, result.exit_code, program);
    result = start_again();
  }
  return result;
}

}  // namespace tovak

#endif  // TOVAK_TESTS_E2E_WINE_LAUNCH_H_
