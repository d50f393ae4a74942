// The rules every whole run must keep, checked from the files themselves against the state before
// the run: one closing line of the program's own and the exit status it stands for, nothing whole
// lost, nothing changed but what a post writes, the message where the board reads it, counters
// raised only by the post, the new message readable with its own text.
#ifndef TOVAK_TESTS_E2E_BOARD_FUZZ_ORACLE_H_
#define TOVAK_TESTS_E2E_BOARD_FUZZ_ORACLE_H_

#include <set>
#include <string>
#include <vector>

#include "tests/e2e/board_fuzz/board_case.h"
#include "tests/e2e/board_fuzz/board_writer.h"
#include "tests/e2e/e2e_support.h"

namespace tovak::board_fuzz {

struct RunOutcome {
  std::string output;  // standard output
  std::string errors;  // standard error
  int exit_code = -1;
  bool windows = false;  // the Windows program: its console bytes and exit code 0
};

// Everything the oracle compares.
struct RunState {
  Snapshot case_files;            // every file below the case folder
  std::set<std::string> fs_root;  // the names at the root of the file system
};

RunState TakeState(const BoardCase& board_case);

// The broken rules, each "rule: what was seen"; empty when the run kept every rule.
std::vector<std::string> CheckRun(const BoardCase& board_case, const RunState& before,
                                  const RunState& after, const RunOutcome& outcome,
                                  const WriterRecord& writer);

}  // namespace tovak::board_fuzz

#endif  // TOVAK_TESTS_E2E_BOARD_FUZZ_ORACLE_H_
