// The spool unit's calls, in one place: the layout and walk from spool_format.h, the base copy
// from the post's rules (spool.h).
#include "dump/repair_spool_view.h"

#include "bbsdata/databases.h"
#include "bbsdata/spool.h"
#include "bbsdata/spool_format.h"
#include "common/strings.h"

namespace tovak::dump::spool_view {

Stop WalkWholeEntries(int64_t size, const ReadAt& read, int64_t from) {
  const spool::Walk walk = spool::WalkSpool(size, read, from);
  return {walk.whole_end, walk.entries, walk.tail == spool::Tail::kUnreadable};
}

bool CanStartEntry(const MessageHeaderRecord& header) { return spool::PlausibleHeader(header); }

bool NameIsText(const MessageHeaderRecord& header) {
  return spool::NameIsText(header.Text(message_header::kDatabaseName));
}

std::optional<bool> NamesBoardDatabase(const SysPathsRecord& paths,
                                       const MessageHeaderRecord& header) {
  if (!NameIsText(header)) return false;
  ErrorFlag flag = 0;
  const int32_t number =
      FindDatabaseNo(paths, Trim(header.Text(message_header::kDatabaseName)), &flag);
  if (flag != 0) return std::nullopt;
  return number != 0;
}

FromBase MessageFromBase(const SysPathsRecord& paths, const MessageHeaderRecord& header,
                         std::string_view torn_text) {
  spool::BaseCopy copy = spool::EntryFromBase(paths, header, torn_text);
  return {std::move(copy.entry), copy.header_stored, std::move(copy.why_not)};
}

std::string NameOf(const MessageHeaderRecord& header) { return spool::NameMessage(header); }

}  // namespace tovak::dump::spool_view
