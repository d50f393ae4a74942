// One case of the whole-run fuzzer: a damaged board laid from a seed, the command line to post
// with, what the board knew to be whole before the run, and what a writer beside the run does.
// The same seed lays the same case on every machine (std::mt19937_64 is fully specified).
#ifndef TOVAK_TESTS_E2E_BOARD_FUZZ_BOARD_CASE_H_
#define TOVAK_TESTS_E2E_BOARD_FUZZ_BOARD_CASE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tovak::board_fuzz {

// A stretch of a file that the board stored whole: a header, a text, a spool entry. Every run must
// leave it in place, byte for byte.
struct WholePiece {
  std::string file;  // relative to the case folder
  int64_t offset = 0;
  std::string bytes;
  std::string what;  // for the report: "header 3 of b/MSGS/GENERAL.DAT"
};

// What the board does while the run goes on.
enum class WriterAct {
  kNone,
  kAppendEntry,    // a whole entry at the end of the spool, in one write or in two
  kImportMessage,  // a message into a base: its text, then its header
  kTakeSpool,      // the network export: reads the spool and removes it
};

struct WriterPlan {
  WriterAct act = WriterAct::kNone;
  int delay_ms = 0;   // after the start of the run
  int pause_ms = 0;   // between the two pieces of an entry written in two
  size_t split = 0;   // where an entry written in two is split; 0: one write
  std::string file;   // case-relative: the spool, or the base's .DAT
  std::string bin;    // case-relative: the base's .BIN, for an import
  std::string bytes;  // the entry, or the imported header (its text offset filled when written)
  std::string text;   // the imported text
};

struct BoardCase {
  uint64_t seed = 0;
  bool under_wine = false;  // laid for the Windows program
  std::string root;         // the case folder: everything of the case lies below it
  std::string start_dir;    // case-relative: where the program starts
  // Case-relative folders where a post may write: the board's folders as the records resolve
  // them. A file changed anywhere else breaks a rule.
  std::vector<std::string> board_dirs;
  std::string message_dir;               // case-relative: where the records put the message bases
  std::vector<std::string> arguments;    // the command line after the program's name
  std::vector<std::string> environment;  // NAME=VALUE added to the run
  bool other_user = false;               // runs as an unprivileged user, so that a mode bit holds
  int64_t file_size_limit = 0;      // a full disk: no file grows past this many bytes (0: no limit)
  std::vector<std::string> damage;  // what was done to the board, for the report
  std::vector<WholePiece> whole;
  std::vector<std::string> texts;           // the text files a post may carry, as stored
  std::vector<std::string> database_names;  // DATABASE.CFG's names, trimmed
  std::string fresh;  // case-relative: a file left with the time it was laid, as if just written
  std::vector<std::string> immutable;  // case-relative paths made immutable (undone at clean-up)
  // SYSPATHS.BAK holds a usable table and SYSPATHS.CFG does not: the backup must survive.
  bool backup_must_stay = false;
  WriterPlan writer;
};

// The uid and gid an unprivileged run takes.
inline constexpr unsigned kOtherUser = 65534;

// Lays the case of `seed` in `root`, an empty folder; `under_wine` lays it for the Windows program
// (no prefix of its own, no other user). The folder's path must be short: the board's folder
// fields hold 40 characters.
BoardCase Generate(uint64_t seed, const std::string& root, bool under_wine);

// Undoes what keeps a case folder from being removed (immutable files) and removes it.
void RemoveCase(const BoardCase& board_case);

}  // namespace tovak::board_fuzz

#endif  // TOVAK_TESTS_E2E_BOARD_FUZZ_BOARD_CASE_H_
