// The swap keeps the original beside as a backup and puts the mended file in its place only while
// the original is still the file judged and no other program writes it.
#include "platform/file_swap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

// Makes `name` new, as the repair makes its copy: written, given the owner and mode of `original`
// (still `judged`) through its handle, then named.
FileStamp MakeCopy(const std::string& name, const std::string& original, const FileStamp& judged,
                   const std::string& bytes) {
  File out;
  bool named = false;
  FileStamp id;
  EXPECT_TRUE(CreateNewFile(name, &out, &named, &id));
  EXPECT_TRUE(out.WriteAt(0, bytes.data(), bytes.size()));
  EXPECT_TRUE(TakeOwnerAndMode(original, judged, out));
  if (!named) {
    EXPECT_TRUE(NameNewFile(out, name));
  }
  return id;
}

struct Swap {
  ScopedTempDir dir;
  std::string path = dir.File("SPOOL.NET");
  std::string made = dir.File("SPOOL.NET.new");
  std::string backup = dir.File("SPOOL.NET.bak");
  FileStamp judged;
  FileStamp made_id;

  Swap() {
    EXPECT_TRUE(WriteFileBytes(path, "original"));
    judged = *StampOf(path);
    made_id = MakeCopy(made, path, judged, "mended");
  }
};

TEST(FileSwapTest, KeepsTheOriginalAndPutsTheMendedFileInPlace) {
  Swap s;
  bool linked = false;
  FileStamp kept;
  ASSERT_TRUE(KeepBackup(s.path, s.backup, &linked, &kept));
  EXPECT_TRUE(linked);
  EXPECT_TRUE(kept.SameFile(s.judged));
  const SwapResult result = SwapIn(s.path, s.made, s.judged, s.made_id);
  ASSERT_EQ(result.outcome, SwapOutcome::kSwapped) << result.status.ToString();
  EXPECT_EQ(result.held_through, SwapHoldsWritersThrough(s.dir.path()));
  EXPECT_EQ(ReadFileBytes(s.path), "mended");
  EXPECT_EQ(ReadFileBytes(s.backup), "original");
  EXPECT_FALSE(StampOf(s.made));
  // A backup is never replaced: a second repair needs a new name.
  EXPECT_FALSE(KeepBackup(s.path, s.backup, &linked, &kept));
  EXPECT_EQ(ReadFileBytes(s.backup), "original");
}

// Every file the repair makes is new: a name taken in any letter case is refused, never opened,
// replaced or removed; and only a file the run made is removed.
TEST(FileSwapTest, NewFilesNeverTakeAnExistingNameAndOnlyWhatWasMadeIsRemoved) {
  ScopedTempDir dir;
  const std::string original = dir.File("SPOOL.NET");
  ASSERT_TRUE(WriteFileBytes(original, "original"));
  const FileStamp judged = *StampOf(original);
  ASSERT_TRUE(WriteFileBytes(dir.File("spool.net.bak"), "someone's"));
  bool linked = false;
  FileStamp kept;
  EXPECT_TRUE(NameTaken(dir.File("SPOOL.NET.BAK")));
  EXPECT_FALSE(NameTaken(dir.File("SPOOL.NET.OTHER")));
  EXPECT_FALSE(KeepBackup(original, dir.File("SPOOL.NET.BAK"), &linked, &kept));
  EXPECT_EQ(ReadFileBytes(dir.File("spool.net.bak")), "someone's");

  File out;
  bool named = false;
  FileStamp id;
  EXPECT_FALSE(CreateNewFile(dir.File("SPOOL.NET.BAK"), &out, &named, &id).ok() && named);
  EXPECT_EQ(ReadFileBytes(dir.File("spool.net.bak")), "someone's");
  // The unnamed copy cannot be named over it either.
  if (CreateNewFile(dir.File("SPOOL.NET.NEW"), &out, &named, &id) && !named) {
    EXPECT_FALSE(NameNewFile(out, dir.File("SPOOL.NET.BAK")));
  }
  out.Close();
  EXPECT_EQ(ReadFileBytes(dir.File("spool.net.bak")), "someone's");

  // A name that now holds another file than the one made is left as it is.
  EXPECT_FALSE(RemoveIfSame(dir.File("spool.net.bak"), judged));
  EXPECT_EQ(ReadFileBytes(dir.File("spool.net.bak")), "someone's");
  ASSERT_TRUE(KeepBackup(original, dir.File("SPOOL.NET.KEPT"), &linked, &kept));
  EXPECT_TRUE(RemoveIfSame(dir.File("SPOOL.NET.KEPT"), kept));
  EXPECT_FALSE(StampOf(dir.File("SPOOL.NET.KEPT")));
  EXPECT_EQ(ReadFileBytes(original), "original");
}

TEST(FileSwapTest, NothingIsSwappedWhenTheCopysNameHoldsAnotherFile) {
  Swap s;
  // Moved away, not removed: a removed copy's inode could be the planted file's.
  std::filesystem::rename(s.made, s.made + ".moved");
  ASSERT_TRUE(WriteFileBytes(s.made, "planted"));
  EXPECT_EQ(SwapIn(s.path, s.made, s.judged, s.made_id).outcome, SwapOutcome::kCopyTaken);
  EXPECT_EQ(ReadFileBytes(s.path), "original");
  EXPECT_EQ(ReadFileBytes(s.made), "planted");
}

TEST(FileSwapTest, NothingIsSwappedOverAFileThatChangedWentOrIsBeingWritten) {
  {
    Swap s;
    ASSERT_TRUE(WriteFileBytes(s.path, "original plus an entry"));
    EXPECT_EQ(SwapIn(s.path, s.made, s.judged, s.made_id).outcome, SwapOutcome::kChanged);
    EXPECT_EQ(ReadFileBytes(s.path), "original plus an entry");
  }
  {
    // The network export took the file: the mended copy must not bring its entries back.
    Swap s;
    ASSERT_TRUE(RemoveFile(s.path));
    EXPECT_EQ(SwapIn(s.path, s.made, s.judged, s.made_id).outcome, SwapOutcome::kGone);
    EXPECT_FALSE(StampOf(s.path));
    EXPECT_EQ(ReadFileBytes(s.made), "mended");
  }
  {
    Swap s;
    File writer;
    ASSERT_TRUE(writer.Open(s.path, OpenMode::kAppend));
    EXPECT_EQ(SwapIn(s.path, s.made, s.judged, s.made_id).outcome, SwapOutcome::kWriting);
    EXPECT_EQ(ReadFileBytes(s.path), "original");
  }
}

}  // namespace
}  // namespace tovak::platform
