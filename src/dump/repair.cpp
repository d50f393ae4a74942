// The repair of one file: judge it, keep the original, build the mended file beside it, and swap
// it in only while the original is still the file judged. Until the swap nothing at the path has
// changed, so every refusal leaves the board as it was.
#include "dump/repair.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "bbsdata/board_files.h"
#include "bbsdata/databases.h"
#include "bbsdata/message_base_files.h"
#include "bbsdata/sys_paths.h"
#include "bbsdata/users.h"
#include "common/strings.h"
#include "dump/base_repair.h"
#include "dump/checks.h"
#include "dump/file_replace.h"
#include "dump/message_reader.h"
#include "dump/repair_checks.h"
#include "dump/run_identity.h"
#include "dump/spool_repair.h"
#include "platform/clock.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"
#include "platform/run_lock.h"
#include "spool/spool_survey.h"

namespace tovak::dump {
namespace {

// The board's directory table of the current folder, only read: no repair from its backup, no
// change of folder. Nullopt where there is none whole.
std::optional<SysPathsRecord> ReadBoardTables(std::string* why_not) {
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
    // A drive letter the wine prefix does not map, and why (a root run's prefix is the owner's).
    *why_not = platform::WhyPathUnreachable(DatabaseFile(paths));
    return std::nullopt;
  }
  return paths;
}

// A board copied whole keeps a directory table naming the original's main directory: the repair
// then reads the original's bases and spools and takes its run lock. Said as the post says it.
// The folders are compared as the system knows them, not by their text.
void WarnIfCopiedBoard(const SysPathsRecord& paths, const LineSink& warn) {
  if (!warn) return;
  const std::string here = platform::CurrentFolder();
  const std::string main_dir = Trim(paths.Text(sys_paths::kMainDir));
  platform::FolderId here_id;
  platform::FolderId main_id;
  if (here.empty() || main_dir.empty() || !platform::LookAtFolder(here, &here_id).ok() ||
      !platform::LookAtFolder(main_dir, &main_id).ok() || here_id.SameFolder(main_id)) {
    return;
  }
  warn(std::string(board_files::kSysPaths) + " in " + here + " names the main directory " +
       main_dir + ": the repair reads the board there (its bases, its spools and its run lock)");
}

// The file `path` leads to, said when it is a link, with the names that keep the old bytes where
// the file has more than one. `*link` tells whether it was one.
std::string LinkTargetSaid(const std::string& path, const LineSink& say, bool* link) {
  std::string target = platform::LinkTarget(path, link);
  if (*link) {
    say(path + " is a link: the repair works on its target " + target + " and keeps the link");
  }
  if (const uint32_t names = platform::HardLinkCount(target); names > 1) {
    say(target + " has " + std::to_string(names) +
        " names (hard links): a repair mends this name only, the others keep the old bytes");
  }
  return target;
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
                  RepairFailure* failure)
      : path_(path), options_(options), say_(say), failure_(failure) {}

  int Run(const SysPathsRecord* board) {
    const std::unique_ptr<spool::Bases> tables = board ? spool::BoardBases(*board) : nullptr;
    // A writer at work now would make any judgement stale.
    {
      platform::File probe;
      if (probe.OpenDenyingWriters(path_) == platform::WriterState::kWriting) {
        return Refuse(kStatusBusy, {"another program holds it open for writing: try again", {}});
      }
    }
    platform::File file;
    if (platform::Status s = file.Open(path_, platform::OpenMode::kRead); !s.ok()) {
      return Refuse(kStatusUnreadable, {"cannot be opened", s.Of("open", path_)});
    }
    const auto judged = file.StampAtOpen();
    // The query the open made tells no cause of its own.
    if (!judged) return Refuse(kStatusUnreadable, {"cannot be measured", {}});
    const spool::ReadAt read =
        WithProgress(ReaderOf(file, path_), path_, judged->size, options_);

    const spool::Walk walk = spool::WalkSpool(judged->size, read);
    if (walk.tail == spool::Tail::kUnreadable) {
      return Refuse(kStatusUnreadable, {"cannot be read", walk.failed});
    }
    if (walk.whole_end == judged->size) {
      say_(path_ + ": " + Count(walk.entries, "whole entry", "whole entries") +
           ", nothing to repair");
      return kStatusWhole;
    }

    SpoolRepairReport report;
    RepairFailure failure;
    // What the mended spool will hold, measured by a pass that writes nothing, against the room:
    // a dry run tells the same refusal.
    if (!RepairSpool(path_, judged->size, read, tables.get(), nullptr, &report, &failure)) {
      return Refuse(kStatusUnreadable, std::move(failure));
    }
    const bool torn_end_only = report.salvaged == 0 && report.dropped_runs + report.restored == 1;
    if (std::string room = CheckRoom({{path_, report.size, judged->size}}, torn_end_only);
        !room.empty()) {
      return Refuse(kStatusUnreadable, {std::move(room), {}});
    }
    if (options_.dry_run) {
      for (const std::string& line : report.lines) say_(line);
      say_(path_ + ": would be repaired: " + Summary(report) + " (dry run: nothing written)");
      return report.lost ? kStatusDamaged : kStatusWhole;
    }

    Replaced replaced;
    const int swapped = ReplaceWithMended(
        path_, *judged,
        [&](platform::File* out, RepairFailure* failed) {
          return Write(out, judged->size, read, tables.get(), &report, failed);
        },
        &replaced, &failure);
    if (swapped != kStatusWhole) return Refuse(swapped, std::move(failure));
    for (const std::string& line : report.lines) say_(line);
    SayAfterSwap(path_, replaced, say_);
    say_(path_ + ": the backup " + replaced.backup + " holds " + BytesHeld(judged->size) +
         "; remove it once the repaired file reads right");
    say_(path_ + ": repaired: " + Summary(report) + "; the original is kept as " + replaced.backup);
    return report.lost || replaced.late_writer ? kStatusDamaged : kStatusWhole;
  }

 private:
  int Refuse(int status, RepairFailure why) {
    why.why = path_ + ": cannot repair: " + why.why;
    *failure_ = std::move(why);
    return status;
  }

  // Writes the mended spool into `out`.
  bool Write(platform::File* out, int64_t size, const spool::ReadAt& read,
             spool::Bases* tables, SpoolRepairReport* report,
             RepairFailure* failure) const {
    int64_t at = 0;
    const std::string made = MendedName(path_);
    const SpoolSink sink = [&](std::string_view bytes) {
      const platform::Status s = out->WriteAt(at, bytes.data(), bytes.size());
      at += static_cast<int64_t>(bytes.size());
      return s.ok() ? s : s.Of("write", made);
    };
    return RepairSpool(path_, size, read, tables, sink, report, failure);
  }

  const std::string& path_;
  const RepairOptions& options_;
  const LineSink& say_;
  RepairFailure* failure_;
};

}  // namespace

int RepairFile(const std::string& path, const RepairOptions& options, const LineSink& say,
               RepairFailure* failure) {
  const bool base = KindOfName(path) == FileKind::kBase;
  if (options.identity != nullptr) {
    if (std::string why = RootRepairRefusal(path, *options.identity); !why.empty()) {
      *failure = {std::move(why), {}};
      return kStatusUnreadable;
    }
  }
  if (std::string why = RefusalBeforeRepair(path, base); !why.empty()) {
    *failure = {path + ": cannot repair: " + why, {}};
    return kStatusUnreadable;
  }
  // A link the sysop put in a file's place stays: its target is mended, found by the name the
  // board opens (a base's .DAT and .BIN each at its own target).
  bool file_link = false;
  bool bin_link = false;
  const std::string file = LinkTargetSaid(path, say, &file_link);
  const std::string bin = base ? LinkTargetSaid(BaseTextFileOf(path), say, &bin_link) : "";
  // The copy and the backup are made beside a link's target: a folder the run may not write in
  // is refused before anything is made.
  for (const auto& [is_link, target] : {std::pair{file_link, file}, std::pair{bin_link, bin}}) {
    if (is_link && !options.dry_run && !platform::MayMakeFilesBeside(target)) {
      *failure = {path + ": cannot repair: the link leads to " + target +
                      ", in a folder this run may not write in",
                  {}};
      return kStatusUnreadable;
    }
  }
  // One stamp for every backup of the run, a base's two sharing it.
  if (!options.dry_run) {
    ReserveBackupStamp(base ? std::vector<std::string>{file, bin} : std::vector<std::string>{file});
  }
  std::string why_no_board;
  const std::optional<SysPathsRecord> board = ReadBoardTables(&why_no_board);
  // A run that stays root keeps to root's folders, as the post does.
  if (board && options.identity != nullptr &&
      options.identity->identity.kind == platform::RunIdentity::Kind::kRoot) {
    if (std::string why = FolderRootMayNotUse(*board); !why.empty()) {
      *failure = {path + ": cannot repair: " + why, {}};
      return kStatusUnreadable;
    }
  }
  if (board) WarnIfCopiedBoard(*board, options.warn);
  platform::RunLock lock;
  if (!board) {
    say(path + ": no " + board_files::kSysPaths +
        " (with a readable DATABASE.CFG) in this folder: " +
        (base ? "lost texts are not looked up in the spools"
              : "torn entries are not looked up in their bases") +
        ", and posts are not kept waiting (run the repair in the board's main folder for both)" +
        (why_no_board.empty() ? "" : "; " + why_no_board));
  } else if (!options.dry_run) {
    const std::string lock_path = UserFile(*board);
    const auto waiting = [&] {
      if (options.notice) {
        options.notice("waiting for a post to finish: it holds the run lock on " + lock_path +
                       " (up to " + std::to_string(options.lock_wait_ms / 1000) + " seconds)");
      }
    };
    if (!lock.Acquire(lock_path, options.lock_wait_ms, waiting)) {
      if (lock.failure() == platform::RunLock::Failure::kTimedOut) {
        *failure = {path + ": cannot repair: a post held the run lock on " + lock_path +
                        " throughout " + std::to_string(options.lock_wait_ms / 1000) +
                        " seconds: try again",
                    {}};
        return kStatusBusy;
      }
      say(path + ": the run lock on " + lock_path + " could not be taken (" +
          lock.status().ToString() + "): posts are not kept waiting");
    }
  }
  const SysPathsRecord* tables = board ? &*board : nullptr;
  if (base) return RepairBase(file, tables, options, say, failure, bin);
  return SpoolFileRepair(file, options, say, failure).Run(tables);
}

}  // namespace tovak::dump
