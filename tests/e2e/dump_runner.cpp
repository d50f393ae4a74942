// Process start for tovak-dump (POSIX host only): standard output through a pipe, standard error
// into a file beside the folder, so neither can block the other.
#include "tests/e2e/dump_runner.h"

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/program_runner.h"
#include "tests/e2e/wine_launch.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

// An empty value counts as unset, so an empty TOVAK_DUMP leaves the runner unavailable.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Drops a CR only when an LF follows it: "a\r\nb\r" becomes "a\nb\r", and the lone CR at the end
// stays.
std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

DumpRunner DumpRunner::FromEnvironment() {
  DumpRunner runner;
  const std::string program = Env("TOVAK_DUMP", "");
  if (program.empty()) return runner;
  runner.program_ = std::filesystem::absolute(program).string();
  // Only an all-lowercase or all-uppercase suffix selects wine; ".Exe" is started directly.
  if (program.ends_with(".exe") || program.ends_with(".EXE")) {
    runner.wine_ = Env("TOVAK_WINE", "/usr/lib/wine/wine64");
  }
  return runner;
}

std::string DumpRunner::Seen(const std::string& relative) const {
  std::string seen = relative;
  if (under_wine()) {
    for (char& c : seen) {
      if (c == '/') c = '\\';
    }
  }
  return seen;
}

DumpResult DumpRunner::Run(const std::string& folder,
                           const std::vector<std::string>& arguments) const {
  DumpResult result = RunOnce(folder, arguments);
  // Native runs get one attempt; only runs under wine are started again.
  if (!under_wine()) return result;
  // tovak-dump never ends with a failure in silence: status 1 prints its findings, status 2 one
  // "tovak-dump:" line. A failed run that printed neither never reached it.
  return StartAgainWhileNeverStarted(
      result, [&] { return RunOnce(folder, arguments); },
      [](const DumpResult& r) {
        return !r.output.empty() || r.errors.find("tovak-dump: ") != std::string::npos;
      },
      "tovak-dump");
}

DumpResult DumpRunner::RunOnce(const std::string& folder,
                               const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv;
  // The batch file sits beside the folder, not inside it, so it never shows up among the folder's
  // own files.
  const std::string batch = folder + ".dump.bat";
  if (under_wine()) {
    std::string command_line;
    for (const std::string& a : arguments) {
      if (!command_line.empty()) command_line += ' ';
      // An argument with a space is wrapped in quotes without escaping, which is why no argument
      // may hold a quote.
      command_line += a.find(' ') != std::string::npos ? "\"" + a + "\"" : a;
    }
    argv = WineBatchCommand(wine_, batch, program_, command_line);
  } else {
    // The wrapper command comes first, so the program and its arguments follow it as that
    // command's own arguments.
    argv = wrapper_;
    argv.push_back(program_);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
  }
  const std::string errors_path = folder + ".dump.err";
  std::vector<std::string> environment;
  // Wine's own diagnostics would otherwise land in the errors file and spoil the comparison of
  // standard error.
  if (under_wine()) environment.push_back("WINEDEBUG=-all");
  const RunResult run = FinishProcess(StartProcess(folder, argv, environment, errors_path));
  DumpResult result;
  result.output = run.output;
  result.exit_code = run.exit_code;
  result.output = WithoutCarriageReturns(result.output);
  // The errors file is read before it and the batch file are removed, so neither is left for the
  // next run.
  result.errors = WithoutCarriageReturns(ReadFileBytes(errors_path));
  std::filesystem::remove(errors_path);
  std::filesystem::remove(batch);
  return result;
}

}  // namespace tovak
