// Windows paths found through a wine prefix: a fake prefix of dosdevices links in a temporary
// folder, and WINEPREFIX and HOME set for each case.
#include "platform/posix/wine_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/native_path.h"
#include "tests/fixture_board.h"
#include "tests/scoped_env.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

// A prefix as wine lays it out: c: -> ../drive_c, z: -> /, a raw device entry c::, a UNC share,
// and a board below drive C whose folders are named in another letter case than paths give them.
class WineDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Prefix("drive_c/BBS/Msgs"));
    fs::create_directories(Prefix("dosdevices/unc/server"));
    fs::create_directories(dir_.File("share"));
    fs::create_symlink("../drive_c", Prefix("dosdevices/c:"));
    fs::create_symlink("/", Prefix("dosdevices/z:"));
    fs::create_symlink("/dev/null", Prefix("dosdevices/c::"));
    fs::create_symlink(dir_.File("share"), Prefix("dosdevices/unc/server/share"));
    ASSERT_TRUE(WriteFileBytes(Prefix("drive_c/BBS/Msgs/GENERAL.DAT"), "base"));
    ASSERT_TRUE(WriteFileBytes(Prefix("drive_c/BBS/\xC3\x89T\xC3\x89.TXT"), "summer"));
    ASSERT_TRUE(WriteFileBytes(dir_.File("share/f.txt"), "shared"));
  }

  std::string Prefix(const std::string& name = "") const {
    return dir_.File("prefix") + (name.empty() ? "" : "/" + name);
  }

  ScopedTempDir dir_;
};

TEST_F(WineDriveTest, DrivesAndSharesLeadThroughDosdevices) {
  ScopedEnv prefix("WINEPREFIX", Prefix().c_str());
  const std::string devices = Prefix("dosdevices/");
  const struct {
    std::string path;
    std::string native;
  } cases[] = {
      {"C:\\BBS\\MSGS\\GENERAL.DAT", devices + "c:/BBS/MSGS/GENERAL.DAT"},
      {"c:/bbs/msgs", devices + "c:/bbs/msgs"},
      {"C:", devices + "c:/"},
      {"C:BBS", devices + "c:/BBS"},                        // no current folder on C: its root
      {"C:\\\xC9T\xC9.TXT", devices + "c:/\xC9T\xC9.TXT"},  // bytes as they stand, first
      {"C:\\BBS\\.\\\\MSGS\\", devices + "c:/BBS/MSGS"},
      {"C:\\BBS\\..\\..\\..\\MSGS", devices + "c:/MSGS"},  // never above the root
      {"\\\\server\\share\\f.txt", devices + "unc/server/share/f.txt"},
      {"\\\\server\\share", devices + "unc/server/share/"},
      {"\\\\server\\share\\..\\..\\f.txt", devices + "unc/server/share/f.txt"},
      // Taken as they stand: no such drive, no share, and paths of no drive at all.
      {"Q:\\BBS\\MSGS", "Q:/BBS/MSGS"},
      {"\\\\server", "//server"},
      {"\\\\\\share", "///share"},
      {"BBS\\..\\MSGS", "BBS/../MSGS"},
      {"/srv/bbs/../x", "/srv/bbs/../x"},
      {"\\SYSOPS.DAT", "/SYSOPS.DAT"},  // no Windows current folder: a POSIX board's path
      {"1:\\BBS", "1:/BBS"},
  };
  for (const auto& c : cases) EXPECT_EQ(NativePath(c.path), c.native) << c.path;
}

// Each way a board path went astray, as a row: the file a path reaches is told by its content.
// Drive C holds the board's main directory C:\NELB; C:\BBS is a link to a folder elsewhere, as a
// sysop may keep one; names with accents are stored in UTF-8, as wine stores them.
TEST_F(WineDriveTest, BoardPathsReachTheFilesWindowsWould) {
  ScopedEnv prefix("WINEPREFIX", Prefix().c_str());
  const std::string elsewhere = dir_.File("elsewhere");
  fs::create_directories(elsewhere + "/deep/BBS");
  fs::create_directories(elsewhere + "/deep/MSGS");
  fs::create_directory_symlink(elsewhere + "/deep/BBS", Prefix("drive_c/BBS/Link"));
  fs::create_directories(Prefix("drive_c/MSGS"));
  fs::create_directories(Prefix("MSGS"));
  fs::create_directories(Prefix("drive_c/NELB/MSGS"));
  fs::create_directories(dir_.File("plain"));
  const std::pair<std::string, std::string> files[] = {
      {Prefix("drive_c/NELB/NEWS.TXT"), "main folder news"},
      {Prefix("drive_c/NEWS.TXT"), "drive root news"},
      {Prefix("drive_c/MSGS/GENERAL.DAT"), "drive MSGS"},
      {Prefix("MSGS/GENERAL.DAT"), "inside the prefix"},
      {elsewhere + "/deep/MSGS/GENERAL.DAT"s, "beside the link target"},
      {Prefix("drive_c/NELB/MSGS/CAF\xC3\x89.DAT"), "cafe in UTF-8"},
      {Prefix("drive_c/NELB/MSGS/M\xC3\x9CLL.DAT"), "muell in UTF-8"},
      {Prefix("drive_c/NELB/MSGS/R\xC3\x89SUM\xC3\x89.DAT"), "resume in UTF-8"},
      {Prefix("drive_c/NELB/MSGS/CAF\xC3\xA9.txt"), "cafe text"},
      {dir_.File("plain/CAF\xC3\x89.DAT"), "plain cafe in UTF-8"},
  };
  for (const auto& [path, content] : files) ASSERT_TRUE(WriteFileBytes(path, content));
  // A POSIX path, written with "/": with a Windows current folder, "\NAME" is on its drive.
  const std::string plain = dir_.File("plain");

  const struct {
    const char* why;
    std::string path;     // read with the current folder C:\NELB
    const char* content;  // what the path reaches; nullptr: nothing
    std::string created;  // for a path that reaches nothing: the file its creation makes
  } cases[] = {
      {"1: a name in the board's code page finds it in UTF-8", "C:\\NELB\\MSGS\\CAF\xC9.DAT",
       "cafe in UTF-8", ""},
      {"1: on a POSIX path too", plain + "/CAF\xC9.DAT", "plain cafe in UTF-8", ""},
      {"1: /FILE the same", "C:\\NELB\\MSGS\\Caf\xE9.txt", "cafe text", ""},
      {"1: a new base is named in UTF-8", "C:\\NELB\\MSGS\\CR\xC8ME.DAT", nullptr,
       Prefix("drive_c/NELB/MSGS/CR\xC3\x88ME.DAT")},
      {"2: only the case pairs of the code page match", "C:\\NELB\\MSGS\\r\xE9sum\xE9.dat",
       "resume in UTF-8", ""},
      {"2: I grave is not U umlaut", "C:\\NELB\\MSGS\\M\xCCLL.DAT", nullptr,
       Prefix("drive_c/NELB/MSGS/M\xC3\x8CLL.DAT")},
      {"3: .. after a link, by name", "C:\\BBS\\Link\\..\\..\\MSGS\\GENERAL.DAT", "drive MSGS", ""},
      {"3: .. at the root stays on the drive", "C:\\..\\MSGS\\GENERAL.DAT", "drive MSGS", ""},
      {"4: C:NAME in the current folder of C", "C:NEWS.TXT", "main folder news", ""},
      {"4: C:\\NAME at the root", "C:\\NEWS.TXT", "drive root news", ""},
      {"7: \\NAME on the current folder's drive", "\\NEWS.TXT", "drive root news", ""},
      {"7: a new \\NAME stays on the drive", "\\SYSOPS.DAT", nullptr, Prefix("drive_c/SYSOPS.DAT")},
  };
  const fs::path before = fs::current_path();
  ASSERT_TRUE(ChangeDirectory("C:\\NELB"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    File file;
    if (c.content != nullptr) {
      ASSERT_TRUE(file.Open(c.path, OpenMode::kRead));
      char buffer[64];
      size_t got = 0;
      ASSERT_TRUE(file.ReadAt(0, buffer, sizeof buffer, &got));
      EXPECT_EQ(std::string(buffer, got), c.content);
    } else {
      EXPECT_FALSE(file.Open(c.path, OpenMode::kRead));
      ASSERT_TRUE(file.Open(c.path, OpenMode::kReadWrite));
      EXPECT_TRUE(file.created());
      EXPECT_TRUE(fs::exists(c.created));
    }
  }
  // "C:NAME" on another drive than the current folder's is at that drive's root.
  fs::create_directory_symlink("../drive_c", Prefix("dosdevices/d:"));
  EXPECT_EQ(NativePath("D:NEWS.TXT"), Prefix("dosdevices/d:/NEWS.TXT"));
  // A POSIX current folder forgets the Windows one: "\NAME" is a POSIX path again.
  ASSERT_TRUE(ChangeDirectory(before.string()));
  EXPECT_EQ(NativePath("\\SYSOPS.DAT"), "/SYSOPS.DAT");
  EXPECT_EQ(NativePath("C:NEWS.TXT"), Prefix("dosdevices/c:/NEWS.TXT"));
}

// Two files for one board name, one in UTF-8 beside one in the code page (as earlier versions of
// the native program made): the one as typed is used, and the file layer tells of the other.
TEST_F(WineDriveTest, TwoFormsOfOneNameAreNoted) {
  ASSERT_TRUE(WriteFileBytes(dir_.File("CAF\xC9.DAT"), "code page"));
  ASSERT_TRUE(WriteFileBytes(dir_.File("CAF\xC3\x89.DAT"), "utf-8"));
  TakeFileNotes();
  EXPECT_EQ(FileSizeByName(dir_.File("CAF\xC9.DAT")), 9);
  EXPECT_EQ(FileSizeByName(dir_.File("caf\xE9.dat")), 9);  // the same by its letters
  const std::vector<std::string> notes = TakeFileNotes();
  ASSERT_EQ(notes.size(), 1u);  // one line for the name, however often it is looked up
  EXPECT_NE(notes[0].find("CAF\xC9.DAT (used) and its UTF-8 form CAF\xC3\x89.DAT"),
            std::string::npos)
      << notes[0];
  EXPECT_EQ(TakeFileNotes(), std::vector<std::string>{});
}

TEST_F(WineDriveTest, TheFileLayerFindsTheBoardBelowADrive) {
  ScopedEnv prefix("WINEPREFIX", Prefix().c_str());
  EXPECT_EQ(FileAttributes("C:\\"), kAttrDirectory);
  EXPECT_EQ(FileAttributes("c:\\bbs\\MSGS"), kAttrDirectory);
  EXPECT_EQ(FileSizeByName("C:\\BBS\\MSGS\\general.dat"), 4);
  EXPECT_EQ(FileSizeByName("C:\\bbs\\\xC9T\xC9.TXT"), 6);  // stored in UTF-8
  EXPECT_EQ(FileSizeByName("C:\\bbs\\\xE9t\xE9.txt"), 6);  // accented letters in the other case
  EXPECT_EQ(FileSizeByName("\\\\server\\share\\F.TXT"), 6);
  EXPECT_EQ(FileSizeByName("Z:" + dir_.File("share/f.txt")), 6);
  EXPECT_EQ(FirstMatchingEntry("C:\\BBS\\MSGS\\*.DAT", 39), "GENERAL.DAT");
  // A new file goes into the folder found, under its name as typed.
  File created;
  ASSERT_TRUE(created.Open("C:\\BBS\\MSGS\\GENERAL.BIN", OpenMode::kReadWrite));
  EXPECT_TRUE(created.created());
  EXPECT_TRUE(fs::exists(Prefix("drive_c/BBS/Msgs/GENERAL.BIN")));

  const fs::path before = fs::current_path();
  const bool moved = ChangeDirectory("C:\\BBS\\MSGS").ok();
  const fs::path now = fs::current_path();
  ChangeDirectory(before.string());
  ASSERT_TRUE(moved);
  EXPECT_EQ(now, fs::path(Prefix("drive_c/BBS/Msgs")));
}

// Where wine would refuse the prefix, the path stays as it is, a board's folder is not found, and
// the file layer says why.
TEST_F(WineDriveTest, APrefixWineRefusesFindsNoDriveAndSaysWhy) {
  fs::create_directories(dir_.File("home"));
  fs::create_directory_symlink(Prefix(), dir_.File("home/.wine"));
  ASSERT_TRUE(WriteFileBytes(dir_.File("afile"), ""));
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  const struct {
    std::optional<std::string> wine_prefix;  // nullopt: unset
    std::string home;
    std::string path;
    std::string why;  // empty when the drive is found
  } cases[] = {
      {std::nullopt, dir_.File("home"), "C:\\BBS", ""},  // $HOME/.wine
      {"", dir_.File("home"), "C:\\BBS", ""},
      {std::nullopt, dir_.path(), "C:\\BBS",
       "wine prefix " + dir_.path() + "/.wine ($HOME/.wine) does not exist"},
      {"prefix", dir_.File("home"), "C:\\BBS",
       "wine prefix prefix (WINEPREFIX) is not an absolute path"},  // no fall-back to HOME
      {"/nonexistent/prefix", dir_.File("home"), "C:\\BBS",
       "wine prefix /nonexistent/prefix (WINEPREFIX) does not exist"},
      {dir_.File("afile"), dir_.File("home"), "C:\\BBS",
       "wine prefix " + dir_.File("afile") + " (WINEPREFIX) is not a folder"},
      {std::nullopt, "", "C:\\BBS", "wine prefix /.wine ($HOME/.wine) does not exist"},
      {Prefix(), "", "Q:\\BBS", "wine prefix " + Prefix() + " has no drive entry dosdevices/q:"},
      {Prefix(), "", "/srv/bbs", ""},  // not a drive path: nothing to tell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wine_prefix.value_or("(unset)") + " " + c.home + " " + c.path);
    ScopedEnv prefix("WINEPREFIX", c.wine_prefix ? c.wine_prefix->c_str() : nullptr);
    ScopedEnv home("HOME", c.home.c_str());
    const bool found = c.why.empty() && c.path.starts_with("C:");
    EXPECT_EQ(FullWindowsPath(c.path) && WineDrivePath(*FullWindowsPath(c.path)), found);
    EXPECT_EQ(FileAttributes(c.path).has_value(), found);
    EXPECT_EQ(WhyPathUnreachable(c.path), c.why);
  }
  ScopedEnv no_prefix("WINEPREFIX", nullptr);
  ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(WhyPathUnreachable("C:\\BBS"), "no wine prefix: neither WINEPREFIX nor HOME is set");
  fs::current_path(before);
}

TEST_F(WineDriveTest, APrefixOfAnotherUserFindsNoDrive) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the prefix to another user";
  ScopedEnv prefix("WINEPREFIX", Prefix().c_str());
  ASSERT_EQ(chown(Prefix().c_str(), 65534, 65534), 0);
  EXPECT_EQ(WinePrefix(), "");
  EXPECT_EQ(NativePath("C:\\BBS"), "C:/BBS");
  EXPECT_EQ(WhyPathUnreachable("C:\\BBS"), "wine prefix " + Prefix() +
                                               " (WINEPREFIX) belongs to user id 65534, not to "
                                               "this user (id 0)");
  ASSERT_EQ(chown(Prefix().c_str(), 0, 0), 0);
  EXPECT_EQ(WinePrefix(), Prefix());
}

}  // namespace
}  // namespace tovak::platform
