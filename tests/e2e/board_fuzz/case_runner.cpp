// Starting the program for a case: natively by fork and exec (no shell, the arguments as the shell
// would have split them), as an unprivileged user where the case asks; the Windows program through
// the end-to-end suite's batch-file runner under wine.
#include "tests/e2e/board_fuzz/case_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "tests/e2e/board_fuzz/board_case.h"
#include "tests/e2e/board_fuzz/board_writer.h"
#include "tests/e2e/board_fuzz/oracle.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/wine_launch.h"

namespace tovak::board_fuzz {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

// Every argument and environment string is made before the fork: the child only calls what is
// safe after one.
// Standard error goes into a pipe whose read end is `*errors_fd`: a file would fall under the
// case's file size limit.
Child StartNative(const std::string& program, const BoardCase& c, int* errors_fd) {
  Child child;
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  env_strings.push_back("TZ=EST5EDT,M3.2.0,M11.1.0");
  for (const std::string& e : c.environment) env_strings.push_back(e);
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_strings = {program};
  arg_strings.insert(arg_strings.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string folder = c.root + "/" + c.start_dir;

  int out[2];
  int err[2];
  if (pipe(out) != 0) return child;
  if (pipe(err) != 0) return child;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (c.other_user &&
        (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) {
      _exit(125);
    }
    if (c.file_size_limit > 0) {
      // A write past the limit fails with EFBIG, as on a full disk, instead of ending the program.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {static_cast<rlim_t>(c.file_size_limit),
                            static_cast<rlim_t>(c.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  *errors_fd = err[0];
  child.pid = pid;
  child.output_fd = out[0];
  return child;
}

std::string WriterText(const WriterPlan& plan) {
  const std::string when = " after " + std::to_string(plan.delay_ms) + " ms";
  switch (plan.act) {
    case WriterAct::kAppendEntry:
      return "appends a whole entry to " + plan.file + when +
             (plan.split ? ", in two pieces " + std::to_string(plan.pause_ms) + " ms apart" : "");
    case WriterAct::kImportMessage:
      return "imports a message into " + plan.file + when;
    case WriterAct::kTakeSpool:
      return "takes " + plan.file + " away" + when;
    case WriterAct::kNone:
      break;
  }
  return "";
}

// One attempt at the case. `never_started` tells that wine never got the program running (its
// banner is missing and the run failed): the board writer may have written beside nothing, so the
// whole case is laid again for the next attempt.
CaseReport RunCaseOnce(const Program& program, uint64_t seed, const std::string& root, bool keep,
                       bool* never_started, int* exit_code) {
  CaseReport report;
  report.seed = seed;
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  const BoardCase c = Generate(seed, root, program.windows());
  report.damage = c.damage;
  report.command_line = Joined(c.arguments);
  const RunState before = TakeState(c);
  const std::string errors = root + ".stderr";
  report.writer = WriterText(c.writer);
  const std::string folder = c.root + "/" + c.start_dir;
  Child child;
  int errors_fd = -1;
  if (program.windows()) {
    setenv("TOVAK_BIN", program.path.c_str(), 1);
    setenv("TOVAK_WINE", program.wine.c_str(), 1);
    const ProgramRunner runner = ProgramRunner::FromEnvironment().WithEnvironment(c.environment);
    child = runner.Start(folder, report.command_line, 0, errors);
  } else {
    child = StartNative(program.path, c, &errors_fd);
  }
  // The board writes once the program is running; it is done before the state is taken.
  BoardWriter writer(c);
  const RunResult result = FinishProcess(child);
  const WriterRecord written = writer.Finish();
  RunOutcome outcome;
  outcome.output = result.output;
  outcome.exit_code = result.exit_code;
  outcome.windows = program.windows();
  *exit_code = result.exit_code;
  *never_started =
      program.windows() && WineNeverStarted(result.exit_code, result.output.starts_with(kBanner));
  if (program.windows()) fs::remove(folder + ".run0.bat", ec);
  if (errors_fd >= 0) {
    // What the program wrote there is small; it was all written before its output closed.
    char buffer[4096];
    ssize_t n;
    while ((n = read(errors_fd, buffer, sizeof buffer)) > 0) {
      outcome.errors.append(buffer, static_cast<size_t>(n));
    }
    close(errors_fd);
  } else {
    outcome.errors = ReadFileBytes(errors);
  }
  const RunState after = TakeState(c);
  report.broken = CheckRun(c, before, after, outcome, written);
  // A post that wrote at the root of the file system broke a rule above; its files go, so that the
  // next run that does the same is caught too.
  for (const std::string& name : after.fs_root) {
    if (!before.fs_root.count(name) && fs::is_regular_file("/" + name, ec)) {
      const std::string upper = [&] {
        std::string u = name;
        for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return u;
      }();
      if (upper.ends_with(".DAT") || upper.ends_with(".BIN") || upper == "SPOOL.NET" ||
          upper == "VALIDATE.0" || upper == "KQZERROR.LOG") {
        fs::remove("/" + name, ec);
      }
    }
  }
  // What follows the banner (with CR LF, or with LF on the native program), and standard error.
  std::string lf_banner = kBanner;
  std::erase(lf_banner, '\r');
  if (outcome.output.starts_with(kBanner)) {
    report.closing = outcome.output.substr(kBanner.size());
  } else if (outcome.output.starts_with(lf_banner)) {
    report.closing = outcome.output.substr(lf_banner.size());
  } else {
    report.closing = outcome.output;
  }
  report.closing += outcome.errors;
  if (!keep) RemoveCase(c);
  return report;
}

}  // namespace

CaseReport RunCase(const Program& program, uint64_t seed, const std::string& root, bool keep) {
  for (int attempt = 1;; ++attempt) {
    bool never_started = false;
    int exit_code = 0;
    CaseReport report = RunCaseOnce(program, seed, root, keep, &never_started, &exit_code);
    if (!never_started || attempt > kWineStartAgain) return report;
    PauseBeforeWineStartsAgain(attempt, exit_code, program.path);
  }
}

CaseReport LayCase(uint64_t seed, const std::string& root, bool windows, bool keep) {
  CaseReport report;
  report.seed = seed;
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  const BoardCase c = Generate(seed, root, windows);
  report.damage = c.damage;
  report.command_line = Joined(c.arguments);
  report.writer = WriterText(c.writer);
  if (!keep) RemoveCase(c);
  return report;
}

std::string Describe(const CaseReport& report) {
  std::string text = "seed " + std::to_string(report.seed) + "\n";
  for (const std::string& d : report.damage) text += "  damage: " + d + "\n";
  text += "  command line: " + report.command_line + "\n";
  if (!report.writer.empty()) text += "  board beside the run: " + report.writer + "\n";
  std::string closing = report.closing;
  while (!closing.empty() && (closing.back() == '\n' || closing.back() == '\r')) closing.pop_back();
  text += "  closing: " + closing + "\n";
  for (const std::string& b : report.broken) text += "  BROKEN " + b + "\n";
  return text;
}

}  // namespace tovak::board_fuzz
