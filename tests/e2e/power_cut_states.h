// The disk states a power cut may leave after a run stopped at a change: from the board as it was
// before the run, as it is at the stop, and the run's journal of changes and flushed contents
// (tovak-crash's TOVAK_CRASH_JOURNAL), each file changed since its last flush is taken
//  - as of its last flush (all later changes lost), or with all its changes;
//  - for an append since that flush: torn at a 512-byte boundary, or its length kept with NUL
//    bytes for the new data (what XFS and ext4 in writeback mode can show);
//  - gone, for a file the run created, unless its folder was flushed after (where the platform
//    flushes folders at all: a file flush on NTFS keeps the entry too).
// A name a link or a rename gave a file holds that whole file or what it held before, and these
// changes are kept in their order (a journaled file system): as of the first n of them, for each
// n from the last one a later flush made sure of (a folder's flush; on NTFS the renamed file's).
#ifndef TOVAK_TESTS_E2E_POWER_CUT_STATES_H_
#define TOVAK_TESTS_E2E_POWER_CUT_STATES_H_

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovak {

// Files by path relative to the board's root; nullopt for a file that is not there.
using Tree = std::map<std::string, std::optional<std::string>>;

// Every regular file under `root`.
Tree ReadTree(const std::string& root);
// Makes `root` hold exactly `tree`'s files (others are removed), each last changed a minute ago.
void WriteTree(const std::string& root, const Tree& tree);

struct PowerCutStates {
  std::vector<Tree> states;  // the first is all lost, the second all kept
  size_t combinations = 0;   // how many the files' choices make; a sample is taken beyond 64
};

// `journal_dir` holds journal.txt and the flushed contents. With `extremes_only`, only the first
// two states.
PowerCutStates BuildPowerCutStates(const Tree& before, const Tree& at_stop,
                                   const std::string& journal_dir, bool extremes_only);

// Lays each of `cut`'s states in `root` in turn and runs `check` on it, under a trace that names
// the state, adding one to `*states` for each. False once a check has failed: the states after it
// would only repeat the failure.
template <typename Check>
bool CheckEachState(const std::string& root, const PowerCutStates& cut, size_t* states,
                    Check check) {
  for (size_t n = 0; n < cut.states.size(); ++n) {
    SCOPED_TRACE("disk state " + std::to_string(n) + " of " + std::to_string(cut.combinations) +
                 " combinations");
    WriteTree(root, cut.states[n]);
    check();
    ++*states;
    if (::testing::Test::HasFailure()) return false;
  }
  return true;
}

}  // namespace tovak

#endif  // TOVAK_TESTS_E2E_POWER_CUT_STATES_H_
