// The repair's checks before it writes anything: what it must not touch (a backup, a file the
// run may not write) and whether the folder has room for what it will write. Each answers the
// refusal's words, so that a refused repair has changed nothing.
#ifndef TOVAK_DUMP_REPAIR_CHECKS_H_
#define TOVAK_DUMP_REPAIR_CHECKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dump/repair.h"
#include "spool/spool_format.h"

namespace tovak::dump {

// Why the repair leaves `path` (a spool file, or a base named by its .DAT) alone before reading
// it: it is named as a repair's backup, or the run's identity may not write it (for a base, its
// .DAT or its .BIN), as a post refuses to post into it. Empty when neither.
std::string RefusalBeforeRepair(const std::string& path, bool base);

// Why `files` cannot be written by the run (read-only to it): the first such, in words, or empty.
std::string NotWritableWhy(const std::vector<std::string>& files);

// One file the repair puts in place of an original.
struct Rewrite {
  std::string path;
  int64_t mended = 0;    // the mended copy's length
  int64_t original = 0;  // the original's, which a backup copy takes where no hard link is made
};

// The bytes the repair writes for `rewrites`: every mended copy, and a backup copy of every
// original where the file system makes no hard links.
int64_t RoomNeeded(const std::vector<Rewrite>& rewrites, bool hard_links);

// The refusal for `needed` bytes against `free` in `folder`, empty when they fit:
// "needs N MB in FOLDER, M MB free; nothing was changed". `torn_tail_only` adds that the next
// post mends the damage too.
std::string RoomRefusal(int64_t needed, int64_t free, const std::string& folder,
                        bool torn_tail_only);

// Asks the disk for the room in the folder of `rewrites` and answers RoomRefusal's words, empty
// when there is room or the question cannot be asked (the writes then say what failed).
std::string CheckRoom(const std::vector<Rewrite>& rewrites, bool torn_tail_only);

// `read` telling RepairOptions::progress how far it has read `path` of `total` bytes, at most
// about once a second; `read` itself where no progress is asked for.
spool::ReadAt WithProgress(const spool::ReadAt& read, const std::string& path,
                                int64_t total, const RepairOptions& options);

// "N bytes (M MB)" for what the backups hold, for the report.
std::string BytesHeld(int64_t bytes);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_REPAIR_CHECKS_H_
