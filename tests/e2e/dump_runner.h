// Runs tovak-dump as a process, as an operator or a script starts it: the native program
// directly, the Windows program through a batch file under wine. Both standard streams and the
// exit status are kept, since tovak-dump speaks through all three.
#ifndef TOVAK_TESTS_E2E_DUMP_RUNNER_H_
#define TOVAK_TESTS_E2E_DUMP_RUNNER_H_

#include <string>
#include <utility>
#include <vector>

namespace tovak {

struct DumpResult {
  std::string output;  // standard output, CR LF line ends read as LF
  std::string errors;  // standard error, likewise
  int exit_code = -1;
};

class DumpRunner {
 public:
  // From the environment: TOVAK_DUMP, the dump program (a .exe runs under wine); TOVAK_WINE, the
  // wine loader for it (default /usr/lib/wine/wine64). Without TOVAK_DUMP, available() is false.
  static DumpRunner FromEnvironment();

  bool available() const { return !program_.empty(); }
  bool under_wine() const { return !wine_.empty(); }
  // A path relative to the run's folder as the program is given it: "\" separators under wine.
  std::string Seen(const std::string& relative) const;

  // The same program started through `command` (the native program only): "unshare", "-m", ...
  // with the program's command line after it.
  DumpRunner Wrapped(std::vector<std::string> command) const {
    DumpRunner wrapped = *this;
    wrapped.wrapper_ = std::move(command);
    return wrapped;
  }

  // Runs the program in `folder` with `arguments` (none may hold a quote).
  DumpResult Run(const std::string& folder, const std::vector<std::string>& arguments) const;

 private:
  DumpResult RunOnce(const std::string& folder, const std::vector<std::string>& arguments) const;

  std::string program_;
  std::string wine_;
  std::vector<std::string> wrapper_;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_E2E_DUMP_RUNNER_H_
