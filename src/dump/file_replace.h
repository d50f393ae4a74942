// Putting a mended board file in place for tovak-dump --repair: the original kept under a dated
// backup name, the mended copy written and flushed beside it, and the two swapped in one step only
// while the original is still the file judged. Every refusal leaves the path as it was and takes
// back this run's backup and copy.
#ifndef TOVAK_DUMP_FILE_REPLACE_H_
#define TOVAK_DUMP_FILE_REPLACE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dump/repair_failure.h"
#include "spool/spool_format.h"
#include "platform/file_system.h"

namespace tovak::dump {

// Writes the mended bytes into `out` (an empty file); false with `*failure` on a failure.
using MendedWriter = std::function<bool(platform::File* out, RepairFailure* failure)>;

struct Replaced {
  std::string backup;        // where the original is kept
  std::string after_swap;    // a clean-up that failed after the swap, for a line; empty if none
  bool late_writer = false;  // a program wrote the original in the instant of the swap
};

// Tells on `say` what a swap left to know: a failed clean-up, a late writer.
void SayAfterSwap(const std::string& path, const Replaced& replaced,
                  const std::function<void(const std::string&)>& say);

// Reads through `file`, opened at `path`, for the walks of the repair: a failed read is said of
// that file.
spool::ReadAt ReaderOf(const platform::File& file, const std::string& path);

// The name beside `path` the mended copy is given before the swap: "<path>.repair-new", or with
// "-2", "-3", ... where that name is taken in any letter case.
std::string MendedName(const std::string& path);

// Fixes the run's one backup stamp (the clock's second, at the first call) and its one "-N" so
// that "<path>.<stamp>[-N].bak" is free for each of `paths`: a repair calls it with every file it
// may back up (a base's .DAT and .BIN together) before the first backup.
void ReserveBackupStamp(const std::vector<std::string>& paths);

// Replaces `path` (still the file `judged`) with what `write` makes. Returns kStatusWhole when
// swapped, else kStatusUnreadable or kStatusBusy with `*failure`.
int ReplaceWithMended(const std::string& path, const platform::FileStamp& judged,
                      const MendedWriter& write, Replaced* replaced, RepairFailure* failure);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_FILE_REPLACE_H_
