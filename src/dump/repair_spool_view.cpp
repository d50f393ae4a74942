// The spool unit's calls, in one place: the layout and walk from spool_format.h, the base copy
// from the post's rules (spool_judge.h).
#include "dump/repair_spool_view.h"

#include <algorithm>
#include <map>

#include "bbsdata/board_files.h"
#include "bbsdata/databases.h"
#include "common/strings.h"
#include "platform/file_system.h"
#include "spool/spool_format.h"
#include "spool/spool_judge.h"

namespace tovak::dump::spool_view {

// Turns the caller's Status reads into the walk's yes or no reads, keeping the last read's Status
// so a failure's cause reaches Stop::failed; unreadable is set only for a kUnreadable tail.
Stop WalkWholeEntries(int64_t size, const ReadAt& read, int64_t from) {
  // The spool's walk takes a yes or no from its reads: the cause is kept here.
  platform::Status failed;
  const spool::Walk walk = spool::WalkSpool(
      size,
      [&](int64_t at, char* out, size_t n, size_t* got) {
        failed = read(at, out, n, got);
        return failed.ok();
      },
      from);
  return {walk.whole_end, walk.entries, walk.tail == spool::Tail::kUnreadable, failed};
}

bool CanStartEntry(const MessageHeaderRecord& header) { return spool::PlausibleHeader(header); }

bool NameIsText(const MessageHeaderRecord& header) {
  return spool::NameIsText(header.Text(message_header::kDatabaseName));
}

std::optional<bool> NamesBoardDatabase(const SysPathsRecord& paths,
                                       const MessageHeaderRecord& header) {
  // A name that is not text is answered false at once, so the database table is never searched for
  // bytes that cannot be a name.
  if (!NameIsText(header)) return false;
  ErrorFlag flag = 0;
  const int32_t number =
      FindDatabaseNo(paths, Trim(header.Text(message_header::kDatabaseName)), &flag);
  // A nonzero flag means the table could not be read and gives nullopt; a number of 0 means the
  // name matched no database.
  if (flag != 0) return std::nullopt;
  return number != 0;
}

FromBase MessageFromBase(const SysPathsRecord& paths, const MessageHeaderRecord& header,
                         std::string_view torn_text) {
  // The spool unit's copy is moved into the view's own struct, so callers handle no spool type.
  spool::BaseCopy copy = spool::EntryFromBase(paths, header, torn_text);
  return {std::move(copy.entry), copy.header_stored, std::move(copy.why_not)};
}

void WholeSpoolTexts(const SysPathsRecord& paths, const std::vector<MessageHeaderRecord>& headers,
                     std::vector<std::string>* texts, std::string* unread) {
  // Every slot starts empty, and empty means not found because a whole text is never empty.
  texts->assign(headers.size(), std::string());
  std::map<std::string, size_t> wanted;
  for (size_t i = 0; i < headers.size(); ++i) {
    // Headers are keyed by their full bytes; for duplicate headers emplace keeps the first index,
    // so only that slot is filled.
    wanted.emplace(std::string(headers[i].bytes.begin(), headers[i].bytes.end()), i);
  }
  for (const char* name : {board_files::kSpool, board_files::kValidateSpool}) {
    const std::string path = DirPath(paths, sys_paths::kDataDir, name);
    platform::File file;
    int64_t size = 0;
    // A spool that does not exist is skipped quietly; one that exists but cannot be opened or
    // sized is named in *unread, and the last such name stays.
    if (!platform::StampOf(path)) continue;
    if (!file.Open(path, platform::OpenMode::kRead).ok() || !file.SizeAtOpen(&size).ok()) {
      *unread = path;
      continue;
    }
    const ReadAt read = [&file](int64_t at, char* out, size_t n, size_t* got) {
      return file.ReadAt(at, out, n, got);
    };
    // The walk bounds the loop below to whole entries, so bytes after a tear are never read as
    // headers.
    const Stop walk = WalkWholeEntries(size, read, 0);
    if (walk.unreadable) *unread = path;
    // Within the whole entries each header is followed by exactly its text.
    std::string header(kHeaderSize, '\0');
    for (int64_t at = 0; at < walk.whole_end;) {
      size_t got = 0;
      if (!read(at, header.data(), header.size(), &got).ok() || got != header.size()) {
        *unread = path;
        break;
      }
      MessageHeaderRecord record;
      std::copy(header.begin(), header.end(), record.bytes.begin());
      const int32_t length = record.Int32(message_header::kTextLength);
      const auto found = wanted.find(header);
      // The first spool holding a header supplies its text; a later match or a zero length leaves
      // the slot unchanged.
      if (found != wanted.end() && (*texts)[found->second].empty() && length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        if (!read(at + kHeaderSize, text.data(), text.size(), &got).ok() || got != text.size()) {
          *unread = path;
          break;
        }
        (*texts)[found->second] = std::move(text);
      }
      // A negative length advances by the header alone, so the loop still moves forward.
      at += kHeaderSize + std::max<int32_t>(length, 0);
    }
  }
}

std::string NameOf(const MessageHeaderRecord& header) { return spool::NameMessage(header); }

}  // namespace tovak::dump::spool_view
