// One whole case: lay the board of a seed, take the state, run the program with the board writing
// beside it, take the state again and hold the run to the oracle's rules.
#ifndef TOVAK_TESTS_E2E_BOARD_FUZZ_CASE_RUNNER_H_
#define TOVAK_TESTS_E2E_BOARD_FUZZ_CASE_RUNNER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tovak::board_fuzz {

struct CaseReport {
  uint64_t seed = 0;
  std::vector<std::string> broken;  // the rules the run broke; empty when it kept them all
  std::vector<std::string> damage;
  std::string command_line;
  std::string closing;  // the run's output after the banner, shown
  std::string writer;   // what the board did beside the run
};

// The program under test: a native one is started directly, a .exe through a batch file under
// `wine` (the loader).
struct Program {
  std::string path;
  std::string wine;
  bool windows() const { return !wine.empty(); }
};

// Runs the case of `seed` in the folder `root` (made, and removed after the run unless `keep`).
CaseReport RunCase(const Program& program, uint64_t seed, const std::string& root, bool keep);

// Lays the case of `seed` in `root` without running anything, and removes it again unless `keep`:
// the report names its damage, command line and writer.
CaseReport LayCase(uint64_t seed, const std::string& root, bool windows, bool keep = false);

// The report as lines for a person: seed, damage, command line, writer, broken rules.
std::string Describe(const CaseReport& report);

}  // namespace tovak::board_fuzz

#endif  // TOVAK_TESTS_E2E_BOARD_FUZZ_CASE_RUNNER_H_
