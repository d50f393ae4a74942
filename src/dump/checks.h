// Whether a message base or spool file is whole, as the board needs it: every header points at
// its own text inside the .BIN, no two texts overlap, every record and entry is complete. The
// findings stream out as they are found; only 16 bytes per header are kept, for the checks that
// need every header (overlapping texts, repeated sequence numbers, bytes no header points at).
#ifndef TOVAK_DUMP_CHECKS_H_
#define TOVAK_DUMP_CHECKS_H_

#include <cstdint>
#include <functional>
#include <string>

#include "dump/message_reader.h"

namespace tovak::dump {

// The exit statuses of tovak-dump: with several files the highest wins.
inline constexpr int kStatusWhole = 0;
inline constexpr int kStatusDamaged = 1;     // a problem was found
inline constexpr int kStatusUnreadable = 2;  // a file cannot be read, or the arguments are wrong

enum class Severity { kProblem, kWarning };

struct Finding {
  Severity severity = Severity::kProblem;
  std::string file;     // the file it is about
  int64_t message = 0;  // the message it is about; 0 for the file as a whole
  std::string what;
};

struct CheckCounts {
  int64_t messages = 0;  // whole headers
  int64_t problems = 0;
  int64_t warnings = 0;
};

using FindingSink = std::function<void(const Finding&)>;

// Reads every header of the opened `reader` (from its start) and reports each finding to
// `report`. Problems: a torn record or entry, a text outside the .BIN or with a negative length,
// a spool header that cannot start an entry, texts that overlap. Warnings: bytes of the .BIN that
// are no message's text, a sequence number used twice. With `read_texts` the texts are read
// through as well, so a disk error in them shows, and a text holding NUL bytes is warned of.
// False on a read error (reader->FailureLine() says where); the counts then cover what was read.
bool CheckMessages(MessageReader* reader, bool read_texts, const FindingSink& report,
                   CheckCounts* counts);

// The exit status for what was found.
inline int StatusOf(const CheckCounts& counts) {
  return counts.problems > 0 ? kStatusDamaged : kStatusWhole;
}

// One line for an operator: "FILE: message N: what", warnings marked "warning:".
std::string FindingLine(const Finding& finding);
// "FILE: N messages, N problems, N warnings".
std::string SummaryLine(const std::string& file, const CheckCounts& counts);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_CHECKS_H_
