// The one walk over a whole spool that tells its whole entries, its torn entries and the bytes
// between them, for tovak-dump --check and --repair: the check words what it finds, the repair
// writes the whole entries and the restored ones and leaves the rest. The post judges only its
// tail (spool_judge.h), on the same layout, the same walk and the same evidence.
//
// Rules. Entries are walked from byte 0 (spool_format.h). Where the walk stops short of the end,
// the damage starts there, or earlier inside one of the last entries walked (below), and it ends
// at the next start of an entry that is proven whole; what lies between is one torn entry (a
// header whole, or kRestorePrefix or more of its bytes: the message is named by what survives) or
// bytes of no entry.
// - Proven whole by its place: a chain of whole entries from it reaches the end of the file, or a
//   torn end there (a whole header whose text runs past the end, or only NUL bytes). Proven whole
//   by its base: its header is stored in its base and its text equals the bytes the base holds
//   (NUL bytes compared), or a chain from it reaches such an entry. No database of the board is
//   needed for either, but the first entry of such a chain has a DatabaseName shaped as one is
//   written (text, then NUL bytes: 8 NUL bytes where a post's lookup failed): a start a few bytes
//   before a header reads NUL bytes of its fields and then its name's first letters there. Inside
//   a torn entry's whole header a start needs a text DatabaseName, or one padded with NUL bytes
//   and the marker field (its own TextOffset and TextLength, read a few bytes on, make the header
//   of a short text with binary bytes in that name), and inside a header stored in its base no
//   entry starts at all. Where the entry found lacks the marker field every header has (1), a start
//   inside it that has it is taken instead.
// - An entry the walk took as whole is looked inside only when its base does not prove it: a
//   torn entry whose claimed length ends inside the whole entries after it reads as whole, and the
//   walk then loses step. A start inside it counts only with a chain proven as above that never
//   meets the walk's own entries (bytes of a text that read as entries, such as a posted file
//   holding a spool entry, chain back into the walk); inside its header a start needs the marker
//   field too (a torn entry of a few bytes, read with the next entry as one header, hides that
//   entry a few bytes on).
// - A torn entry comes back whole from its base where its base holds it whole (rule 3 of
//   spool_judge.h), found by its whole header, or by kRestorePrefix or more bytes of it that equal
//   the start of exactly one header among the last records of the board's bases.
#ifndef TOVAK_SPOOL_SPOOL_SURVEY_H_
#define TOVAK_SPOOL_SPOOL_SURVEY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "bbsdata/sys_paths.h"
#include "platform/status.h"
#include "spool/spool_format.h"
#include "spool/spool_judge.h"

namespace tovak::spool {

// What a survey asks of the message bases. The board's are BoardBases; tests hold them in memory.
class Bases {
 public:
  virtual ~Bases() = default;
  // Whether `header` is one its base stores and `text` equals the bytes its .BIN holds there.
  virtual bool Proven(const MessageHeaderRecord& header, std::string_view text) = 0;
  // The torn entry whose surviving bytes are `torn` (a whole header and the first bytes of its
  // text, or kRestorePrefix or more bytes of its header) written whole from its base, or why not.
  virtual BaseCopy Restore(std::string_view torn) = 0;
};

// The bases the board's tables name.
std::unique_ptr<Bases> BoardBases(const SysPathsRecord& paths);

// One stretch of the spool, in file order.
struct Piece {
  enum class Kind { kWhole, kTorn, kBytes };
  Kind kind = Kind::kWhole;
  int64_t at = 0;             // 0-based
  int64_t end = 0;            // exclusive
  int64_t entries = 0;        // kWhole: how many whole entries
  int64_t entry_number = 0;   // 1-based: its first entry's number among the whole and torn ones
  bool after_damage = false;  // kWhole: after a torn entry or bytes of no entry
  std::string header;         // kTorn: the bytes of its header that survive (up to 582)
  std::string restored;       // kTorn: the entry whole from its base; empty when not
  std::string why_not;        // kTorn: why not, where its base was looked at
  bool all_nul = false;       // kBytes: only NUL bytes
};

// Takes each piece; false stops the survey.
using PieceSink = std::function<bool(const Piece&)>;

// Surveys the spool of `size` bytes read through `read`, handing each piece to `sink`. `bases`
// is null where none can be looked at. False on a read error (`*failed` says which; ok for a file
// cut since it was measured) or where the sink said stop.
bool Survey(int64_t size, const ReadAt& read, Bases* bases, const PieceSink& sink,
            platform::Status* failed);

// The texts of the whole entries of the board's spools (SPOOL.NET, then VALIDATE.0) whose header
// is byte for byte one of `headers`: `(*texts)[i]` for `headers[i]`, empty where no spool holds
// it whole (a text is never empty). Only entries before a spool's first damage are looked at.
// `*unread` names a spool that exists but could not be read.
void WholeSpoolTexts(const SysPathsRecord& paths, const std::vector<MessageHeaderRecord>& headers,
                     std::vector<std::string>* texts, std::string* unread);

// The whole entries of the board's spools (SPOOL.NET, then VALIDATE.0, before each one's first
// damage) whose header begins with `first_bytes`: for a torn record of a .DAT, whose header the
// spool may hold whole. `*unread` names a spool that exists but could not be read.
struct SpoolEntry {
  MessageHeaderRecord header;
  std::string text;
};
std::vector<SpoolEntry> WholeSpoolEntriesStartingWith(const SysPathsRecord& paths,
                                                      std::string_view first_bytes,
                                                      std::string* unread);

// Of `found`, the whole spool entries whose header begins with the bytes of a torn record of a
// .DAT (at `torn_at`, `torn` bytes), the one entry whose text the .BIN (`bin_size` bytes, read
// through `read_bin`) holds at its header's place and whose header no other record of the .DAT
// (`dat_size` bytes, read through `read_dat`, records at every 582 bytes and, with `also_at` 0 or
// more, the whole header there) already is; nullopt when not exactly one. A record that cannot be
// read may be that header: then none.
std::optional<SpoolEntry> EntryCompletingRecord(std::vector<SpoolEntry> found,
                                                const ReadAt& read_dat, int64_t dat_size,
                                                int64_t torn_at, int64_t also_at,
                                                const ReadAt& read_bin, int64_t bin_size);

// For a post: the bytes that complete the torn last record of <db>.DAT (the `torn` bytes from
// `torn_at` to the end of its `dat_size` bytes) from the spool open in `spool` (the post's own
// handle, so no hold of its own is broken), by EntryCompletingRecord, so that the post's header
// goes after it and not over it; empty where the spool does not hold that header whole.
std::string CompleteTornRecord(const platform::File& spool, const ReadAt& read_dat,
                               int64_t dat_size, int64_t torn_at, const ReadAt& read_bin,
                               int64_t bin_size);

}  // namespace tovak::spool

#endif  // TOVAK_SPOOL_SPOOL_SURVEY_H_
