// Every rule by which a post adds an entry to the spool files SPOOL.NET and VALIDATE.0. This is
// the one place where the program removes bytes that others wrote, so all of it is here. The
// layout and the walk over the entries are spool_format.h's.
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
//      lie (spool.cpp, FieldsInLastText), or, where they lie in the tail, by a DatabaseName that
//      names a database of the board. Every such entry starts within the 582 + kMaxEntryText bytes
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
//    where nothing is cut; the spool is judged again after it). Never on a whole spool, at most
//    once, and before the post writes anything, so no header of the post waits in <db>.DAT.
// 3. A torn entry whose message is whole in its base is restored, not cut: written whole from the
//    base in place of its torn bytes, before the new entry. Whole in its base means: DatabaseName
//    names a database of DATABASE.CFG, its <db>.DAT holds a header equal to the torn entry's in
//    all 582 bytes, no other header of <db>.DAT claims a byte of the text that header claims (a
//    power cut lost the text and the board's imports since landed there), and that text lies
//    wholly inside <db>.BIN, begins with the torn text bytes and holds no NUL byte (where a power
//    cut lost text). So the network gets
//    every message the base holds. Only for a cut does the log say the message must be posted
//    again.
// 4. A cut or a restore is made only while every other writer is held off the spool (a write
//    lease, or a handle that denies writers), from a last look under that hold, which must find
//    the file judged, unchanged, through the flush. Otherwise, and for every other entry, the entry
//    is appended where the file ends, in one write of the system's append mode, so it covers no
//    byte of another writer's. A spool that has grown since it was judged is judged on what it
//    gained: whole entries after it are appended to; a torn end there is a writer at work, given
//    the one wait (5 seconds at most) before the append.
// 5. A take-back of the post's entry is made under the same hold, only while the file still ends
//    where the post's bytes end, and keeps a restored entry; where no hold can be had the entry
//    stays (pending_append.h does the writing).
#ifndef TOVAK_BBSDATA_SPOOL_H_
#define TOVAK_BBSDATA_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbsdata/message_header.h"
#include "bbsdata/pending_append.h"
#include "bbsdata/spool_format.h"
#include "bbsdata/sys_paths.h"
#include "platform/file_system.h"

namespace tovak::spool {

// Rule 1's tests of structure, on a spool's walk and its last bytes (`window`, from byte
// `window_at`, which TailWindowStart gives): whether its tail is surely one torn append. With
// `header_stored`, the torn header was found byte for byte in its base. When it is not one torn
// append, `why_not` says why, for the log.
// `names_database` tells whether a DatabaseName (8 bytes as stored) names a database of the board.
struct Structure {
  bool torn_append = false;
  std::string why_not;
  int64_t runs_into = -1;  // where an entry that runs into the tail from before starts: the
                           // earliest whose marker field is 1 as in every header, else the last
};
using NamesDatabase = std::function<bool(std::string_view name)>;
Structure JudgeStructure(const Walk& walk, std::string_view window, int64_t window_at,
                         bool header_stored, const NamesDatabase& names_database);

// For tovak-dump: the whole entry that starts before the torn tail of the spool in `file` and ends
// inside it, by evidence that holds for any entry (no database names are known), with its start;
// nullopt when there is none.
std::optional<std::pair<int64_t, MessageHeaderRecord>> EntryIntoTail(const platform::File& file);

// The torn entry's message from its base, when the base holds it whole (rule 3).
struct BaseCopy {
  std::string entry;    // header and text, or empty when the base does not hold the message whole
  std::string why_not;  // for the log, when it does not
  bool header_stored = false;  // the header is one of <db>.DAT's, whatever its text
};
BaseCopy EntryFromBase(const SysPathsRecord& paths, const MessageHeaderRecord& header,
                       std::string_view torn_text);

// The waits, and whether the system is asked about writers; tests shorten the one and leave out
// the other.
struct Timing {
  int settle_ms = 5000;
  bool ask_system = true;
};

enum class Action { kAppend, kCut, kRestore };

// The spool as judged before the post writes anything.
struct Plan {
  std::string path;
  std::optional<platform::FileStamp> stamp;  // the file as judged; none when it was missing
  Walk walk;
  Action action = Action::kAppend;
  std::string restored;  // kRestore: the torn entry whole, from its base
  std::string tail;      // the tail described (DescribeTail); empty for a whole spool
  std::string finding;   // for the log: the tail and what is done with it; empty for a whole spool
};

// Judges the spool at `path` by rules 1 to 3, waiting when it must (rule 2). Writes nothing.
Plan JudgeSpool(const std::string& path, const SysPathsRecord& paths, const Timing& timing = {});

// The entry written, and what the error log is to say of the spool (empty for nothing).
struct EntryWrite {
  platform::Status status;  // failed: `out` says what failed, and took back what it could
  std::string note;
};

// Writes the post's `entry` (header and text) to the spool by rules 4 and 5, through `out`, open
// at the plan's path (created when missing). A cut or restore is made only under a hold on `out`,
// and only while the file under it is still the one judged; otherwise the entry is appended
// where the file ends. Nothing is logged here: the note is the caller's, after the write.
EntryWrite WriteEntry(const Plan& plan, PendingAppend* out, const std::string& entry,
                      const Timing& timing = {});

}  // namespace tovak::spool

#endif  // TOVAK_BBSDATA_SPOOL_H_
