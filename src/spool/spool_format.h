// The spool files SPOOL.NET and VALIDATE.0 as bytes: their layout, the walk over their entries, the
// block window the walks read through, and the one backward scan for entries that reach the end.
// Nothing here judges or writes; both the post (spool_judge.h, spool_writer.h) and tovak-dump
// (spool_survey.h) read spools through this.
//
// Layout. Entries one after the other, nothing before, between or after them. An entry is one
// message header (582 bytes, message_header.h) followed by exactly its TextLength bytes of text.
// The header is the one stored in <db>.DAT; its TextOffset still gives the text's place in
// <db>.BIN. The board's network export reads the entries from the start and then removes the file.
//
// Walk. From byte 0, header after header, skipping each text. A header can start an entry only
// when TextOffset >= 1 and 0 <= TextLength <= kMaxEntryText; the walk stops at a header that
// cannot, at a header cut short, and at a text that runs past the end. What lies after the last
// whole entry is the tail.
#ifndef TOVAK_SPOOL_SPOOL_FORMAT_H_
#define TOVAK_SPOOL_SPOOL_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbsdata/message_header.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tovak::spool {

inline constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

// The longest text an entry may claim. A post stores at most 30000 bytes; the board's own entries
// (imported mail) may be longer, but not by this much: 1 MiB is 35 times a post. Four bytes of
// text read as a length (a walk that lost step) pass no bound below 16 MiB unless the last of them
// is NUL, so the bound alone does not tell text from a header: the backward scan does. What the
// bound buys is a short scan: it needs only the last 582 + 1 MiB bytes.
inline constexpr int32_t kMaxEntryText = 1 << 20;

// A header that can start an entry: its text has a place (TextOffset 1 or more) and a length from
// 0 to kMaxEntryText.
bool PlausibleHeader(const MessageHeaderRecord& header);

// The end of the entry that `header`, starting at `at`, begins, or -1 when it cannot begin one.
int64_t EntryEnd(const MessageHeaderRecord& header, int64_t at);

// The end of the entry whose header starts at `at` in `bytes`, or -1 when no entry starts there
// (too few bytes for a header, or a header that cannot start an entry).
int64_t EntryEnd(std::string_view bytes, size_t at);

// The header whose bytes start at `at` in `bytes` (which holds all 582 of them).
MessageHeaderRecord HeaderAt(std::string_view bytes, size_t at);

// The DatabaseName (8 bytes as stored) of the header that starts at `at` in `bytes`.
std::string_view DatabaseNameAt(std::string_view bytes, size_t at);

// Whether a DatabaseName is text: no byte below a space. A header's name always is; the binary
// fields of a header read a few bytes off mostly are not.
bool NameIsText(std::string_view name);

// How many of a header's bytes an entry starting inside it would read as its own fields: up to
// its last byte that is not NUL. A header's last bytes are NUL, so one cut among them and read
// with the next entry's first bytes (NUL too) reads as whole; that entry starts after these.
int64_t HeaderReach(std::string_view header);

// Whether a DatabaseName is shaped as a post or the board writes one: text, then NUL bytes to the
// end (8 NUL bytes where a post's lookup failed). A name whatever its database, but not the bytes
// a start a few bytes before a header reads: NUL bytes of the fields before that header's name,
// then its first letters.
bool NameIsShaped(std::string_view name);

enum class Tail {
  kNone,        // the file ends with a whole entry (or is empty)
  kTorn,        // the shape of one append stopped short: a header cut short, a text cut short,
                // or only NUL bytes
  kLostStep,    // a header that cannot start an entry, with data after it
  kUnreadable,  // a read failed
};

struct Walk {
  int64_t entries = 0;      // whole entries walked
  int64_t whole_end = 0;    // where the last whole entry ends: 0-based, the start of the tail
  int64_t last_start = -1;  // where the last whole entry starts; -1 for none
  int64_t size = 0;         // the file's length as walked
  Tail tail = Tail::kNone;
  // For a torn tail whose header is whole: that header.
  bool header_whole = false;
  MessageHeaderRecord torn_header;
  platform::Status failed;  // kUnreadable: the read that failed (ok for a file cut since measured)
};

// Reads up to `n` bytes at `offset`; `*got` is short only at the end. A read error is the file
// call's Status, naming the step and the file.
using ReadAt = std::function<platform::Status(int64_t offset, char* out, size_t n, size_t* got)>;

// A ReadAt onto `file`, which must outlive it; with `path`, a failed read names that file.
ReadAt ReaderOf(const platform::File& file, const std::string* path = nullptr);

// A window onto a file read through a ReadAt: bytes are served from the block that holds them,
// and a new block (64 KiB) is read only where asked bytes lie outside it, so a walk over short
// entries, or a scan byte by byte, reads each byte once.
class Blocks {
 public:
  // Reads the file up to `size` from `from` on. No read is longer than that: a small spool gets a
  // small buffer, not 64 KiB to clear.
  Blocks(int64_t size, const ReadAt& read, int64_t from = 0);

  // The `n` bytes at `at` (n <= 64 KiB), valid until the next call; null past the end, on a read
  // error (failed() then says which) or in a file cut since it was measured.
  const char* At(int64_t at, size_t n);
  // Copies `n` bytes at `at` into `out`; false where At answers null.
  bool Get(int64_t at, size_t n, char* out);
  // Whether every byte from `at` to the end is NUL; `*ok` false on a read error.
  bool AllNul(int64_t at, bool* ok);
  // The end of the entry whose header starts at `at`, when it is whole inside the file; else -1
  // (also on a read error).
  int64_t WholeEntryEnd(int64_t at);

  int64_t size() const { return size_; }
  const platform::Status& failed() const { return failed_; }
  bool broken() const { return broken_; }

 private:
  int64_t size_;
  const ReadAt& read_;
  std::vector<char> block_;
  int64_t start_ = 0;
  size_t length_ = 0;
  platform::Status failed_;
  bool broken_ = false;  // a read failed or came short
};

// `n` bytes of `file` at `at`, all of them, or nullopt.
std::optional<std::string> ReadExactly(const platform::File& file, int64_t at, int64_t n);

// Walks a spool of `size` bytes through `read`, a block of 64 KiB at a time, skipping texts, from
// `from` (0, or where an earlier walk found a whole entry to end).
Walk WalkSpool(int64_t size, const ReadAt& read, int64_t from = 0);

// Where the bytes that may hold an entry reaching into a tail from `whole_end` start: every such
// entry starts no earlier than this.
int64_t TailWindowStart(int64_t whole_end);

// The one backward scan over `bytes`, the last bytes of a file: tests every start from the last
// one a header fits at down to `first`, each once, so each needs only the answer for where its
// entry ends. `take(i, end)` is asked of each start `i` where a whole entry ends at `end` inside
// `bytes`; where it answers false, the start is no entry's. Answers the earliest start of a chain
// of whole entries that ends exactly at the end of `bytes`, or -1 for none.
using TakeStart = std::function<bool(int64_t start, int64_t end)>;
int64_t ScanBackward(std::string_view bytes, int64_t first, const TakeStart& take);

// Whole entries that reach the end of a file after a tear.
struct WholeRun {
  int64_t start = -1;  // 0-based, where the earliest such chain starts; -1 for none
  int64_t entries = 0;
};

// Finds in `bytes`, the last bytes of a file (`bytes_at` is where they start in it), the earliest
// start after `after` of a chain of whole entries that ends exactly at the end.
WholeRun FindWholeRun(std::string_view bytes, int64_t bytes_at, int64_t after);

// "message 12 of GENERAL, subject "News"": a header named for an operator.
std::string NameMessage(const MessageHeaderRecord& header);

// A torn header's message by what survives of it: NameMessage for a whole header, else from
// its first bytes "message 12 from JOHN SMITH, subject "Ne" (cut short)".
std::string NameTorn(std::string_view header);

// What lies after the last whole entry, for an operator: the file, how many bytes from which
// 1-based byte, and for a torn entry with a whole header the message it holds.
std::string DescribeTail(const std::string& path, const Walk& walk);

}  // namespace tovak::spool

#endif  // TOVAK_SPOOL_SPOOL_FORMAT_H_
