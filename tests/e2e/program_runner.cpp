// Process start and output capture for the end-to-end suite (POSIX host only).
#include "tests/e2e/program_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "posting/outcome.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/wine_launch.h"

namespace tovak {
namespace {

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The wine loader that starts `program`: none for a native program; for a .exe, the one the
// environment variable `loader` names, else wine64.
std::string WineLoaderFor(const std::string& program, const char* loader) {
  const bool exe = program.ends_with(".exe") || program.ends_with(".EXE");
  return exe ? Env(loader, "/usr/lib/wine/wine64") : "";
}

}  // namespace

Child StartProcess(const std::string& folder, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env_overrides, const std::string& errors_path) {
  Child child;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return child;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (!errors_path.empty()) {
      const int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
    }
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const std::string& e : env_overrides) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  child.pid = pid;
  child.output_fd = pipe_fds[0];
  child.errors_path = errors_path;
  return child;
}

std::string BoardConsole(const std::string& standard_output, const std::string& errors) {
  std::string console = standard_output;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    std::string line = errors.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("tovak: ")) lines.push_back(line);
  }
  // The reason stands after the closing line's last line.
  if (!lines.empty() && lines.back().ends_with(")")) {
    const size_t reason = lines.back().find(" (");
    if (reason != std::string::npos) lines.back().resize(reason);
  }
  for (const std::string& line : lines) console += line + "\n";
  std::string crlf;
  for (size_t i = 0; i < console.size(); ++i) {
    if (console[i] == '\n' && (i == 0 || console[i - 1] != '\r')) crlf += '\r';
    crlf += console[i];
  }
  return crlf;
}

RunResult FinishProcess(const Child& child) {
  RunResult result;
  if (child.pid <= 0) return result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(child.output_fd, buffer, sizeof buffer)) > 0) {
    result.standard_output.append(buffer, static_cast<size_t>(n));
  }
  close(child.output_fd);
  int status = 0;
  waitpid(child.pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!child.errors_path.empty()) {
    result.errors = ReadFileBytes(child.errors_path);
    if (child.remove_errors) std::filesystem::remove(child.errors_path);
  }
  // Where the caller keeps standard error for a purpose of its own, only standard output counts.
  result.output = child.native_console ? BoardConsole(result.standard_output,
                                                      child.remove_errors ? result.errors : "")
                                       : result.standard_output;
  return result;
}

namespace {

// A command line as cmd.exe must read it to pass `text` through unchanged: "%" doubled, and
// the characters cmd would act on escaped with "^" outside quotes.
std::string BatchEscaped(const std::string& text) {
  std::string out;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>' || c == '^')) out += '^';
    out += c;
  }
  return out;
}

}  // namespace

RunResult RunCommand(const std::string& folder, const std::vector<std::string>& argv) {
  return FinishProcess(StartProcess(folder, argv, {}));
}

ProgramRunner ProgramRunner::FromEnvironment() {
  ProgramRunner runner;
  runner.program_ = std::filesystem::absolute(Env("TOVAK_BIN", "build/debug/tovak")).string();
  runner.wine_ = WineLoaderFor(runner.program_, "TOVAK_WINE");
  runner.clock_frozen_ = !runner.under_wine() && Env("TOVAK_CLOCK", "frozen") != "free";
  return runner;
}

ProgramRunner ProgramRunner::WithEnvironment(const std::vector<std::string>& environment) const {
  ProgramRunner runner = *this;
  runner.environment_.insert(runner.environment_.end(), environment.begin(), environment.end());
  return runner;
}

std::optional<ProgramRunner> ProgramRunner::PeerFromEnvironment() {
  const std::string peer = Env("TOVAK_PEER_BIN", "");
  if (peer.empty()) return std::nullopt;
  ProgramRunner runner;
  runner.program_ = std::filesystem::absolute(peer).string();
  runner.wine_ = WineLoaderFor(runner.program_, "TOVAK_PEER_WINE");
  return runner;
}

ProgramRunner ProgramRunner::Wrapped(std::vector<std::string> command) const {
  ProgramRunner wrapped = *this;
  wrapped.wrapper_ = std::move(command);
  return wrapped;
}

std::optional<ProgramRunner> ProgramRunner::Sibling(const std::string& name,
                                                    std::vector<std::string> environment) const {
  const std::filesystem::path self(program_);
  ProgramRunner sibling = *this;
  sibling.program_ = (self.parent_path() / (name + self.extension().string())).string();
  sibling.environment_ = std::move(environment);
  if (!std::filesystem::exists(sibling.program_)) return std::nullopt;
  return sibling;
}

std::string ProgramRunner::program_name() const {
  return std::filesystem::path(program_).stem().string();
}

std::string ProgramRunner::PathAsSeen(const std::string& path) const {
  // The board's records name folders with "\" separators; wine shows the root as drive Z:.
  std::string seen = under_wine() ? "Z:" + path : path;
  for (char& c : seen) {
    if (c == '/') c = '\\';
  }
  return seen;
}

bool ProgramRunner::EndFits(const RunResult& result, std::string* why) const {
  if (!result.output.starts_with(kBanner) || !result.output.ends_with("\r\n")) {
    *why = "no banner and closing line: " + result.output;
    return false;
  }
  const std::string closing =
      result.output.substr(kBanner.size(), result.output.size() - kBanner.size() - 2);
  if (under_wine()) {
    *why = "exit code " + std::to_string(result.exit_code) + " after " + closing;
    return result.exit_code == 0;
  }
  const std::string lf_banner = "\nTovak v" + std::string(kProgramVersion) +
                                "\nCommand-line message posting utility for NELB\n" +
                                std::string(45, '=') + "\n\n";
  std::vector<int> statuses;  // the kinds a closing line may stand for
  bool on_output = false;
  if (closing == kPosted || closing == kProgramVersion ||
      (closing == kHelp && result.standard_output != lf_banner)) {
    // A post whose later step failed is told by status 1 and a warning.
    statuses = {exit_status::kSuccess, exit_status::kPostedWithError};
    on_output = true;
  } else if (closing == "An error has occurred.") {
    statuses = {exit_status::kPostedWithError, exit_status::kUsage, exit_status::kIoError,
                exit_status::kTryAgain, exit_status::kBoardSetup};
  } else if (closing.starts_with("Cannot find ") || closing.ends_with(" is an invalid directory! "
                                                                      "Check your path settings "
                                                                      "in Setwise.")) {
    statuses = {exit_status::kBoardSetup};
  } else {
    statuses = {exit_status::kUsage};
  }
  *why = "exit status " + std::to_string(result.exit_code) + ", standard output \"" +
         result.standard_output + "\", standard error \"" + result.errors + "\" after " + closing;
  const bool status_fits =
      std::find(statuses.begin(), statuses.end(), result.exit_code) != statuses.end();
  const bool streams_fit = on_output ? result.standard_output.size() > lf_banner.size()
                                     : result.standard_output == lf_banner;
  return status_fits && streams_fit;
}

RunResult ProgramRunner::Run(const std::string& folder, const std::string& arguments) const {
  return RunTogether(folder, {arguments}).front();
}

RunResult ProgramRunner::RunFromShell(const std::string& folder,
                                      const std::vector<std::string>& words) const {
  std::vector<std::string> argv;
  if (under_wine()) {
    argv = {wine_, program_};
  } else {
    argv = wrapper_;
    if (clock_frozen_) argv.insert(argv.end(), {"faketime", "-f", kFrozenClock});
    argv.push_back(program_);
  }
  argv.insert(argv.end(), words.begin(), words.end());
  std::vector<std::string> environment = environment_;
  environment.push_back(std::string("TZ=") + kFrozenZone);
  if (under_wine()) {
    environment.push_back("WINEDEBUG=-all");
  } else if (clock_frozen_) {
    environment.push_back("NO_FAKE_STAT=1");
  }
  const auto start = [&] {
    if (under_wine()) return FinishProcess(StartProcess(folder, argv, environment, ""));
    // Standard error kept, as for Run: the native program writes its refusals there.
    static std::atomic<int> shell_runs = 0;
    Child child = StartProcess(
        folder, argv, environment,
        folder + ".sherr" + std::to_string(getpid()) + "-" + std::to_string(++shell_runs));
    child.remove_errors = true;
    child.native_console = true;
    return FinishProcess(child);
  };
  RunResult result = start();
  if (under_wine()) {
    result = StartAgainWhileNeverStarted(
        result, start, [](const RunResult& r) { return Spoke(r); }, program_name());
  }
  return result;
}

std::vector<RunResult> ProgramRunner::RunTogether(const std::string& folder,
                                                  const std::vector<std::string>& lines) const {
  std::vector<Child> children;
  for (size_t i = 0; i < lines.size(); ++i) children.push_back(Start(folder, lines[i], i));
  std::vector<RunResult> results;
  for (const Child& child : children) results.push_back(FinishProcess(child));
  // A launch that wine never got running is started again on its own.
  if (under_wine()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      results[i] = StartAgainWhileNeverStarted(
          results[i], [&] { return FinishProcess(Start(folder, lines[i], i)); },
          [](const RunResult& r) { return Spoke(r); }, program_name());
    }
    // Only a wine run writes batch files: a native runner on the same folder leaves them alone.
    for (size_t i = 0; i < lines.size(); ++i) std::filesystem::remove(BatchPath(folder, i));
  }
  return results;
}

bool ProgramRunner::Spoke(const RunResult& result) {
  // The program prints its banner first on every path and always ends with 0, so a run that
  // failed and printed something else never reached it. A program that fails after its banner
  // is never started again, and one that fails before it still fails after the last attempt.
  return result.output.starts_with(kBanner);
}

std::string ProgramRunner::BatchPath(const std::string& folder, size_t n) const {
  // Beside the board, not in it, so it never shows among the board's files.
  return folder + ".run" + std::to_string(n) + ".bat";
}

Child ProgramRunner::Start(const std::string& folder, const std::string& arguments, size_t n,
                           const std::string& errors_path) const {
  return under_wine() ? StartWine(folder, arguments, n, errors_path)
                      : StartNative(folder, arguments, errors_path);
}

Child ProgramRunner::StartNative(const std::string& folder, const std::string& arguments,
                                 const std::string& errors_path) const {
  // The shell splits at runs of blanks; quotes are not used by the native cases.
  std::vector<std::string> argv = wrapper_;
  if (clock_frozen_) argv.insert(argv.end(), {"faketime", "-f", kFrozenClock});
  argv.push_back(program_);
  size_t i = 0;
  while (i < arguments.size()) {
    while (i < arguments.size() && arguments[i] == ' ') ++i;
    const size_t start = i;
    while (i < arguments.size() && arguments[i] != ' ') ++i;
    if (i > start) argv.push_back(arguments.substr(start, i - start));
  }
  std::vector<std::string> environment = environment_;
  environment.push_back(std::string("TZ=") + kFrozenZone);
  // faketime would show every file's modification time as the frozen moment, so a post could
  // never see a spool stand unchanged; the files keep their real times.
  if (clock_frozen_) environment.push_back("NO_FAKE_STAT=1");
  // Standard error is always kept: the native program writes its refusals there. In a file
  // beside the folder, so neither stream can block the other.
  static std::atomic<int> errors_count = 0;
  const std::string errors_file = errors_path.empty() ? folder + ".err" + std::to_string(getpid()) +
                                                            "-" + std::to_string(++errors_count)
                                                      : errors_path;
  Child child = StartProcess(folder, argv, environment, errors_file);
  child.remove_errors = errors_path.empty();
  child.native_console = true;
  return child;
}

Child ProgramRunner::StartWine(const std::string& folder, const std::string& arguments, size_t n,
                               const std::string& errors_path) const {
  const std::vector<std::string> command =
      WineBatchCommand(wine_, BatchPath(folder, n), program_, BatchEscaped(arguments));
  std::vector<std::string> environment = environment_;
  environment.push_back("WINEDEBUG=-all");
  environment.push_back(std::string("TZ=") + kFrozenZone);
  return StartProcess(folder, command, environment, errors_path);
}

}  // namespace tovak
