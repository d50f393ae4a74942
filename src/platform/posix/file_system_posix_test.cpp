// What the POSIX file layer adds to the seam: "\" paths, dotfiles as ordinary files, permission
// bits as the read-only attribute, and a repeatable first match.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fault_injection.h"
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

// A board's records and its operator's command lines name files in any letter case; every service
// finds the file the entries name, so a post never lands in a second file beside the board's own.
TEST(PosixFileSystemTest, NamesMatchWithoutRegardToLetterCase) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.File("BBS/MSGS"));
  ASSERT_TRUE(WriteFileBytes(dir.File("BBS/MSGS/GENERAL.DAT"), "base"));
  ASSERT_TRUE(WriteFileBytes(dir.File("BBS/MSGS/\xC9T\xC9.TXT"), "summer"));
  const std::string msgs = Backslashed(dir.File("bbs/msgs"));

  EXPECT_EQ(FileAttributes(msgs), kAttrDirectory);
  EXPECT_EQ(FileSizeByName(msgs + "\\general.dat"), 4);
  EXPECT_EQ(FileSizeByName(msgs + "\\\xE9t\xE9.txt"), 6);  // Windows-1252 letter pairs
  EXPECT_EQ(FirstMatchingEntry(msgs + "\\gen*.dat", 39), "GENERAL.DAT");
  File base;
  ASSERT_TRUE(base.Open(msgs + "\\General.Dat", OpenMode::kReadWrite));
  EXPECT_TRUE(base.WriteAt(4, "+", 1));
  EXPECT_TRUE(base.Close());
  EXPECT_EQ(ReadFileBytes(dir.File("BBS/MSGS/GENERAL.DAT")), "base+");
  // A new file goes into the directories found, under its name as typed.
  File created;
  ASSERT_TRUE(created.Open(msgs + "\\news.bin", OpenMode::kReadWrite));
  EXPECT_TRUE(std::filesystem::exists(dir.File("BBS/MSGS/news.bin")));
  EXPECT_TRUE(CopyFileReplacing(msgs + "\\GENERAL.dat", msgs + "\\NEWS.BIN"));
  EXPECT_EQ(ReadFileBytes(dir.File("BBS/MSGS/news.bin")), "base+");
  EXPECT_FALSE(CopyFileReplacing(msgs + "\\news.BIN", msgs + "\\News.bin"));
  EXPECT_TRUE(RemoveFile(msgs + "\\NEWS.BIN"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("BBS/MSGS/news.bin")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("BBS/MSGS")),
                          std::filesystem::directory_iterator()),
            2);

  const std::filesystem::path before = std::filesystem::current_path();
  const bool moved = ChangeDirectory(msgs).ok();
  const std::filesystem::path now = std::filesystem::current_path();
  std::filesystem::current_path(before);
  ASSERT_TRUE(moved);
  EXPECT_EQ(now, std::filesystem::path(dir.File("BBS/MSGS")));
}

// Where names differ only in case, the one named exactly is taken, then the smallest.
TEST(PosixFileSystemTest, AnExactNameComesFirst) {
  ScopedTempDir dir;
  for (const char* name : {"news.txt", "NEWS.TXT", "News.txt"}) {
    ASSERT_TRUE(WriteFileBytes(dir.File(name), name));
  }
  const auto read = [](const std::string& path) {
    File f;
    char buffer[16];
    size_t got = 0;
    if (!f.Open(path, OpenMode::kRead) || !f.ReadAt(0, buffer, sizeof buffer, &got))
      return std::string();
    return std::string(buffer, got);
  };
  EXPECT_EQ(read(dir.File("News.txt")), "News.txt");
  EXPECT_EQ(read(dir.File("news.txt")), "news.txt");
  EXPECT_EQ(read(dir.File("nEWS.txt")), "NEWS.TXT");
  EXPECT_EQ(read(dir.File("nothing.txt")), "");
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

// A write that fails part way (a full disk) puts the destination's bytes back, whether it was
// longer or shorter than the source.
TEST(PosixFileSystemTest, ACopyTheDiskCannotTakeLeavesTheDestinationAsItWas) {
  for (const std::string kept : {"an older and longer table", "short"}) {
    SCOPED_TRACE(kept);
    ScopedTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.File("src"), "the source table"));
    ASSERT_TRUE(WriteFileBytes(dir.File("dst"), kept));
    const std::string dst = dir.File("dst");
    {
      // The first write fails half done; the put-back goes through.
      bool failed = false;
      const ScopedFaultHook full([&](FileOp op, const std::string& path) {
        return op == FileOp::kWrite && path == dst && !failed && (failed = true);
      });
      EXPECT_FALSE(CopyFileReplacing(dir.File("src"), dst));
    }
    EXPECT_EQ(ReadFileBytes(dst), kept);
  }
}

TEST(PosixFileSystemTest, DrivesAreIgnored) {
  const std::filesystem::path before = std::filesystem::current_path();
  EXPECT_TRUE(ChangeDrive('C'));
  EXPECT_TRUE(ChangeDrive('z'));
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace tovak::platform
