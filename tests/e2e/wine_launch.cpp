/*
 * Sets up Windows runs under wine: POSIX paths are shown as Z: paths, a command line goes through
 * a one-line batch file run by cmd, and a failed start is reported before a pause.
 */
#include "tests/e2e/wine_launch.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace tovak {

// Prefixes Z: and turns slashes into backslashes, e.g. /tmp/a.exe becomes Z:\tmp\a.exe.
std::string WindowsPath(const std::string& path) {
  std::string seen = "Z:" + path;
  for (char& c : seen) {
    if (c == '/') c = '\\';
  }
  return seen;
}

std::vector<std::string> WineBatchCommand(const std::string& loader, const std::string& batch,
                                          const std::string& program,
                                          const std::string& command_line) {
  std::ofstream out(batch, std::ios::binary);
  // The leading @ keeps cmd from echoing the line; the program path is quoted in case it holds
  // spaces.
  out << "@\"" << WindowsPath(program) << "\"" << (command_line.empty() ? "" : " ") << command_line
      << "\r\n";
  return {loader, "cmd", "/c", WindowsPath(batch)};
}

void PauseBeforeWineStartsAgain(int attempt, int exit_code, const std::string& program) {
  std::fprintf(stderr, "wine could not start %s (exit %d); starting it again\n", program.c_str(),
               exit_code);
  // Waits `attempt` seconds, so each later retry waits longer.
  std::this_thread::sleep_for(std::chrono::seconds(attempt));
}

}  // namespace tovak
