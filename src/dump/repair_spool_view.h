// What the repair asks of the spool's own rules: the walk over whole entries, which header can
// start an entry, and a torn entry's message whole in its base. Every call the repair makes into
// the spool unit goes through here, so that the repair follows that unit's rules and nothing else.
#ifndef TOVAK_DUMP_REPAIR_SPOOL_VIEW_H_
#define TOVAK_DUMP_REPAIR_SPOOL_VIEW_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "bbsdata/sys_paths.h"
#include "platform/status.h"

namespace tovak::dump::spool_view {

inline constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

// Reads up to `n` bytes at `offset`; `*got` is short only at the end. A read error is the file
// call's Status, naming the step and the file.
using ReadAt = std::function<platform::Status(int64_t offset, char* out, size_t n, size_t* got)>;

// Where a walk over whole entries from `from` stops: the end of the last whole entry.
struct Stop {
  int64_t whole_end = 0;
  int64_t entries = 0;
  bool unreadable = false;
  platform::Status failed;  // the read that failed, where one did (else a read cut short)
};
Stop WalkWholeEntries(int64_t size, const ReadAt& read, int64_t from);

// Whether `header` can start an entry (a text place, and a length no entry exceeds).
bool CanStartEntry(const MessageHeaderRecord& header);

// Whether the DatabaseName of `header` is text and names a database of the board: the evidence
// that bytes are a board's entry and not the last bytes of a text read as a header. Nullopt when
// the board's database table cannot be read.
std::optional<bool> NamesBoardDatabase(const SysPathsRecord& paths,
                                       const MessageHeaderRecord& header);
// Whether the DatabaseName is text at all (no byte below a space).
bool NameIsText(const MessageHeaderRecord& header);

// The message of `header` from its base: `entry` is the header with its whole text when the base
// holds it whole and its text begins with `torn_text`; `stored` tells the header is one of the
// base's own, whatever its text.
struct FromBase {
  std::string entry;
  bool stored = false;
  std::string why_not;
};
FromBase MessageFromBase(const SysPathsRecord& paths, const MessageHeaderRecord& header,
                         std::string_view torn_text);

// The texts of the whole entries of the board's spools (SPOOL.NET, then VALIDATE.0) whose header
// is byte for byte one of `headers`: `(*texts)[i]` for `headers[i]`, empty where no spool holds
// it whole (a text is never empty). Only entries before a spool's first damage are looked at.
// `*unread` names a spool that exists but could not be read.
void WholeSpoolTexts(const SysPathsRecord& paths, const std::vector<MessageHeaderRecord>& headers,
                     std::vector<std::string>* texts, std::string* unread);

// "message 12 of GENERAL, subject "News"".
std::string NameOf(const MessageHeaderRecord& header);

}  // namespace tovak::dump::spool_view

#endif  // TOVAK_DUMP_REPAIR_SPOOL_VIEW_H_
