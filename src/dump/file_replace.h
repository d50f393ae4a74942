// Putting a mended board file in place for tovak-dump --repair: the original kept under a dated
// backup name, the mended copy written and flushed beside it, and the two swapped in one step only
// while the original is still the file judged. Every refusal leaves the path as it was and takes
// back this run's backup and copy.
#ifndef TOVAK_DUMP_FILE_REPLACE_H_
#define TOVAK_DUMP_FILE_REPLACE_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"

namespace tovak::dump {

// Writes the mended bytes into `out` (an empty file); false with `*why` on a failure.
using MendedWriter = std::function<bool(platform::File* out, std::string* why)>;

struct Replaced {
  std::string backup;        // where the original is kept
  std::string after_swap;    // a clean-up that failed after the swap, for a line; empty if none
  bool late_writer = false;  // a program wrote the original in the instant of the swap
};

// Replaces `path` (still the file `judged`) with what `write` makes. Returns kStatusWhole when
// swapped, else kStatusUnreadable or kStatusBusy with `*why`.
// Tells on `say` what a swap left to know: a failed clean-up, a late writer.
void SayAfterSwap(const std::string& path, const Replaced& replaced,
                  const std::function<void(const std::string&)>& say);

// Reads through `file` for the walks of the repair.
std::function<bool(int64_t, char*, size_t, size_t*)> ReaderOf(const platform::File& file);

int ReplaceWithMended(const std::string& path, const platform::FileStamp& judged,
                      const MendedWriter& write, Replaced* replaced, std::string* why);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_FILE_REPLACE_H_
