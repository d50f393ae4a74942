// The board at work beside a run: a thread that appends a whole spool entry (in one write or in two
// with a pause), imports a message into a base, or takes the spool away as the network export
// does. It says what it wrote, so that the oracle can hold the run to it.
#ifndef TOVAK_TESTS_E2E_BOARD_FUZZ_BOARD_WRITER_H_
#define TOVAK_TESTS_E2E_BOARD_FUZZ_BOARD_WRITER_H_

#include <string>
#include <thread>

#include "tests/e2e/board_fuzz/board_case.h"

namespace tovak::board_fuzz {

// Where the export moves the spool while it reads it: in the case folder, outside the board's.
inline constexpr char kTakenSpool[] = "taken.SPOOL";

struct WriterRecord {
  bool done = false;  // the act took place
  std::string file;   // case-relative: the spool or .DAT written, or the spool taken
  std::string bytes;  // what was appended: the entry, or the imported header
  size_t split = 0;   // where an entry written in two pieces was split; 0 for one piece
  std::string bin;    // case-relative .BIN of an import
  std::string text;   // the imported text
  std::string taken;  // the bytes the export took
};

class BoardWriter {
 public:
  // Starts the plan's act on its own thread; nothing for a case without one.
  explicit BoardWriter(const BoardCase& board_case);
  ~BoardWriter();
  BoardWriter(const BoardWriter&) = delete;
  BoardWriter& operator=(const BoardWriter&) = delete;

  // Waits for the act to end and says what it did.
  WriterRecord Finish();

 private:
  void Act();

  const BoardCase& case_;
  WriterRecord record_;
  std::thread thread_;
};

}  // namespace tovak::board_fuzz

#endif  // TOVAK_TESTS_E2E_BOARD_FUZZ_BOARD_WRITER_H_
