// Runs the program under test as a process, the way an operator starts it: in a folder, with a
// command line as typed. Natively through fork and exec (the shell's word splitting done here),
// with the clock frozen by faketime unless the run asks for the real clock; the Windows program
// through a batch file under wine, always on the real clock.
#ifndef TOVAK_TESTS_E2E_PROGRAM_RUNNER_H_
#define TOVAK_TESTS_E2E_PROGRAM_RUNNER_H_

#include <optional>
#include <string>
#include <vector>

namespace tovak {

// The moment of every run with a frozen clock: Friday 28 June 2013, 14:05:09 US Eastern daylight
// time (-0400), 1372442709 seconds after the epoch. Every run, frozen or not, is in this zone.
inline constexpr char kFrozenClock[] = "2013-06-28 14:05:09";
inline constexpr char kFrozenZone[] = "EST5EDT,M3.2.0,M11.1.0";

struct RunResult {
  // The console as the board's program shows it: every byte the Windows program writes to
  // standard output. For the native program, its standard output and then the closing line it
  // writes to standard error, without the reason in parentheses after it and without the lines
  // "tovak: ..." (warnings, notices, the reason before the help), with LF turned into CR LF: the
  // same bytes, where the outcome is the same (a line end inside a board text aside). A run started
  // with an errors file of the caller's gets its standard output alone here.
  std::string output;
  std::string standard_output;  // every byte written to standard output
  std::string errors;           // every byte written to standard error, when it was collected
  int exit_code = -1;
};

// A started process whose output is still to be collected.
struct Child {
  int pid = -1;
  int output_fd = -1;
  std::string errors_path;      // standard error's file, read when the process ends
  bool remove_errors = false;   // whether that file is the runner's own, removed once read
  bool native_console = false;  // output is to be read as the native program writes it
};

// RunResult::output from the native program's two streams.
std::string BoardConsole(const std::string& standard_output, const std::string& errors);

// Starts argv (argv[0] looked up on PATH) in `folder`, with `env_overrides` (NAME=VALUE) added,
// standard input from /dev/null, standard output a pipe, and standard error into the file
// `errors_path` when one is given.
Child StartProcess(const std::string& folder, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env_overrides,
                   const std::string& errors_path = "");
// Collects the child's standard output and waits for its end.
RunResult FinishProcess(const Child& child);

// Runs any command (argv[0] looked up on PATH) in `folder` and collects its standard output.
RunResult RunCommand(const std::string& folder, const std::vector<std::string>& argv);

class ProgramRunner {
 public:
  // From the environment: TOVAK_BIN, the program (a .exe runs under wine); TOVAK_WINE, the wine
  // loader for it (default /usr/lib/wine/wine64); TOVAK_CLOCK, "frozen" (the default) to run the
  // native program under faketime or "free" to run it on the real clock. faketime reaches only a
  // program that loads the C library dynamically: a static one needs "free".
  static ProgramRunner FromEnvironment();
  // The other build, for tests that pair the native program with the Windows one: TOVAK_PEER_BIN
  // and TOVAK_PEER_WINE as above, always on the real clock. None when TOVAK_PEER_BIN is unset.
  static std::optional<ProgramRunner> PeerFromEnvironment();

  bool under_wine() const { return !wine_.empty(); }
  // The program's absolute path.
  const std::string& program() const { return program_; }
  // The wine loader that starts the program; empty for a native one.
  const std::string& wine_loader() const { return wine_; }
  // The same runner for the program `name` (without extension) beside the one under test, with
  // `environment` (NAME=VALUE each) added to its runs. Empty when there is no such program.
  std::optional<ProgramRunner> Sibling(const std::string& name,
                                       std::vector<std::string> environment) const;
  // The same runner with `environment` (NAME=VALUE each) added to its runs.
  ProgramRunner WithEnvironment(const std::vector<std::string>& environment) const;
  // The same runner with every native run started through `command` (a program and its
  // arguments, which end by starting the rest of the command line).
  ProgramRunner Wrapped(std::vector<std::string> command) const;
  // Whether every run sees the moment kFrozenClock; otherwise the tests check the time fields
  // against each other and the real clock.
  bool clock_frozen() const { return clock_frozen_; }
  // The program's own name as it writes it into the error log.
  std::string program_name() const;
  // How the program sees the folder `path`: itself natively, Z:\... under wine.
  std::string PathAsSeen(const std::string& path) const;

  // Whether the run ended as its closing line says: the Windows program always with exit code 0;
  // the native program with its outcome's status (posting/outcome.h), the banner alone on
  // standard output when the closing line is a refusal or failure, and the closing line there
  // otherwise. Says what differs in `*why`.
  bool EndFits(const RunResult& result, std::string* why) const;

  // Runs the program in `folder` with `arguments` as typed after its name.
  RunResult Run(const std::string& folder, const std::string& arguments) const;
  // Runs the program in `folder` as a Linux shell starts it, with `words` as its arguments: the
  // native program gets them as they are; under wine, `wine Tovak.exe words...`, which makes the
  // program's command line by putting quotes around every word that holds a space. For runs that
  // show how a launcher's quoting and a Linux shell's UTF-8 reach the program.
  RunResult RunFromShell(const std::string& folder, const std::vector<std::string>& words) const;
  // Starts one run per command line at once, then collects them all.
  std::vector<RunResult> RunTogether(const std::string& folder,
                                     const std::vector<std::string>& lines) const;
  // Starts one run, with standard error into the file `errors_path` when one is given; `n` tells
  // apart the batch files of runs started together under wine. FinishProcess collects it.
  Child Start(const std::string& folder, const std::string& arguments, size_t n,
              const std::string& errors_path = "") const;

 private:
  // Whether a run shows that the program started (a launch under wine may fail before it).
  static bool Spoke(const RunResult& result);
  std::string BatchPath(const std::string& folder, size_t n) const;
  Child StartNative(const std::string& folder, const std::string& arguments,
                    const std::string& errors_path) const;
  Child StartWine(const std::string& folder, const std::string& arguments, size_t n,
                  const std::string& errors_path) const;

  std::string program_;
  std::string wine_;
  std::vector<std::string> environment_;  // NAME=VALUE added to every run
  std::vector<std::string> wrapper_;      // what starts a native run, when anything does
  bool clock_frozen_ = false;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_E2E_PROGRAM_RUNNER_H_
