#include "platform/run_lock.h"

#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

TEST(RunLockTest, OneHolderAtATimeAndTheFileStaysUsable) {
  ScopedTempDir dir;
  const std::string path = dir.File("USERFILE.DAT");
  {
    File f;
    ASSERT_TRUE(f.Open(path, OpenMode::kReadWrite));
    ASSERT_TRUE(f.WriteAt(0, "0123456789", 10));
  }
  RunLock first;
  ASSERT_TRUE(first.Acquire(path, 0));

  // A second run waits, and gives up when its wait runs out.
  RunLock second;
  EXPECT_FALSE(second.Acquire(path, 50));

  // The board's own reads and writes of the file are never blocked by the lock.
  File board;
  ASSERT_TRUE(board.Open(path, OpenMode::kReadWrite));
  EXPECT_TRUE(board.WriteAt(4, "xy", 2));
  char bytes[10];
  size_t got = 0;
  EXPECT_TRUE(board.ReadAt(0, bytes, sizeof bytes, &got));
  EXPECT_EQ(std::string(bytes, got), "0123xy6789");
  // The lock leaves the file's length alone.
  int64_t size = 0;
  EXPECT_TRUE(board.Size(&size));
  EXPECT_EQ(size, 10);
  board.Close();

  first.Release();
  EXPECT_TRUE(second.Acquire(path, 0));
}

// A whole-file lock the file system refuses (NFS refuses flock on a descriptor open only for
// reading) is left out, and the range lock alone keeps the runs apart; a refused range lock fails.
TEST(RunLockTest, ARefusedFileLockIsLeftOutButARefusedRangeLockFails) {
  ScopedTempDir dir;
  const std::string path = dir.File("USERFILE.DAT");
  WriteFileBytes(path, "0123456789");
  {
    const ScopedFaultHook no_file_lock(
        [](FileOp op, const std::string&) { return op == FileOp::kLockFile; });
    RunLock first;
    ASSERT_TRUE(first.Acquire(path, 0));
    RunLock second;
    EXPECT_FALSE(second.Acquire(path, 50));
    first.Release();
    EXPECT_TRUE(second.Acquire(path, 0));
  }
  const ScopedFaultHook no_range_lock(
      [](FileOp op, const std::string&) { return op == FileOp::kLockRange; });
  RunLock lock;
  EXPECT_FALSE(lock.Acquire(path, 1000));
}

// Why a lock was not taken: a file that cannot be opened fails at once with the platform's
// reason; a wait for another holder is said once after a second, and runs out without a reason.
TEST(RunLockTest, EachFailureSaysWhy) {
  ScopedTempDir dir;
  const std::string path = dir.File("USERFILE.DAT");
  WriteFileBytes(path, "0123456789");

  RunLock missing;
  int said = 0;
  EXPECT_FALSE(missing.Acquire(dir.File("MISSING.DAT"), 5000, [&] { ++said; }));
  EXPECT_EQ(missing.failure(), RunLock::Failure::kCannotOpen);
  EXPECT_EQ(missing.status().cause(), Cause::kFileNotFound);
  EXPECT_EQ(missing.status().Message(),
            "Cannot open " + dir.File("MISSING.DAT") + ": File not found");
  {
    const ScopedFaultHook no_open(
        [](FileOp op, const std::string&) { return op == FileOp::kOpen; });
    RunLock unopenable;
    EXPECT_FALSE(unopenable.Acquire(path, 5000, [&] { ++said; }));
    EXPECT_EQ(unopenable.failure(), RunLock::Failure::kCannotOpen);
    EXPECT_EQ(unopenable.status().Message(), "Cannot open " + path + ": Permission denied");
  }
  EXPECT_EQ(said, 0);

  RunLock first;
  ASSERT_TRUE(first.Acquire(path, 0));
  RunLock second;
  EXPECT_FALSE(second.Acquire(path, 1500, [&] { ++said; }));
  EXPECT_EQ(second.failure(), RunLock::Failure::kTimedOut);
  EXPECT_TRUE(second.status().ok());
  EXPECT_EQ(said, 1);

  // A short wait says nothing.
  EXPECT_FALSE(second.Acquire(path, 50, [&] { ++said; }));
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace tovak::platform
