// The keep, build and swap of one repaired file.
#include "dump/file_replace.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dump/checks.h"
#include "dump/repair.h"
#include "platform/clock.h"
#include "platform/file_swap.h"

namespace tovak::dump {
namespace {

// The one stamp every backup of a run takes, and its one "-N": a base's two backups, and those
// of every file of the run, share them, so that what was kept together is found together.
struct RunStamp {
  std::string stamp;  // "20261214-021900", from the clock when the first backup is named
  int n = 1;          // 1 for no "-N"
};

RunStamp& TheRunStamp() {
  static RunStamp run;
  return run;
}

std::string BackupNameWith(const std::string& path, const RunStamp& run) {
  return path + "." + run.stamp + (run.n > 1 ? "-" + std::to_string(run.n) : "") + ".bak";
}

// "<path>.<stamp>.bak", or "<path>.<stamp>-N.bak" where the name is taken in any letter case.
std::string BackupName(const std::string& path) {
  ReserveBackupStamp({path});
  return BackupNameWith(path, TheRunStamp());
}

// The repair's new files and the names it gives them; what it made is removed only by its own
// identity (device and inode), never by name alone.
struct Made {
  std::string backup;
  platform::FileStamp backup_id;
  bool backup_kept = false;
  std::string copy;  // the name the mended copy has or will have
  platform::FileStamp copy_id;
  bool copy_named = false;

  // Takes back what the run made: the backup and a named copy, each only while its name still
  // holds it.
  void TakeBack() {
    if (copy_named) platform::RemoveIfSame(copy, copy_id);
    if (backup_kept) platform::RemoveIfSame(backup, backup_id);
  }
};

// Writes the mended copy into a new private file, gives it the original's owner and mode through
// its handle, only then gives it its name, and flushes it and its folder entry: a power cut after
// the swap must find it whole under either name.
bool Build(const std::string& path, const platform::FileStamp& judged, const MendedWriter& write,
           Made* made, RepairFailure* failure) {
  platform::File out;
  bool named = false;
  if (platform::Status s = platform::CreateNewFile(made->copy, &out, &named, &made->copy_id);
      !s.ok()) {
    *failure = {"the repaired copy " + made->copy + " cannot be made", s.Of("create", made->copy)};
    return false;
  }
  made->copy_named = named;
  if (!write(&out, failure)) return false;
  if (platform::Status s = platform::TakeOwnerAndMode(path, judged, out); !s.ok()) {
    *failure = {"the repaired copy cannot take the original's owner and mode",
                s.Of("give the original's owner and mode to", made->copy)};
    return false;
  }
  // Named whole; flushed before the swap, as a copy made under its name from the start is.
  if (!named) {
    if (platform::Status s = platform::NameNewFile(out, made->copy); !s.ok()) {
      *failure = {"the repaired copy cannot be named " + made->copy, s.Of("name", made->copy)};
      return false;
    }
    made->copy_named = true;
  }
  if (platform::Status s = out.Flush(); !s.ok()) {
    *failure = {"the repaired copy cannot be flushed", s.Of("flush", made->copy)};
    return false;
  }
  out.Close();
  if (platform::Status s = platform::SyncFolderOf(made->copy); !s.ok()) {
    *failure = {"the repaired copy cannot be flushed",
                s.Of("flush the folder entry of", made->copy)};
    return false;
  }
  return true;
}

}  // namespace

void ReserveBackupStamp(const std::vector<std::string>& paths) {
  RunStamp& run = TheRunStamp();
  if (run.stamp.empty()) {
    const platform::LocalTime t = platform::LocalClock();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    run.stamp = stamp;
  }
  // A later file whose name is taken moves the run on to the next "-N", which its later files
  // keep: one run in one second never needs more than one.
  const auto taken = [&] {
    for (const std::string& path : paths) {
      if (platform::NameTaken(BackupNameWith(path, run))) return true;
    }
    return false;
  };
  while (taken()) ++run.n;
}

std::string MendedName(const std::string& path) {
  // A copy a killed repair left under the first name is never reused or removed: the next free
  // name is taken.
  std::string name = path + ".repair-new";
  for (int n = 2; platform::NameTaken(name); ++n) {
    name = path + ".repair-new-" + std::to_string(n);
  }
  return name;
}

int ReplaceWithMended(const std::string& path, const platform::FileStamp& judged,
                      const MendedWriter& write, Replaced* replaced, RepairFailure* failure) {
  Made made;
  made.backup = BackupName(path);
  bool linked = false;
  if (platform::Status s = platform::KeepBackup(path, made.backup, &linked, &made.backup_id);
      !s.ok()) {
    // KeepBackup leaves nothing of its own behind.
    *failure = {"the original could not be kept as " + made.backup,
                s.Of("keep the original as", made.backup)};
    return kStatusUnreadable;
  }
  made.backup_kept = true;
  made.copy = MendedName(path);
  if (!Build(path, judged, write, &made, failure)) {
    made.TakeBack();
    return kStatusUnreadable;
  }
  const platform::SwapResult swap = platform::SwapIn(path, made.copy, judged, made.copy_id);
  if (swap.outcome != platform::SwapOutcome::kSwapped) {
    made.TakeBack();
    // The swap's outcome is the reason, its cause told beside it: a refusal in words.
    *failure = {std::string(platform::SwapWhyNot(swap.outcome)) +
                    (swap.status.ok() ? "" : " (" + swap.status.ToString() + ")") +
                    "; nothing was changed",
                {}};
    return swap.outcome == platform::SwapOutcome::kWriting ? kStatusBusy : kStatusUnreadable;
  }
  replaced->backup = made.backup;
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
