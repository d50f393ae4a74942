// What the POSIX file layer adds to the seam: "\" paths, dotfiles as ordinary files, permission
// bits as the read-only attribute, and a repeatable first match.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_system.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(PosixFileSystemTest, BackslashSeparatesDirectories) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.File("BBS/DATA"));
  ASSERT_TRUE(WriteFileBytes(dir.File("BBS/DATA/MAIN.CFG"), "12345"));
  const std::string data = Backslashed(dir.File("BBS/DATA"));

  EXPECT_EQ(FileAttributes(data), kAttrDirectory);
  EXPECT_EQ(FileAttributes(data + "\\MAIN.CFG"), kAttrArchive);
  EXPECT_EQ(FileSizeByName(data + "\\MAIN.CFG"), 5);
  EXPECT_EQ(FirstMatchingEntry(data + "\\*.CFG", 39), "MAIN.CFG");
  EXPECT_TRUE(CopyFileReplacing(data + "\\MAIN.CFG", data + "\\MAIN.BAK"));
  EXPECT_EQ(ReadFileBytes(dir.File("BBS/DATA/MAIN.BAK")), "12345");
  File f;
  EXPECT_TRUE(f.Open(data + "\\NEW.DAT", OpenMode::kReadWrite));
  EXPECT_TRUE(std::filesystem::exists(dir.File("BBS/DATA/NEW.DAT")));

  const std::filesystem::path before = std::filesystem::current_path();
  ASSERT_TRUE(ChangeDirectory(Backslashed(dir.File("BBS"))));
  const bool relative = FileSizeByName("DATA\\MAIN.CFG") == 5;
  std::filesystem::current_path(before);
  EXPECT_TRUE(relative);
}

// A named pipe or a device is no file to read or write: opening one fails at once, even with no
// writer at the other end of the pipe.
TEST(PosixFileSystemTest, OnlyRegularFilesOpen) {
  ScopedTempDir dir;
  ASSERT_EQ(mkfifo(dir.File("NEWS.TXT").c_str(), 0644), 0);
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    File pipe;
    EXPECT_FALSE(pipe.Open(dir.File("NEWS.TXT"), mode));
    File device;
    EXPECT_FALSE(device.Open("/dev/null", mode));
  }
}

TEST(PosixFileSystemTest, DotfilesAreOrdinaryFiles) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File(".hidden.txt"), "x"));
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), 39), ".hidden.txt");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*"), kAttrArchive), ".hidden.txt");
  EXPECT_EQ(FileAttributes(dir.File(".hidden.txt")), kAttrArchive);
}

TEST(PosixFileSystemTest, WriteProtectedFilesAreReadOnly) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("locked"), "x"));
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0444), 0);
  EXPECT_EQ(FileAttributes(dir.File("locked")), kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(FirstMatchingEntry(dir.File("lock*"), kAttrArchive), "locked");
  ASSERT_EQ(chmod(dir.File("locked").c_str(), 0200), 0);
  EXPECT_EQ(FileAttributes(dir.File("locked")), kAttrArchive);
}

TEST(PosixFileSystemTest, FirstMatchIsTheSmallestName) {
  ScopedTempDir dir;
  for (const char* name : {"c.txt", "a.txt", "b.txt", "B.txt"})
    ASSERT_TRUE(WriteFileBytes(dir.File(name), "x"));
  std::filesystem::create_directory(dir.File("0.txt"));
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), 39), "B.txt");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), 39 | kAttrDirectory), "0.txt");
  EXPECT_EQ(FirstMatchingEntry(dir.File("?.*"), 39), "B.txt");
}

TEST(PosixFileSystemTest, StarDotStarMatchesNamesWithoutADot) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("README"), "x"));
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.*"), 39), "README");
}

TEST(PosixFileSystemTest, NamesAreCaseSensitiveAsOnTheFileSystem) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("msg.txt"), "x"));
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.TXT"), 39), "");
  EXPECT_FALSE(FileAttributes(dir.File("MSG.TXT")).has_value());
}

TEST(PosixFileSystemTest, CopyOntoItselfFailsAndKeepsTheFile) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("f"), "content"));
  EXPECT_FALSE(CopyFileReplacing(dir.File("f"), dir.File("f")));
  EXPECT_FALSE(CopyFileReplacing(dir.File("f"), Backslashed(dir.File("f"))));
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "content");
}

TEST(PosixFileSystemTest, CopyFromADirectoryFails) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.File("sub"));
  ASSERT_TRUE(WriteFileBytes(dir.File("dst"), "kept"));
  EXPECT_FALSE(CopyFileReplacing(dir.File("sub"), dir.File("dst")));
  EXPECT_EQ(ReadFileBytes(dir.File("dst")), "kept");
}

TEST(PosixFileSystemTest, DrivesAreIgnored) {
  const std::filesystem::path before = std::filesystem::current_path();
  EXPECT_TRUE(ChangeDrive('C'));
  EXPECT_TRUE(ChangeDrive('z'));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace tovak::platform
