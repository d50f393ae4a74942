// The keep, build and swap of one repaired file.
#include "dump/file_replace.h"

#include <cstdio>

#include "dump/checks.h"
#include "dump/repair.h"
#include "platform/clock.h"
#include "platform/file_swap.h"

namespace tovak::dump {
namespace {

// "<path>.20261214-021900.bak", or with "-2", "-3", ... where a backup of that second exists.
std::string BackupName(const std::string& path) {
  const platform::LocalTime t = platform::LocalClock();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string name = path + "." + stamp + ".bak";
  for (int n = 2; platform::StampOf(name) || platform::FileAttributes(name); ++n) {
    name = path + "." + stamp + "-" + std::to_string(n) + ".bak";
  }
  return name;
}

// Writes the mended copy `made` and flushes it and its folder entry, with the original's owner
// and mode: a power cut after the swap must find it whole under either name.
bool Build(const std::string& path, const std::string& made, const MendedWriter& write,
           RepairFailure* failure) {
  platform::RemoveFile(made);  // a copy a killed repair left; only a repair makes this name
  platform::File out;
  if (platform::Status s = out.Open(made, platform::OpenMode::kReadWrite); !s.ok()) {
    *failure = {"the repaired copy " + made + " cannot be made", s.Of("create", made)};
    return false;
  }
  if (!write(&out, failure)) return false;
  if (platform::Status s = out.Flush(); !s.ok()) {
    *failure = {"the repaired copy cannot be flushed", s.Of("flush", made)};
    return false;
  }
  out.Close();
  if (platform::Status s = platform::TakeOwnerAndMode(path, made); !s.ok()) {
    *failure = {"the repaired copy cannot take the original's owner and mode",
                s.Of("give the original's owner and mode to", made)};
    return false;
  }
  if (platform::Status s = platform::SyncFolderOf(made); !s.ok()) {
    *failure = {"the repaired copy cannot be flushed", s.Of("flush the folder entry of", made)};
    return false;
  }
  return true;
}

}  // namespace

std::string MendedName(const std::string& path) { return path + ".repair-new"; }

int ReplaceWithMended(const std::string& path, const platform::FileStamp& judged,
                      const MendedWriter& write, Replaced* replaced, RepairFailure* failure) {
  const std::string backup = BackupName(path);
  bool linked = false;
  if (platform::Status s = platform::KeepBackup(path, backup, &linked); !s.ok()) {
    // A link made before a later step failed is this run's own: nothing is left behind.
    if (platform::StampOf(backup)) platform::RemoveFile(backup);
    *failure = {"the original could not be kept as " + backup,
                s.Of("keep the original as", backup)};
    return kStatusUnreadable;
  }
  const std::string made = MendedName(path);
  if (!Build(path, made, write, failure)) {
    platform::RemoveFile(made);
    platform::RemoveFile(backup);
    return kStatusUnreadable;
  }
  const platform::SwapResult swap = platform::SwapIn(path, made, judged);
  if (swap.outcome != platform::SwapOutcome::kSwapped) {
    platform::RemoveFile(made);
    platform::RemoveFile(backup);
    // The swap's outcome is the reason, its cause told beside it: a refusal in words.
    *failure = {std::string(platform::SwapWhyNot(swap.outcome)) +
                    (swap.status.ok() ? "" : " (" + swap.status.ToString() + ")") +
                    "; nothing was changed",
                {}};
    return swap.outcome == platform::SwapOutcome::kWriting ? kStatusBusy : kStatusUnreadable;
  }
  replaced->backup = backup;
  replaced->after_swap = swap.status.ok() ? "" : swap.status.ToString();
  replaced->late_writer = swap.late_writer;
  return kStatusWhole;
}

void SayAfterSwap(const std::string& path, const Replaced& replaced,
                  const std::function<void(const std::string&)>& say) {
  if (!replaced.after_swap.empty()) {
    say(path + ": the repaired file is in place, but the clean-up after the swap failed: " +
        replaced.after_swap);
  }
  if (replaced.late_writer) {
    say(path +
        ": another program wrote to the original in the instant of the swap; what it wrote is "
        "only in " +
        replaced.backup + ": compare the two with tovak-dump");
  }
}

spool::ReadAt ReaderOf(const platform::File& file, const std::string& path) {
  return spool::ReaderOf(file, &path);
}
}  // namespace tovak::dump
