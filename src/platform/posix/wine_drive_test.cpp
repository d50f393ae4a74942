// Windows paths found through a wine prefix: a fake prefix of dosdevices links in a temporary
// folder, and WINEPREFIX and HOME set for each case.
#include "platform/posix/wine_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/native_path.h"
#include "tests/fixture_board.h"
#include "tests/scoped_env.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

namespace fs = std::filesystem;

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
    std::optional<std::string> native;
  } cases[] = {
      {"C:\\BBS\\MSGS\\GENERAL.DAT", devices + "c:/BBS/MSGS/GENERAL.DAT"},
      {"c:/bbs/msgs", devices + "c:/bbs/msgs"},
      {"C:", devices + "c:"},
      {"C:BBS", devices + "c:/BBS"},
      {"C:\\\xC9T\xC9.TXT", devices + "c:/\xC3\x89T\xC3\x89.TXT"},  // names as wine stores them
      {"\\\\server\\share\\f.txt", devices + "unc/server/share/f.txt"},
      {"\\\\server\\share", devices + "unc/server/share"},
      {"Q:\\BBS", std::nullopt},  // no such drive
      {"\\\\server", std::nullopt},
      {"\\\\\\share", std::nullopt},
      {"BBS\\MSGS", std::nullopt},
      {"/srv/bbs", std::nullopt},
      {"1:\\BBS", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WineDrivePath(c.path), c.native) << c.path;
  EXPECT_EQ(NativePath("Q:\\BBS\\MSGS"), "Q:/BBS/MSGS");  // taken as it stands
}

TEST_F(WineDriveTest, TheFileLayerFindsTheBoardBelowADrive) {
  ScopedEnv prefix("WINEPREFIX", Prefix().c_str());
  EXPECT_EQ(FileAttributes("C:\\"), kAttrDirectory);
  EXPECT_EQ(FileAttributes("c:\\bbs\\MSGS"), kAttrDirectory);
  EXPECT_EQ(FileSizeByName("C:\\BBS\\MSGS\\general.dat"), 4);
  EXPECT_EQ(FileSizeByName("C:\\bbs\\\xC9T\xC9.TXT"), 6);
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
  fs::current_path(before);
  ASSERT_TRUE(moved);
  EXPECT_EQ(now, fs::path(Prefix("drive_c/BBS/Msgs")));
}

// Where wine would refuse the prefix, the path stays as it is, and a board's folder is not found.
TEST_F(WineDriveTest, APrefixWineRefusesFindsNoDrive) {
  fs::create_directories(dir_.File("home"));
  fs::create_directory_symlink(Prefix(), dir_.File("home/.wine"));
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  const struct {
    const char* wine_prefix;
    std::string home;
    bool found;
  } cases[] = {
      {nullptr, dir_.File("home"), true},  // $HOME/.wine
      {"", dir_.File("home"), true},
      {nullptr, dir_.path(), false},         // no .wine in HOME
      {"prefix", dir_.File("home"), false},  // relative: refused, no fall-back to HOME
      {"/nonexistent/prefix", dir_.File("home"), false},
  };
  for (const auto& c : cases) {
    ScopedEnv prefix("WINEPREFIX", c.wine_prefix);
    ScopedEnv home("HOME", c.home.c_str());
    EXPECT_EQ(WineDrivePath("C:\\BBS").has_value(), c.found)
        << (c.wine_prefix ? c.wine_prefix : "(unset)") << " " << c.home;
    EXPECT_EQ(FileAttributes("C:\\BBS").has_value(), c.found);
  }
  fs::current_path(before);
}

TEST_F(WineDriveTest, APrefixOfAnotherUserFindsNoDrive) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the prefix to another user";
  ScopedEnv prefix("WINEPREFIX", Prefix().c_str());
  ASSERT_EQ(chown(Prefix().c_str(), 65534, 65534), 0);
  EXPECT_EQ(WinePrefix(), "");
  EXPECT_EQ(WineDrivePath("C:\\BBS"), std::nullopt);
  ASSERT_EQ(chown(Prefix().c_str(), 0, 0), 0);
  EXPECT_EQ(WinePrefix(), Prefix());
}

}  // namespace
}  // namespace tovak::platform
