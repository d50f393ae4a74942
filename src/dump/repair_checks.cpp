// The checks are asked of the platform's seam (disk_room.h) and worded here.
#include "dump/repair_checks.h"

#include <chrono>
#include <memory>

#include "bbsdata/message_base_files.h"
#include "dump/backup_name.h"
#include "platform/disk_room.h"
#include "platform/file_system.h"

namespace tovak::dump {
namespace {

constexpr int64_t kMegabyte = int64_t{1} << 20;

// Gives the folder part of a path for the refusal's words, splitting at either kind of slash:
// "MSGS/G.BIN" gives "MSGS", "/X" keeps the root "/" and a bare name gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

std::string NotWritableWhy(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (!platform::FileAttributes(file)) continue;  // a missing .BIN is read as empty
    if (!platform::MayWriteFile(file)) {
      return file +
             " is read-only to this run, as a post would find it: make it writable (or "
             "run as its owner), then repair";
    }
  }
  return "";
}

std::string RefusalBeforeRepair(const std::string& path, bool base) {
  // The backup name is checked before writability, so a backup is refused by its name alone.
  if (IsBackupName(path)) {
    return "it is named as a repair's backup of " + OriginalName(path) +
           ": the repair mends only the board's own files (read the backup with tovak-dump, or "
           "copy it to a name of its own first)";
  }
  std::vector<std::string> files = {path};
  // For a base, both the named .DAT and its text file must be writable; the first one refused is
  // the one named.
  if (base) files.push_back(BaseTextFileOf(path));
  return NotWritableWhy(files);
}

int64_t RoomNeeded(const std::vector<Rewrite>& rewrites, bool hard_links) {
  int64_t needed = 0;
  for (const Rewrite& r : rewrites) {
    needed += r.mended;
    // Without hard links the backup is a full copy of the original, so its length counts as well:
    // 600 MB mended plus 610 MB original in the test.
    if (!hard_links) needed += r.original;
  }
  return needed;
}

std::string RoomRefusal(int64_t needed, int64_t free, const std::string& folder,
                        bool torn_tail_only) {
  // A need exactly equal to the room fits: 100 needed of 100 free gives no refusal.
  if (needed <= free) return "";
  // The need rounded up and the room down: the line never says there is room when there is not.
  const int64_t need_mb = (needed + kMegabyte - 1) / kMegabyte;
  const int64_t free_mb = free / kMegabyte;
  // (582<<20)+1 needed rounds up to 583 MB, and (3<<20)-1 free rounds down to 2 MB.
  std::string line = "needs " + std::to_string(need_mb) + " MB in " + folder + ", " +
                     std::to_string(free_mb) + " MB free; nothing was changed";
  if (torn_tail_only) {
    line += " (the only damage is a torn end, which the next post also mends)";
  }
  return line;
}

std::string CheckRoom(const std::vector<Rewrite>& rewrites, bool torn_tail_only) {
  if (rewrites.empty()) return "";
  platform::FolderRoom room;
  // Only the first rewrite's folder is asked about, and its free room is weighed against the sum
  // of all rewrites.
  if (!platform::RoomBeside(rewrites.front().path, &room).ok()) return "";
  return RoomRefusal(RoomNeeded(rewrites, room.hard_links), room.free,
                     FolderOf(rewrites.front().path), torn_tail_only);
}

spool::ReadAt WithProgress(const spool::ReadAt& read, const std::string& path,
                                int64_t total, const RepairOptions& options) {
  if (!options.progress) return read;
  using Clock = std::chrono::steady_clock;
  // The next due time sits behind a shared_ptr, so every copy of the returned reader keeps one
  // schedule; the first report can come only a second after wrapping.
  auto next = std::make_shared<Clock::time_point>(Clock::now() + std::chrono::seconds(1));
  return [read, path, total, progress = options.progress, next](int64_t at, char* out, size_t n,
                                                                size_t* got) {
    const platform::Status s = read(at, out, n, got);
    // The report is made after the read and gives the end it reached: 100 bytes read at 500 tell
    // 600.
    if (const Clock::time_point now = Clock::now(); now >= *next) {
      *next = now + std::chrono::seconds(1);
      progress(path, at + static_cast<int64_t>(*got), total);
    }
    return s;
  };
}

std::string BytesHeld(int64_t bytes) {
  std::string text = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  // Megabytes are rounded down and shown only from 1 MB up, so 3<<20 gives "3145728 bytes (3 MB)".
  if (bytes >= kMegabyte) text += " (" + std::to_string(bytes / kMegabyte) + " MB)";
  return text;
}

}  // namespace tovak::dump
