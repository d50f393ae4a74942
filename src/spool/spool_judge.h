// The judgement of what a post finds at the end of the spool files SPOOL.NET and VALIDATE.0:
// whether a torn tail is cut, restored from its base or left, made before the post writes anything.
// The layout and the walk over the entries are spool_format.h's; the writing is spool_writer.h's.
//
// Rules for a post. Where any of them fails, nothing is cut: the entry goes at the end of the file
// and the error log says why, and that tovak-dump --check names the damage.
// 1. A tail is cut only when it is surely one torn append:
//    - its shape is what an append stopped short leaves: only NUL bytes, a header cut short, or a
//      whole header followed by fewer text bytes than it claims; and it is no longer than one
//      entry can be (582 + kMaxEntryText bytes);
//    - no whole entry lies inside it (an old tear with entries appended after it, even when the
//      file ends torn again), no chain of whole entries that starts before it ends exactly at
//      the end of the file, and no whole entry starts before it and ends inside it (a walk that
//      lost step inside an entry and took its last bytes for a tail, whatever follows that entry,
//      whatever its DatabaseName). Such an entry is told from the "entry" that the last bytes of
//      any text make with the torn header's first bytes by where its TextOffset and TextLength
//      lie (FieldsInLastText), or, where they lie in the tail, by a DatabaseName that names a
//      database of the board. Every such entry starts within the 582 + kMaxEntryText bytes
//      before the tail or inside it, so one backward scan over them tests every start. Where the
//      torn header is byte for byte one stored in its base, it is surely a header, and no entry
//      starts inside its 582 bytes; inside any other whole torn header only an entry whose
//      DatabaseName is text counts: its own text position and length, read a few bytes on, make the
//      header of a short text with binary bytes in that name;
//    - no writer is at work: the system says that no other process holds the file open for
//      writing (and keeps new writers out while the post looks), or, where it cannot tell, the
//      file stays the same file with the same length and write time across one wait of 5 seconds
//      on the run's own clock, and a second walk to its length then finds the same tail. No file
//      time is compared with the local clock.
// 2. The wait comes only when a cut or a restore is proposed, or when the spool ends torn and the
//    system says another process holds it open for writing (a writer in the middle of an entry
//    where nothing is cut; the spool is judged again after it). This judgement never waits on a
//    whole spool, waits at most once, and before the post writes anything, so no header of the
//    post waits in <db>.DAT. (The hold of rule 4, taken for every entry, has its own one wait for
//    a file another process holds open, whole or not: spool_writer.h.)
// 3. A torn entry whose message is whole in its base is restored, not cut: written whole from the
//    base in place of its torn bytes, before the new entry. Whole in its base means: DatabaseName
//    names a database of DATABASE.CFG, its <db>.DAT holds a header equal to the torn entry's in
//    all 582 bytes, no other header of <db>.DAT claims a byte of the text that header claims (a
//    power cut lost the text and the board's imports since landed there), and that text lies
//    wholly inside <db>.BIN, begins with the torn text bytes and holds no NUL byte (where a power
//    cut lost text). A header cut short through its SequenceNumber (kRestorePrefix bytes or more)
//    is that of the one header among the last records of the bases that begins with its bytes;
//    its message is named in the log by what survives either way. So the network gets
//    every message the base holds. Only for a cut does the log say the message must be posted
//    again.
// Rules 4 and 5, the writing of the post's entry, are spool_writer.h's.
#ifndef TOVAK_SPOOL_SPOOL_JUDGE_H_
#define TOVAK_SPOOL_SPOOL_JUDGE_H_

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bbsdata/message_header.h"
#include "bbsdata/sys_paths.h"
#include "platform/file_system.h"
#include "spool/spool_format.h"

namespace tovak::spool {

enum class Action { kAppend, kCut, kRestore };

// Why the post's entry goes where it goes, as the error log names it. The numbers stay as they are.
enum class Reason : int {
  kWholeSpool = 0,  // the spool ends with a whole entry, or nothing is to be said of it
  // What is done with a torn tail.
  kTornCut = 1,             // one torn append whose header is cut short: cut
  kTornCutMessageLost = 2,  // one torn append whose message its base does not hold whole: cut
  kRestoredFromBase = 3,    // its message is whole in its base: written again whole from there
  kFinishedSince = 4,       // another writer's entry, finished since the post looked
  // Why nothing is cut: the tail's structure (rule 1).
  kLostStep = 10,            // a header that cannot start an entry, with data after it
  kUnreadable = 11,          // a read failed
  kLongerThanAnyEntry = 12,  // longer than one entry can be
  kEntryInside = 13,         // a whole entry lies inside it (`byte`: where)
  kChainAcross = 14,         // whole entries from before it reach the end across it (`byte`)
  kEntryRunsInto = 15,       // a whole entry from before it ends inside it (`byte`)
  // Why nothing is cut: a writer (rule 1's last test, rule 4).
  kWriterHoldsIt = 20,       // the system says another process holds it open for writing
  kWriterNotRuledOut = 21,   // one was at work, and the wait is spent
  kChangedWhileJudged = 22,  // the file changed during the judgement
  kNoHold = 23,              // no writer could be held off it at the write
  kChangedSinceJudged = 24,  // the file changed between the judgement and the write
  kAppendedSince = 25,       // another writer appended whole entries since the judgement
  // The file at the write is not the one judged.
  kGrewTorn = 30,           // it grew and ended torn: a writer at work, given the wait
  kRemovedOrReplaced = 31,  // it was removed or replaced
};

// What is done with the spool and why, with the facts the log sentence names.
struct Decision {
  Action action = Action::kAppend;
  Reason reason = Reason::kWholeSpool;
  std::string path;
  Walk walk;              // the spool as judged
  int64_t byte = -1;      // 0-based: the entry that kEntryInside, kChainAcross, kEntryRunsInto name
  std::string base_why;   // kTornCutMessageLost: why its base does not hold the message whole
  std::string torn_name;  // a torn header cut short through its SequenceNumber: its message
};

// The error log's sentence for `decision`; empty for kWholeSpool.
std::string Describe(const Decision& decision);

// Rule 1's tests of structure, on a spool's walk and its last bytes (`window`, from byte
// `window_at`, which TailWindowStart gives): whether its tail is surely one torn append. With
// `header_stored`, the torn header was found byte for byte in its base. When it is not one torn
// append, `why_not` and `byte` say why.
// `names_database` tells whether a DatabaseName (8 bytes as stored) names a database of the board.
struct Structure {
  bool torn_append = false;
  Reason why_not = Reason::kWholeSpool;
  int64_t byte = -1;
  int64_t runs_into = -1;  // where an entry that runs into the tail from before starts: the
                           // earliest whose marker field is 1 as in every header, else the last
};
using NamesDatabase = std::function<bool(std::string_view name)>;
Structure JudgeStructure(const Walk& walk, std::string_view window, int64_t window_at,
                         bool header_stored, const NamesDatabase& names_database);

// The torn entry's message from its base, when the base holds it whole (rule 3).
struct BaseCopy {
  std::string entry;    // header and text, or empty when the base does not hold the message whole
  std::string why_not;  // for the log, when it does not
  bool header_stored = false;  // the header is one of <db>.DAT's, whatever its text
};
BaseCopy EntryFromBase(const SysPathsRecord& paths, const MessageHeaderRecord& header,
                       std::string_view torn_text);

// The fewest bytes of a torn header that tell its message: through its SequenceNumber.
inline constexpr int64_t kRestorePrefix = 260;

// How many of the last records of each base a header's first bytes are looked for in: a torn
// entry is the newest post, and the board posts into its other bases meanwhile.
inline constexpr int64_t kRestoreRecords = 64;

// The torn entry whose surviving bytes are `first_bytes`, the start of its header (at least
// through its SequenceNumber, kRestorePrefix bytes), whole from its base: where they equal the
// start of exactly one header among the last kRestoreRecords records of the bases DATABASE.CFG
// names, the entry of that header by rule 3.
BaseCopy EntryFromHeaderStart(const SysPathsRecord& paths, std::string_view first_bytes);

// The waits, and whether the system is asked about writers; tests shorten the one and leave out
// the other.
struct Timing {
  int settle_ms = 5000;
  bool ask_system = true;
};

// The spool as judged before the post writes anything.
struct Plan {
  Decision decision;
  std::optional<platform::FileStamp> stamp;  // the file as judged; none when it was missing
  std::string restored;                      // kRestore: the torn entry whole, from its base
};

// Judges the spool at `path` by rules 1 to 3, waiting when it must (rule 2). Writes nothing.
Plan JudgeSpool(const std::string& path, const SysPathsRecord& paths, const Timing& timing = {});

// The one wait for a writer in the middle of an entry (rule 2): until the spool in `file`, walked
// on from any of `from`, ends with a whole entry, `ms` at most on the run's own clock.
void WaitForWholeEnd(const platform::File& file, std::initializer_list<int64_t> from, int ms);

}  // namespace tovak::spool

#endif  // TOVAK_SPOOL_SPOOL_JUDGE_H_
