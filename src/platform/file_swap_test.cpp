// The swap keeps the original beside as a backup and puts the mended file in its place only while
// the original is still the file judged and no other program writes it.
#include "platform/file_swap.h"

#include <gtest/gtest.h>

#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

struct Swap {
  ScopedTempDir dir;
  std::string path = dir.File("SPOOL.NET");
  std::string made = dir.File("SPOOL.NET.new");
  std::string backup = dir.File("SPOOL.NET.bak");
  FileStamp judged;

  Swap() {
    EXPECT_TRUE(WriteFileBytes(path, "original"));
    EXPECT_TRUE(WriteFileBytes(made, "mended"));
    judged = *StampOf(path);
  }
};

TEST(FileSwapTest, KeepsTheOriginalAndPutsTheMendedFileInPlace) {
  Swap s;
  bool linked = false;
  ASSERT_TRUE(KeepBackup(s.path, s.backup, &linked));
  EXPECT_TRUE(linked);
  ASSERT_TRUE(TakeOwnerAndMode(s.path, s.made));
  const SwapResult result = SwapIn(s.path, s.made, s.judged);
  ASSERT_EQ(result.outcome, SwapOutcome::kSwapped) << result.status.ToString();
  EXPECT_EQ(result.held_through, SwapHoldsWritersThrough(s.dir.path()));
  EXPECT_EQ(ReadFileBytes(s.path), "mended");
  EXPECT_EQ(ReadFileBytes(s.backup), "original");
  EXPECT_FALSE(StampOf(s.made));
  // A backup is never replaced: a second repair needs a new name.
  EXPECT_FALSE(KeepBackup(s.path, s.backup, &linked));
  EXPECT_EQ(ReadFileBytes(s.backup), "original");
}

TEST(FileSwapTest, NothingIsSwappedOverAFileThatChangedWentOrIsBeingWritten) {
  {
    Swap s;
    ASSERT_TRUE(WriteFileBytes(s.path, "original plus an entry"));
    EXPECT_EQ(SwapIn(s.path, s.made, s.judged).outcome, SwapOutcome::kChanged);
    EXPECT_EQ(ReadFileBytes(s.path), "original plus an entry");
  }
  {
    // The network export took the file: the mended copy must not bring its entries back.
    Swap s;
    ASSERT_TRUE(RemoveFile(s.path));
    EXPECT_EQ(SwapIn(s.path, s.made, s.judged).outcome, SwapOutcome::kGone);
    EXPECT_FALSE(StampOf(s.path));
    EXPECT_EQ(ReadFileBytes(s.made), "mended");
  }
  {
    Swap s;
    File writer;
    ASSERT_TRUE(writer.Open(s.path, OpenMode::kAppend));
    EXPECT_EQ(SwapIn(s.path, s.made, s.judged).outcome, SwapOutcome::kWriting);
    EXPECT_EQ(ReadFileBytes(s.path), "original");
  }
}

}  // namespace
}  // namespace tovak::platform
