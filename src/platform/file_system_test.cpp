// The file seam on the real file system, the same cases on every platform.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

// The native directory separator, for paths below a ScopedTempDir.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// ASSERT_TRUE inside a void helper returns from this helper only, so a failed create_directory is
// reported but the calling test goes on.
void MakeDir(const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); }

// The length of the open file `f`, or nullopt when it cannot be taken.
std::optional<int64_t> SizeOf(const File& f) {
  // Size answers a Status that tests as a bool. A closed or moved-from File fails, so this returns
  // nullopt, and tests can compare the optional straight against a number.
  int64_t size = 0;
  if (!f.Size(&size)) return std::nullopt;
  return size;
}

// 1 + 2 + 4 + 32 = 39. OR-ing in kAttrDirectory (16) gives 55, the mask the tests use when
// directories should qualify too.
constexpr uint32_t kFileMask = 39;  // read-only, hidden, system, archive: any file, no directory

TEST(FileAttributesTest, TellsFilesFromDirectoriesAndMissingPaths) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("a.txt"), "x"));
  MakeDir(dir.File("sub"));

  const std::optional<uint32_t> file = FileAttributes(dir.File("a.txt"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file & kAttrDirectory, 0u);

  const std::optional<uint32_t> directory = FileAttributes(dir.File("sub"));
  ASSERT_TRUE(directory.has_value());
  EXPECT_NE(*directory & kAttrDirectory, 0u);

  // A missing path is nullopt whether its name looks like a file ("missing.txt") or a folder
  // ("missing").
  EXPECT_FALSE(FileAttributes(dir.File("missing.txt")).has_value());
  EXPECT_FALSE(FileAttributes(dir.File("missing")).has_value());
}

TEST(FirstMatchingEntryTest, DirectoriesQualifyOnlyWithTheirBitInTheMask) {
  ScopedTempDir dir;
  // "folder.txt" is a directory whose name matches "*.txt", so only the directory bit in the mask
  // decides whether it is answered.
  MakeDir(dir.File("folder.txt"));
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), kFileMask), "");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), kFileMask | kAttrDirectory), "folder.txt");

  ASSERT_TRUE(WriteFileBytes(dir.File("note.txt"), "x"));
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), kFileMask), "note.txt");
  // A plain file needs no bit in the mask: the archive bit alone still admits note.txt, because
  // only the hidden, system and directory bits must be asked for.
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), kAttrArchive), "note.txt");
}

TEST(FirstMatchingEntryTest, NeverAnswersTheDotEntries) {
  ScopedTempDir dir;
  // The folder is empty, so "." and ".." are the only names either pattern could reach. Even with
  // the directory bit in the mask, nothing comes back.
  EXPECT_EQ(FirstMatchingEntry(dir.File("*"), kFileMask | kAttrDirectory), "");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.*"), kFileMask | kAttrDirectory), "");
}

TEST(FirstMatchingEntryTest, MatchesWildcardsAgainstWholeNames) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("abc.txt"), "x"));
  ASSERT_TRUE(WriteFileBytes(dir.File("readme"), "x"));
  struct Case {
    const char* pattern;
    const char* found;
  };
  const Case cases[] = {
      {"abc.txt", "abc.txt"},
      {"a?c.txt", "abc.txt"},
      {"?bc.txt", "abc.txt"},
      {"a*", "abc.txt"},
      {"*c.t*", "abc.txt"},
      {"*.txt", "abc.txt"},
      {"ab?.txt", "abc.txt"},
      {"a??c.txt", ""},
      {"b*", ""},
      {"*.bin", ""},
      {"read*", "readme"},
      {"*e", "readme"},
      {"abc", ""},
      {"abc.tx", ""},
      {"x*", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstMatchingEntry(dir.File(c.pattern), kFileMask), c.found) << c.pattern;
  }
}

TEST(FirstMatchingEntryTest, PatternWithoutDirectorySearchesTheCurrentOne) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("TAGLINE.1"), "x"));
  MakeDir(dir.File("TAGDIR.2"));
  // Results go into locals and the old directory is restored before any check, so the process does
  // not stay in the temporary folder.
  const std::filesystem::path before = std::filesystem::current_path();
  ASSERT_TRUE(ChangeDirectory(dir.path()));
  const std::string file = FirstMatchingEntry("TAGLINE.?", kFileMask);
  const std::string none = FirstMatchingEntry("TAGDIR.*", kFileMask);
  const std::string directory = FirstMatchingEntry("TAGDIR.*", kFileMask | kAttrDirectory);
  std::filesystem::current_path(before);
  EXPECT_EQ(file, "TAGLINE.1");
  EXPECT_EQ(none, "");
  EXPECT_EQ(directory, "TAGDIR.2");
}

TEST(FirstMatchingEntryTest, MissingDirectoryFindsNothing) {
  ScopedTempDir dir;
  // The pattern's folder part names nothing, so the search fails and answers empty rather than an
  // error.
  EXPECT_EQ(FirstMatchingEntry(dir.File("missing") + kSep + "*", kFileMask | kAttrDirectory), "");
}

TEST(FileSizeByNameTest, ReportsTheLengthOfExistingFilesOnly) {
  ScopedTempDir dir;
  // The string is built with an explicit length, so the NUL byte counts. The expected 5 counts the
  // NUL and the CR LF pair one byte each.
  ASSERT_TRUE(WriteFileBytes(dir.File("five.bin"), std::string("ab\0\r\n", 5)));
  ASSERT_TRUE(WriteFileBytes(dir.File("empty.bin"), ""));
  EXPECT_EQ(FileSizeByName(dir.File("five.bin")), 5);
  EXPECT_EQ(FileSizeByName(dir.File("empty.bin")), 0);
  EXPECT_FALSE(FileSizeByName(dir.File("missing.bin")).has_value());
}

TEST(CopyFileReplacingTest, ReplacesALongerDestinationWhole) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("src"), "new"));
  ASSERT_TRUE(WriteFileBytes(dir.File("dst"), "much older and longer content"));
  EXPECT_TRUE(CopyFileReplacing(dir.File("src"), dir.File("dst")));
  // Exactly "new", with no tail of the old 29 bytes, shows the destination is replaced and not
  // overwritten in place.
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "new");
  EXPECT_EQ(ReadFileBytes(dir.File("src")), "new");
}

TEST(CopyFileReplacingTest, CreatesAMissingDestination) {
  ScopedTempDir dir;
  // The explicit length keeps the NUL and the 0xff byte, so the copy is checked for every byte
  // value it meets.
  const std::string bytes("line\r\n\0\xff end", 12);
  ASSERT_TRUE(WriteFileBytes(dir.File("src"), bytes));
  EXPECT_TRUE(CopyFileReplacing(dir.File("src"), dir.File("dst")));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), bytes);
}

TEST(CopyFileReplacingTest, MissingSourceFailsAndLeavesTheDestination) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("dst"), "kept"));
  // A failed copy neither touches an existing destination nor, as checked below, creates a new
  // one.
  EXPECT_FALSE(CopyFileReplacing(dir.File("missing"), dir.File("dst")));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "kept");
  EXPECT_FALSE(CopyFileReplacing(dir.File("missing"), dir.File("new")));
  EXPECT_FALSE(FileAttributes(dir.File("new")).has_value());
}

TEST(RemoveFileTest, RemovesFilesOnly) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("VALIDATE.0"), "x"));
  MakeDir(dir.File("sub"));
  EXPECT_TRUE(RemoveFile(dir.File("VALIDATE.0")));
  EXPECT_FALSE(FileAttributes(dir.File("VALIDATE.0")).has_value());
  // A second removal of the same path fails, and RemoveFile refuses a directory and leaves it
  // standing.
  EXPECT_FALSE(RemoveFile(dir.File("VALIDATE.0")));
  EXPECT_FALSE(RemoveFile(dir.File("sub")));
  EXPECT_TRUE(FileAttributes(dir.File("sub")).has_value());
}

TEST(ChangeDirectoryTest, RelativePathsFollowTheCurrentDirectory) {
  ScopedTempDir dir;
  MakeDir(dir.File("board"));
  ASSERT_TRUE(WriteFileBytes(dir.File("board") + kSep + "MAIN.CFG", "x"));
  const std::filesystem::path before = std::filesystem::current_path();
  // A failed change leaves the current directory where it was. The relative "MAIN.CFG" below is
  // then resolved against the new one.
  EXPECT_FALSE(ChangeDirectory(dir.File("missing")));
  EXPECT_EQ(std::filesystem::current_path(), before);
  ASSERT_TRUE(ChangeDirectory(dir.File("board")));
  const bool found = FileAttributes("MAIN.CFG").has_value();
  std::filesystem::current_path(before);
  EXPECT_TRUE(found);
}

class FileTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder through the fixture.
  ScopedTempDir dir_;
};

TEST_F(FileTest, ReadModeNeedsAnExistingFile) {
  MakeDir(dir_.File("sub"));
  File f;
  EXPECT_FALSE(f.Open(dir_.File("missing"), OpenMode::kRead));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(FileAttributes(dir_.File("missing")).has_value()) << "a read must not create";
  // A directory cannot be opened as a File in either read or read-write mode.
  EXPECT_FALSE(f.Open(dir_.File("sub"), OpenMode::kRead));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.Open(dir_.File("sub"), OpenMode::kReadWrite));
}

TEST_F(FileTest, ReadWriteModeCreatesEmptyOrKeepsContent) {
  File f;
  ASSERT_TRUE(f.Open(dir_.File("new.dat"), OpenMode::kReadWrite));
  // A created file is measured as 0 both through the open handle and, after Close, by name.
  EXPECT_EQ(SizeOf(f), 0);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(FileSizeByName(dir_.File("new.dat")), 0);

  ASSERT_TRUE(WriteFileBytes(dir_.File("old.dat"), "content"));
  ASSERT_TRUE(f.Open(dir_.File("old.dat"), OpenMode::kReadWrite));
  EXPECT_EQ(SizeOf(f), 7);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(dir_.File("old.dat")), "content");
}

TEST_F(FileTest, ReadsAreShortAtTheEnd) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "0123456789"));
  File f;
  ASSERT_TRUE(f.Open(dir_.File("f"), OpenMode::kRead));
  struct Case {
    int64_t offset;
    size_t n;
    std::string expected;
  };
  const Case cases[] = {
      {0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"}, {10, 4, ""}, {100, 4, ""}, {3, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[16] = {};
    // got starts at 99 so a read that left it unset would show. Reading at 100, past the 10-byte
    // end, succeeds with 0 bytes rather than failing, and so does n = 0.
    size_t got = 99;
    ASSERT_TRUE(f.ReadAt(c.offset, buffer, c.n, &got)) << c.offset;
    EXPECT_EQ(std::string(buffer, got), c.expected) << c.offset;
  }
}

TEST_F(FileTest, WritesOverwriteAndExtend) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "abcdef"));
  File f;
  ASSERT_TRUE(f.Open(dir_.File("f"), OpenMode::kReadWrite));
  EXPECT_TRUE(f.WriteAt(2, "XY", 2));
  EXPECT_TRUE(f.WriteAt(6, "gh", 2));  // appends at the end
  // "abcdef" becomes "abXYef", then "abXYefgh" (8 bytes). Writing at 10 leaves bytes 8 and 9 as
  // zeros, for a length of 11.
  EXPECT_TRUE(f.WriteAt(10, "z", 1));  // leaves a gap of zero bytes
  EXPECT_EQ(SizeOf(f), 11);
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(dir_.File("f")), std::string("abXYefgh\0\0z", 11));
}

// Two writers that measured the same end both land whole, one after the other: the end is found
// when each write is made.
TEST_F(FileTest, AppendModeWritesAtTheEndWhateverTheOffset) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("log"), "old\r\n"));
  File first;
  File second;
  ASSERT_TRUE(first.Open(dir_.File("log"), OpenMode::kAppend));
  ASSERT_TRUE(second.Open(dir_.File("log"), OpenMode::kAppend));
  const auto end = SizeOf(first);
  ASSERT_EQ(end, 5);
  // Both handles measured the end as 5. second lands at 5 and ends the file at 13. first, told 5,
  // lands at 13 and ends at 20. The write at offset 0 lands at 20, which gives the 27 bytes
  // checked below.
  EXPECT_TRUE(second.WriteAt(5, "second\r\n", 8));
  EXPECT_TRUE(first.WriteAt(*end, "first\r\n", 7));
  EXPECT_TRUE(first.WriteAt(0, "third\r\n", 7));
  ASSERT_TRUE(first.Close());
  ASSERT_TRUE(second.Close());
  EXPECT_EQ(ReadFileBytes(dir_.File("log")), "old\r\nsecond\r\nfirst\r\nthird\r\n");
  File created;
  ASSERT_TRUE(created.Open(dir_.File("new"), OpenMode::kAppend));
  // kAppend on a missing file creates it, and created() reports that.
  EXPECT_TRUE(created.created());
}

// An append lands where the file ends at the write, not where it ended when measured, and says
// where; a positioned write on the same handle afterwards still goes where it is told.
TEST_F(FileTest, AppendLandsAtTheEndAndSaysWhere) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "old"));
  File post;
  File other;
  ASSERT_TRUE(post.Open(dir_.File("f"), OpenMode::kReadWrite));
  ASSERT_TRUE(other.Open(dir_.File("f"), OpenMode::kAppend));
  ASSERT_EQ(SizeOf(post), 3);
  // other appends "board" after the 3 bytes "old", so the file is 8 bytes long when post appends
  // without measuring again. Hence at is 8, and then 12 after "post".
  EXPECT_TRUE(other.WriteAt(3, "board", 5));
  int64_t at = -1;
  size_t wrote = 0;
  ASSERT_TRUE(post.Append("post", 4, &at, &wrote));
  EXPECT_EQ(at, 8);
  EXPECT_EQ(wrote, 4u);
  // The Append left the handle positioned writes as before: "OLD" overwrites bytes 0 to 2 instead
  // of going to the end.
  ASSERT_TRUE(post.WriteAt(0, "OLD", 3));
  ASSERT_TRUE(post.Append("!", 1, &at, &wrote));
  EXPECT_EQ(at, 12);
  ASSERT_TRUE(post.Close());
  EXPECT_EQ(ReadFileBytes(dir_.File("f")), "OLDboardpost!");
}

// A hold is had only while no other handle may write the file, and a held file takes positioned
// writes and cuts as any other; released, another writer can open it again.
TEST_F(FileTest, HoldIsRefusedWhileAnotherHandleWrites) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "abcdef"));
  File post;
  ASSERT_TRUE(post.Open(dir_.File("f"), OpenMode::kReadWrite));
  {
    File other;
    ASSERT_TRUE(other.Open(dir_.File("f"), OpenMode::kReadWrite));
    // The hold fails while other is open for writing, and post keeps its handle. Leaving the block
    // destroys other, which closes it, so the next Hold succeeds.
    EXPECT_FALSE(post.Hold());
    ASSERT_TRUE(post.IsOpen());
  }
  ASSERT_TRUE(post.Hold());
  // Truncate and WriteAt on the held file give "abcdXY" (6 bytes).
  ASSERT_TRUE(post.Truncate(4));
  ASSERT_TRUE(post.WriteAt(4, "XY", 2));
  ASSERT_TRUE(post.Flush());
  // The release comes before other opens the path. On Linux an open by this process of a held file
  // waits for the release.
  post.ReleaseHold();
  ASSERT_TRUE(post.IsOpen());
  File other;
  ASSERT_TRUE(other.Open(dir_.File("f"), OpenMode::kAppend));
  // Opened with kAppend, so "z" asked for at offset 0 lands at 6. The file is then 7 bytes and
  // post's Append reports 7.
  ASSERT_TRUE(other.WriteAt(0, "z", 1));
  ASSERT_TRUE(other.Close());
  int64_t at = -1;
  size_t wrote = 0;
  ASSERT_TRUE(post.Append("!", 1, &at, &wrote));
  EXPECT_EQ(at, 7);
  ASSERT_TRUE(post.Close());
  EXPECT_EQ(ReadFileBytes(dir_.File("f")), "abcdXYz!");
}

TEST_F(FileTest, WritesFailOnAFileOpenForReading) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "abc"));
  File f;
  ASSERT_TRUE(f.Open(dir_.File("f"), OpenMode::kRead));
  // Writing and cutting through a read-only handle both fail, and the file stays "abc".
  EXPECT_FALSE(f.WriteAt(0, "X", 1));
  EXPECT_FALSE(f.Truncate(0));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadFileBytes(dir_.File("f")), "abc");
}

TEST_F(FileTest, TruncateCutsAndExtends) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "abcdef"));
  File f;
  ASSERT_TRUE(f.Open(dir_.File("f"), OpenMode::kReadWrite));
  ASSERT_TRUE(f.Truncate(2));
  EXPECT_EQ(SizeOf(f), 2);
  ASSERT_TRUE(f.Truncate(4));
  EXPECT_EQ(SizeOf(f), 4);
  ASSERT_TRUE(f.Close());
  // Extending from 2 to 4 bytes fills the new bytes with zeros.
  EXPECT_EQ(ReadFileBytes(dir_.File("f")), std::string("ab\0\0", 4));
}

// Positions above 4 GiB need both halves of the offset (the file is sparse on the test hosts).
TEST_F(FileTest, PositionsBeyondFourGigabytes) {
  // 4294967296 + 10 = 4294967306. A write there would collide with the write at 10 below if the
  // high half of the offset were lost, and the read back of "hi" checks that it was kept.
  const int64_t offset = (int64_t{1} << 32) + 10;
  File f;
  ASSERT_TRUE(f.Open(dir_.File("big"), OpenMode::kReadWrite));
  ASSERT_TRUE(f.WriteAt(offset, "hi", 2));
  EXPECT_EQ(SizeOf(f), offset + 2);
  ASSERT_TRUE(f.WriteAt(10, "lo", 2));
  char buffer[2] = {};
  size_t got = 0;
  ASSERT_TRUE(f.ReadAt(offset, buffer, 2, &got));
  EXPECT_EQ(std::string(buffer, got), "hi");
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(FileSizeByName(dir_.File("big")), offset + 2);
}

TEST_F(FileTest, ClosedAndMovedFromFilesRefuseEveryCall) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("f"), "abc"));
  File f;
  char buffer[4];
  size_t got = 0;
  // A File that was never opened fails every call, Close included.
  EXPECT_FALSE(f.ReadAt(0, buffer, 1, &got));
  EXPECT_FALSE(f.WriteAt(0, "x", 1));
  EXPECT_FALSE(SizeOf(f).has_value());
  EXPECT_FALSE(f.Close());

  ASSERT_TRUE(f.Open(dir_.File("f"), OpenMode::kReadWrite));
  File g(std::move(f));
  // The move constructor set the source's handle to -1, so it reports closed and refuses writes.
  EXPECT_FALSE(f.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_FALSE(f.WriteAt(0, "x", 1));
  EXPECT_TRUE(g.IsOpen());
  File h;
  h = std::move(g);
  EXPECT_FALSE(g.IsOpen());  // NOLINT(bugprone-use-after-move)
  ASSERT_TRUE(h.ReadAt(0, buffer, 3, &got));
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_TRUE(h.Close());
  // The first Close released the handle, so a second one finds nothing to close and fails.
  EXPECT_FALSE(h.Close());
}

}  // namespace
}  // namespace tovak::platform
