// The repair of a spool file on a board: the original kept byte for byte beside it, the mended
// file checked whole, a whole file left alone, a dry run that writes nothing, and no repair while
// another program writes the file.
#include "dump/repair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bbsdata/users.h"
#include "dump/checks.h"
#include "dump/repair_test_support.h"
#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"
#include "platform/run_lock.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

constexpr size_t kHeader = MessageHeaderRecord::kSize;
const std::vector<std::string> kTexts = {"first text\r\n", "second text\r\n",
                                         std::string(3000, 'm'), "fourth\r\n"};

class RepairTest : public ::testing::Test {
 protected:
  RepairTest() : board_(BuildBoard(dir_.path())) {
    const BaseBytes base = BaseOf(kTexts);
    WriteFileBytes(board_.MessageBaseFile("GENERAL.DAT"), base.dat);
    WriteFileBytes(board_.MessageBaseFile("GENERAL.BIN"), base.bin);
    for (size_t i = 0; i < kTexts.size(); ++i) {
      entries_.push_back(base.dat.substr(i * kHeader, kHeader) + kTexts[i]);
    }
  }

  std::string Spool() const { return board_.DataFile("SPOOL.NET"); }

  // An old tear: message 1 torn after 5 bytes of its text, messages 2 and 3 after it.
  std::string OldTear() const {
    return entries_[0] + entries_[1].substr(0, kHeader + 5) + entries_[2] + entries_[3];
  }
  std::string AllEntries() const { return entries_[0] + entries_[1] + entries_[2] + entries_[3]; }

  std::vector<std::string> Backups() const { return BackupsOf(Spool()); }

  int Repair(bool dry_run, std::vector<std::string>* lines, std::string* error) const {
    return RepairForTest(Spool(), dry_run, lines, error);
  }

  int64_t Problems() const { return CheckCountsOf(Spool()).problems; }

  ScopedTempDir dir_;
  BuiltBoard board_;
  std::vector<std::string> entries_;
};

TEST_F(RepairTest, MendsTheSpoolAndKeepsTheOriginalBeside) {
  ScopedCurrentDir in(board_.main_dir);
  WriteFileBytes(Spool(), OldTear());
  ASSERT_GT(Problems(), 0);
  std::vector<std::string> lines;
  std::string error;
  EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole) << error;
  EXPECT_EQ(ReadFileBytes(Spool()), AllEntries());
  EXPECT_EQ(Problems(), 0);
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(ReadFileBytes(Backups()[0]), OldTear());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("repaired: 1 whole entry kept, 2 entries salvaged after damage, 1 "
                              "message restored from its base, 0 bytes dropped in 0 runs; the "
                              "original is kept as " +
                              Backups()[0]),
            std::string::npos)
      << lines.back();
  EXPECT_FALSE(platform::StampOf(Spool() + ".repair-new"));

  // Whole now: nothing is touched and no second backup is made.
  lines.clear();
  EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole);
  EXPECT_EQ(Backups().size(), 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("4 whole entries, nothing to repair"), std::string::npos) << lines[0];
}

// The mended copy is private while it is written: no name at all, or one only its owner may
// open; a copy a killed repair left, and names taken in another letter case, are never reused.
TEST_F(RepairTest, TheCopyIsNewAndPrivateWhileItIsWritten) {
  namespace fs = std::filesystem;
  ScopedCurrentDir in(board_.main_dir);
  {
    // Where the platform keeps no owner-only mode bits, there is nothing to look at.
    WriteFileBytes(dir_.File("probe"), "");
    fs::permissions(dir_.File("probe"), fs::perms::owner_read | fs::perms::owner_write);
    if ((fs::status(dir_.File("probe")).permissions() & fs::perms::group_read) != fs::perms::none) {
      GTEST_SKIP() << "no POSIX mode bits";
    }
  }
  WriteFileBytes(Spool(), OldTear());
  fs::permissions(Spool(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  // What a killed repair left, in two letter cases.
  WriteFileBytes(Spool() + ".repair-new", "left");
  WriteFileBytes(board_.DataFile("spool.net.REPAIR-NEW-2"), "left too");
  int writes = 0;
  std::vector<std::string> lines;
  std::string error;
  {
    platform::ScopedFaultHook hook([&](platform::FileOp op, const std::string& path) {
      if (op == platform::FileOp::kWrite && path.find(".repair-new") != std::string::npos) {
        ++writes;
        EXPECT_TRUE(!fs::exists(path) ||
                    (fs::status(path).permissions() &
                     (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none)
            << path;
        EXPECT_NE(ReadFileBytes(Spool() + ".repair-new"), "");
      }
      return false;
    });
    EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole) << error;
  }
  EXPECT_GT(writes, 0);
  EXPECT_EQ(ReadFileBytes(Spool()), AllEntries());
  // The mended file has the original's mode again, and what was left is left as it was.
  EXPECT_EQ(fs::status(Spool()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(ReadFileBytes(Spool() + ".repair-new"), "left");
  EXPECT_EQ(ReadFileBytes(board_.DataFile("spool.net.REPAIR-NEW-2")), "left too");
  EXPECT_FALSE(platform::StampOf(Spool() + ".repair-new-3"));
}

TEST_F(RepairTest, ADryRunSaysTheSameAndWritesNothing) {
  ScopedCurrentDir in(board_.main_dir);
  WriteFileBytes(Spool(), OldTear());
  const auto before = platform::StampOf(Spool());
  std::vector<std::string> lines;
  std::string error;
  EXPECT_EQ(Repair(true, &lines, &error), kStatusWhole) << error;
  EXPECT_EQ(platform::StampOf(Spool()), before);
  EXPECT_TRUE(Backups().empty());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("restored message 43 of GENERAL"), std::string::npos) << lines[0];
  EXPECT_NE(lines.back().find("(dry run: nothing written)"), std::string::npos);
}

TEST_F(RepairTest, WithoutTheBoardsTablesItSalvagesWhatNeedsNoOtherCopy) {
  // Run outside the main folder: no base is looked at, so the torn message cannot come back.
  WriteFileBytes(Spool(), OldTear());
  ScopedCurrentDir in(board_.data_dir);
  std::vector<std::string> lines;
  std::string error;
  EXPECT_EQ(Repair(false, &lines, &error), kStatusDamaged) << error;
  EXPECT_EQ(ReadFileBytes(Spool()), entries_[0] + entries_[2] + entries_[3]);
  EXPECT_EQ(Problems(), 0);
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(ReadFileBytes(Backups()[0]), OldTear());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("no SYSPATHS.CFG (with a readable DATABASE.CFG) in this folder"),
            std::string::npos)
      << lines[0];
}

TEST_F(RepairTest, RefusedWhileAnotherProgramWritesOrHoldsTheRunLock) {
  ScopedCurrentDir in(board_.main_dir);
  WriteFileBytes(Spool(), OldTear());
  std::vector<std::string> lines;
  std::string error;
  {
    platform::File writer;
    ASSERT_TRUE(writer.Open(Spool(), platform::OpenMode::kAppend));
    EXPECT_EQ(Repair(false, &lines, &error), kStatusBusy);
    EXPECT_NE(error.find("another program holds it open for writing"), std::string::npos) << error;
  }
  {
    platform::RunLock post;
    ASSERT_TRUE(post.Acquire(UserFile(board_.sys_paths), 1000));
    EXPECT_EQ(Repair(false, &lines, &error), kStatusBusy) << error;
  }
  EXPECT_EQ(ReadFileBytes(Spool()), OldTear());
  EXPECT_TRUE(Backups().empty());
}

// A failure at any file operation of the repair leaves at the path either the original or the
// whole mended file: a refusal leaves the original and nothing beside it, a swap leaves the
// original's bytes in the backup.
TEST_F(RepairTest, AFailureAtAnyStepLeavesTheOriginalOrTheMendedFile) {
  ScopedCurrentDir in(board_.main_dir);
  int failures_seen = 0;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("failing file operation " + std::to_string(k));
    for (const std::string& backup : Backups()) std::filesystem::remove(backup);
    WriteFileBytes(Spool(), OldTear());
    int count = 0;
    std::vector<std::string> lines;
    std::string error;
    int status = 0;
    {
      platform::ScopedFaultHook hook(
          [&](platform::FileOp, const std::string&) { return ++count == k; });
      status = Repair(false, &lines, &error);
    }
    // Mended from the bases; where a failure kept a base or the tables from being read, mended
    // without them, the dropped bytes named and kept in the backup.
    const std::string now = ReadFileBytes(Spool());
    EXPECT_TRUE(now == OldTear() || now == AllEntries() ||
                (status == kStatusDamaged && now.starts_with(entries_[0]) && Problems() == 0))
        << status << " " << error;
    EXPECT_FALSE(platform::StampOf(Spool() + ".repair-new"));
    if (now == OldTear()) {
      EXPECT_NE(status, kStatusWhole);
      EXPECT_TRUE(Backups().empty()) << status << " " << error;
    } else {
      ASSERT_EQ(Backups().size(), 1u);
      EXPECT_EQ(ReadFileBytes(Backups()[0]), OldTear());
    }
    if (count < k) break;  // every operation has been failed once
    ++failures_seen;
  }
  EXPECT_GT(failures_seen, 5);
}

// The network export takes the spool in the instant between the repair's last look and its swap:
// moved away, or removed and a new spool begun by the board. No entry it took comes back.
TEST_F(RepairTest, NoEntryTheExportTookBeforeTheSwapComesBack) {
  ScopedCurrentDir in(board_.main_dir);
  const std::string taken = Spool() + ".taken";
  struct Case {
    const char* name;
    bool new_spool;  // the board begins a new spool after the export took the old one
  };
  for (const Case& c : {Case{"moved away", false}, Case{"removed, a new spool begun", true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(taken);
    WriteFileBytes(Spool(), OldTear());
    std::vector<std::string> lines;
    std::string error;
    int status = 0;
    {
      platform::ScopedFaultHook hook([&](platform::FileOp op, const std::string& path) {
        if (op != platform::FileOp::kRename || path != Spool()) return false;
        std::error_code ignored;
        std::filesystem::rename(Spool(), taken, ignored);
        if (c.new_spool) WriteFileBytes(Spool(), entries_[3]);
        return false;
      });
      status = Repair(false, &lines, &error);
    }
    EXPECT_EQ(status, kStatusUnreadable) << error;
    EXPECT_EQ(ReadFileBytes(taken), OldTear());
    EXPECT_EQ(ReadFileBytes(Spool()), c.new_spool ? entries_[3] : "");
    EXPECT_FALSE(platform::StampOf(Spool() + ".repair-new"));
    EXPECT_TRUE(Backups().empty());
    std::filesystem::remove(Spool());
  }
}

// The board appends entries while repairs run one after the other: each repair either swaps in a
// file that holds everything written before it, or refuses; no byte the board wrote is lost.
TEST_F(RepairTest, EveryByteABoardAppendsBesideTheRepairSurvives) {
  if (!platform::SwapHoldsWritersThrough(board_.main_dir)) {
    GTEST_SKIP() << "writers are not held off through the swap here (file_swap.h)";
  }
  ScopedCurrentDir in(board_.main_dir);
  WriteFileBytes(Spool(), OldTear());
  constexpr int kAppends = 30;
  std::atomic<bool> done{false};
  std::thread board([&] {
    for (int i = 0; i < kAppends; ++i) {
      // Windows refuses a writer's open while the repair holds writers off: it tries again.
      platform::File f;
      while (!f.Open(Spool(), platform::OpenMode::kAppend)) platform::SleepMs(1);
      EXPECT_TRUE(f.WriteAt(0, entries_[3].data(), entries_[3].size()));
      f.Close();
      platform::SleepMs(3);
    }
    done = true;
  });
  const int swapped = RepairUntil(done, Spool());
  board.join();
  std::vector<std::string> lines;
  std::string error;
  EXPECT_EQ(Repair(false, &lines, &error), kStatusWhole) << error;
  std::string expected = AllEntries();
  for (int i = 0; i < kAppends; ++i) expected += entries_[3];
  EXPECT_TRUE(ReadFileBytes(Spool()) == expected) << "repairs swapped in: " << swapped;
  // Every swap kept the file it replaced.
  for (const std::string& backup : Backups()) {
    EXPECT_TRUE(ReadFileBytes(backup).starts_with(OldTear().substr(0, 600))) << backup;
  }
}

}  // namespace
}  // namespace tovak::dump
