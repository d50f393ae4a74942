// Tests of FileExists, DirExists, HasWildcards, FileLength and CopyFileOver on a real directory.
#include "common/path_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// Writes in binary mode, so NUL, CR and LF bytes arrive unchanged; the temporary stream is
// destroyed at the end of the statement, which flushes and closes the file before the next line
// looks at it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The path with spaces around it, which every operation trims away.
std::string Spaced(const std::string& path) { return std::string("  ").append(path).append(" "); }

// Reads every byte in binary mode through stream iterators; the tests compare it with the source
// bytes after a copy.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A board holds its paths with "\" between directories, on every platform.
class PathTestsTest : public testing::Test {
 protected:
  // The tests create files through dir_.File and query them through Board, and they expect both to
  // name the same file, so every check also covers a "\" in a board path being taken as a
  // directory break.
  std::string Board(const std::string& name) const { return dir_.path() + "\\" + name; }
  ScopedTempDir dir_;
};

// Each row asks both questions, so a file must answer false to DirExists and a directory false to
// FileExists; an empty file still exists, and a trailing tab is not trimmed, so "MSG.TXT\t" names
// no file.
TEST_F(PathTestsTest, FileAndDirectoryExistence) {
  WriteBytes(dir_.File("MSG.TXT"), "hello");
  WriteBytes(dir_.File("EMPTY.TXT"), "");
  fs::create_directory(dir_.File("SUB"));
  // INNER.DAT lies one directory down, so Board("SUB\\INNER.DAT") checks a "\" between two
  // directories, not only the one Board adds.
  WriteBytes(dir_.File("SUB") + "/INNER.DAT", "x");
  const struct {
    std::string path;
    bool file;
    bool dir;
  } cases[] = {
      {Board("MSG.TXT"), true, false},
      {Board("EMPTY.TXT"), true, false},
      {Spaced(Board("MSG.TXT")), true, false},
      {Board("SUB\\INNER.DAT"), true, false},
      {Board("SUB"), false, true},
      {Spaced(Board("SUB")), false, true},
      {dir_.path(), false, true},
      {Board("MISSING.TXT"), false, false},
      {Board("MISSING\\MSG.TXT"), false, false},
      {"", false, false},
      {"     ", false, false},
      {Board("MSG.TXT\t"), false, false},  // only spaces are trimmed
  };
  // The path is printed between brackets so that spaces around it show in a failure message.
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << "[" << c.path << "]";
    EXPECT_EQ(DirExists(c.path), c.dir) << "[" << c.path << "]";
  }
}

// The dotfile must match both "*.TXT" and "?hidden.*", where "?" stands for its leading dot;
// NOTES.LOG and DIR1 are directories, so "*.LOG" and "DIR?" are false even though a name matches;
// DirExists is false for every pattern.
TEST_F(PathTestsTest, WildcardsMatchFilesOnly) {
  WriteBytes(dir_.File(".hidden.TXT"), "");
  fs::create_directory(dir_.File("NOTES.LOG"));
  fs::create_directory(dir_.File("DIR1"));
  const struct {
    std::string pattern;
    bool file;
  } cases[] = {
      {Board("*.TXT"), true},  // a dotfile counts as a file
      {Board("?hidden.*"), true},   {Spaced(Board("*.TXT")), true},
      {Board("*.LOG"), false},  // only a directory matches
      {Board("DIR?"), false},       {Board("*.DAT"), false},
      {Board("MISSING\\*"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.pattern), c.file) << c.pattern;
    EXPECT_FALSE(DirExists(c.pattern)) << c.pattern;
  }
}

// The text is not trimmed, and only "?" and "*" count, so brackets are not taken as a wildcard.
TEST(HasWildcardsTest, Table) {
  EXPECT_TRUE(HasWildcards("*.TXT"));
  EXPECT_TRUE(HasWildcards("MSG?.TXT"));
  EXPECT_TRUE(HasWildcards("C:\\BBS\\*"));
  EXPECT_TRUE(HasWildcards(" ? "));
  EXPECT_FALSE(HasWildcards("C:\\BBS\\MSG.TXT"));
  EXPECT_FALSE(HasWildcards(""));
  EXPECT_FALSE(HasWildcards("[a-z]"));
}

// FIVE.TXT holds a NUL and a CR LF pair, all counted as raw bytes; a directory, a missing file and
// an empty path all give 0, the same as an empty file.
TEST_F(PathTestsTest, FileLength) {
  WriteBytes(dir_.File("FIVE.TXT"), std::string("ab\0\r\n", 5));
  WriteBytes(dir_.File("EMPTY.TXT"), "");
  fs::create_directory(dir_.File("SUB"));
  EXPECT_EQ(FileLength(Board("FIVE.TXT")), 5);
  EXPECT_EQ(FileLength(Spaced(Board("FIVE.TXT"))), 5);
  EXPECT_EQ(FileLength(Board("EMPTY.TXT")), 0);
  EXPECT_EQ(FileLength(Board("MISSING.TXT")), 0);
  EXPECT_EQ(FileLength(Board("SUB")), 0);
  EXPECT_EQ(FileLength(""), 0);
}

// Sparse files: the lengths cost no disk space.
TEST_F(PathTestsTest, FileLengthOfTwoGibibytesIsTooLarge) {
  // 2147483647 is the largest value an int32_t holds, so it is still the real length; 2147483648
  // is the first length refused.
  WriteBytes(dir_.File("MAX.BIN"), "");
  fs::resize_file(dir_.File("MAX.BIN"), 2147483647);
  EXPECT_EQ(FileLength(Board("MAX.BIN")), 2147483647);
  WriteBytes(dir_.File("BIG.BIN"), "");
  fs::resize_file(dir_.File("BIG.BIN"), 2147483648);
  EXPECT_EQ(FileLength(Board("BIG.BIN")), kFileTooLarge);
  // 5000000000 is above 2^32; its low 32 bits are 705032704, a plausible positive length, so this
  // checks that the answer is kFileTooLarge and not that number.
  fs::resize_file(dir_.File("BIG.BIN"), 5000000000);
  EXPECT_EQ(FileLength(Board("BIG.BIN")), kFileTooLarge);
}

// The destination starts longer than the source, so any tail of "an older and longer content" left
// after the nine copied bytes fails the comparison; the source is read back too, to show it is
// unchanged.
TEST_F(PathTestsTest, CopyFileOverReplacesTheDestination) {
  WriteBytes(dir_.File("SYSPATHS.BAK"), std::string("new\0bytes", 9));
  WriteBytes(dir_.File("SYSPATHS.CFG"), "an older and longer content");
  EXPECT_TRUE(CopyFileOver(Spaced(Board("SYSPATHS.BAK")), Spaced(Board("SYSPATHS.CFG"))));
  EXPECT_EQ(ReadBytes(dir_.File("SYSPATHS.CFG")), std::string("new\0bytes", 9));
  EXPECT_EQ(ReadBytes(dir_.File("SYSPATHS.BAK")), std::string("new\0bytes", 9));

  // CREATED.CFG does not exist beforehand, so this copy has to create the destination.
  EXPECT_TRUE(CopyFileOver(Board("SYSPATHS.BAK"), Board("CREATED.CFG")));
  EXPECT_EQ(ReadBytes(dir_.File("CREATED.CFG")), std::string("new\0bytes", 9));
}

// A missing source, a destination in a missing directory and an empty source path all fail, and
// the last read shows that none of the three failures touched SYSPATHS.CFG.
TEST_F(PathTestsTest, FailedCopyLeavesTheDestinationAlone) {
  WriteBytes(dir_.File("SYSPATHS.CFG"), "kept");
  EXPECT_FALSE(CopyFileOver(Board("MISSING.BAK"), Board("SYSPATHS.CFG")));
  EXPECT_EQ(ReadBytes(dir_.File("SYSPATHS.CFG")), "kept");
  EXPECT_FALSE(CopyFileOver(Board("SYSPATHS.CFG"), Board("NO\\SUCH\\DIR.CFG")));
  EXPECT_FALSE(CopyFileOver("", Board("SYSPATHS.CFG")));
  EXPECT_EQ(ReadBytes(dir_.File("SYSPATHS.CFG")), "kept");
}

}  // namespace
}  // namespace tovak
