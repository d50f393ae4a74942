// The repair of one file: judge it, keep the original, build the mended file beside it, and swap
// it in only while the original is still the file judged. Until the swap nothing at the path has
// changed, so every refusal leaves the board as it was.
#include "dump/repair.h"

#include <cstdio>
#include <optional>

#include "bbsdata/board_files.h"
#include "bbsdata/databases.h"
#include "bbsdata/message_base_files.h"
#include "bbsdata/sys_paths.h"
#include "bbsdata/users.h"
#include "dump/checks.h"
#include "dump/message_reader.h"
#include "dump/spool_repair.h"
#include "platform/clock.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"
#include "platform/run_lock.h"

namespace tovak::dump {
namespace {

// The board's directory table of the current folder, only read: no repair from its backup, no
// change of folder. Nullopt where there is none whole.
std::optional<SysPathsRecord> ReadBoardTables() {
  platform::File file;
  SysPathsRecord paths;
  size_t got = 0;
  if (!file.Open(board_files::kSysPaths, platform::OpenMode::kRead) ||
      !file.ReadAt(0, paths.bytes.data(), paths.bytes.size(), &got) || got != paths.bytes.size()) {
    return std::nullopt;
  }
  // The database table is read through the accessors, which log a failure: looked at first, so
  // that a board without one is taken as no board, and the lookup writes nothing.
  if (platform::File table; !table.Open(DatabaseFile(paths), platform::OpenMode::kRead)) {
    return std::nullopt;
  }
  return paths;
}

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

spool_view::ReadAt ReaderOf(const platform::File& file) {
  return [&file](int64_t at, char* out, size_t n, size_t* got) {
    return file.ReadAt(at, out, n, got).ok();
  };
}

std::string Summary(const SpoolRepairReport& r) {
  return Count(r.kept, "whole entry", "whole entries") + " kept, " +
         Count(r.salvaged, "entry", "entries") + " salvaged after damage, " +
         Count(r.restored, "message", "messages") + " restored from " +
         (r.restored == 1 ? "its base" : "their bases") + ", " +
         Count(r.dropped_bytes, "byte", "bytes") + " dropped in " +
         Count(r.dropped_runs, "run", "runs");
}

class SpoolFileRepair {
 public:
  SpoolFileRepair(const std::string& path, const RepairOptions& options, const LineSink& say,
                  std::string* error)
      : path_(path), options_(options), say_(say), error_(error) {}

  int Run() {
    const std::optional<SysPathsRecord> board = ReadBoardTables();
    platform::RunLock lock;
    if (!board) {
      say_(path_ + ": no " + board_files::kSysPaths +
           " (with a readable DATABASE.CFG) in this folder: torn entries are not looked up in "
           "their bases, and posts are not kept waiting (run the repair in the board's main "
           "folder for both)");
    } else if (!options_.dry_run) {
      const std::string lock_path = UserFile(*board);
      if (!lock.Acquire(lock_path, options_.lock_wait_ms)) {
        if (lock.failure() == platform::RunLock::Failure::kTimedOut) {
          return Refuse(kStatusBusy, "a post held the run lock on " + lock_path + " throughout " +
                                         std::to_string(options_.lock_wait_ms / 1000) +
                                         " seconds: try again");
        }
        say_(path_ + ": the run lock on " + lock_path + " could not be taken (" +
             lock.status().ToString() + "): posts are not kept waiting");
      }
    }

    // A writer at work now would make any judgement stale.
    {
      platform::File probe;
      if (probe.OpenDenyingWriters(path_) == platform::WriterState::kWriting) {
        return Refuse(kStatusBusy, "another program holds it open for writing: try again");
      }
    }
    platform::File file;
    if (platform::Status s = file.Open(path_, platform::OpenMode::kRead); !s.ok()) {
      return Refuse(kStatusUnreadable, "cannot be opened: " + s.ToString());
    }
    const auto judged = file.StampAtOpen();
    if (!judged) return Refuse(kStatusUnreadable, "cannot be measured");
    const spool_view::ReadAt read = ReaderOf(file);

    const spool_view::Stop walk = spool_view::WalkWholeEntries(judged->size, read, 0);
    if (walk.unreadable) return Refuse(kStatusUnreadable, "cannot be read");
    if (walk.whole_end == judged->size) {
      say_(path_ + ": " + Count(walk.entries, "whole entry", "whole entries") +
           ", nothing to repair");
      return kStatusWhole;
    }

    const SysPathsRecord* tables = board ? &*board : nullptr;
    SpoolRepairReport report;
    std::string why;
    if (options_.dry_run) {
      if (!RepairSpool(path_, judged->size, read, tables, nullptr, &report, &why)) {
        return Refuse(kStatusUnreadable, why);
      }
      for (const std::string& line : report.lines) say_(line);
      say_(path_ + ": would be repaired: " + Summary(report) + " (dry run: nothing written)");
      return report.lost ? kStatusDamaged : kStatusWhole;
    }

    const std::string backup = BackupName(path_);
    bool linked = false;
    if (platform::Status s = platform::KeepBackup(path_, backup, &linked); !s.ok()) {
      // A link made before a later step failed is this run's own: nothing is left behind.
      if (platform::StampOf(backup)) platform::RemoveFile(backup);
      return Refuse(kStatusUnreadable,
                    "the original could not be kept as " + backup + ": " + s.ToString());
    }
    const std::string made = path_ + ".repair-new";
    const int built = Build(made, judged->size, read, tables, &report);
    if (built != kStatusWhole) {
      platform::RemoveFile(made);
      platform::RemoveFile(backup);
      return built;
    }
    const platform::SwapResult swap = platform::SwapIn(path_, made, *judged);
    if (swap.outcome != platform::SwapOutcome::kSwapped) {
      platform::RemoveFile(made);
      platform::RemoveFile(backup);
      const std::string because = std::string(platform::SwapWhyNot(swap.outcome)) +
                                  (swap.status.ok() ? "" : " (" + swap.status.ToString() + ")") +
                                  "; nothing was changed";
      return Refuse(
          swap.outcome == platform::SwapOutcome::kWriting ? kStatusBusy : kStatusUnreadable,
          because);
    }
    for (const std::string& line : report.lines) say_(line);
    if (!swap.status.ok()) {
      say_(path_ + ": the repaired file is in place, but the clean-up after the swap failed: " +
           swap.status.ToString());
    }
    if (swap.late_writer) {
      say_(path_ +
           ": another program wrote to the original in the instant of the swap; what it "
           "wrote is only in " +
           backup + ": compare the two with tovak-dump");
    }
    say_(path_ + ": repaired: " + Summary(report) + "; the original is kept as " + backup);
    return report.lost || swap.late_writer ? kStatusDamaged : kStatusWhole;
  }

 private:
  int Refuse(int status, const std::string& why) {
    *error_ = path_ + ": cannot repair: " + why;
    return status;
  }

  // Writes the mended spool to `made` and flushes it, with the original's owner and mode.
  int Build(const std::string& made, int64_t size, const spool_view::ReadAt& read,
            const SysPathsRecord* tables, SpoolRepairReport* report) {
    platform::RemoveFile(made);  // a copy a killed repair left; only a repair makes this name
    platform::File out;
    if (platform::Status s = out.Open(made, platform::OpenMode::kReadWrite); !s.ok()) {
      return Refuse(kStatusUnreadable,
                    "the repaired copy " + made + " cannot be made: " + s.ToString());
    }
    int64_t at = 0;
    platform::Status write_status;
    const SpoolSink sink = [&](std::string_view bytes) {
      write_status = out.WriteAt(at, bytes.data(), bytes.size());
      at += static_cast<int64_t>(bytes.size());
      return write_status.ok();
    };
    std::string why;
    if (!RepairSpool(path_, size, read, tables, sink, report, &why)) {
      return Refuse(kStatusUnreadable,
                    why + (write_status.ok() ? "" : " (" + write_status.ToString() + ")"));
    }
    if (platform::Status s = out.Flush(); !s.ok()) {
      return Refuse(kStatusUnreadable, "the repaired copy cannot be flushed: " + s.ToString());
    }
    out.Close();
    if (platform::Status s = platform::TakeOwnerAndMode(path_, made); !s.ok()) {
      return Refuse(kStatusUnreadable,
                    "the repaired copy cannot take the original's owner and mode: " + s.ToString());
    }
    // Its folder entry too, before the swap makes it the spool: a power cut after the swap must
    // find the mended file whole under either name.
    if (platform::Status s = platform::SyncFolderOf(made); !s.ok()) {
      return Refuse(kStatusUnreadable, "the repaired copy cannot be flushed: " + s.ToString());
    }
    return kStatusWhole;
  }

  const std::string& path_;
  const RepairOptions& options_;
  const LineSink& say_;
  std::string* error_;
};

}  // namespace

int RepairFile(const std::string& path, const RepairOptions& options, const LineSink& say,
               std::string* error) {
  if (KindOfName(path) == FileKind::kBase) {
    *error = path +
             ": cannot repair: a message base is not repaired by this version; "
             "tovak-dump --check names what to mend by hand";
    return kStatusUnreadable;
  }
  return SpoolFileRepair(path, options, say, error).Run();
}

}  // namespace tovak::dump
