// Loading the configuration at the start of a run, on board trees laid by the fixture builder.
#include "posting/load_cfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/board_offsets.h"
#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

class LoadCfgTest : public BoardTest {};

TEST_F(LoadCfgTest, LoadCfgEndsTheRunWhenTheConfigurationCannotBeFound) {
  const std::string root = BoardText(dir_.path());
  struct Case {
    const char* name;
    BoardSpec plan;
    bool empty_cfg;
    std::string expected;
  };
  // Each case stops LoadCfg at a different point: no table file, a table of length 0, a main
  // directory that does not exist (padded with spaces, which the message drops), and no MAIN.CFG.
  const Case cases[] = {
      {"no SYSPATHS.CFG",
       {.omit = {"SYSPATHS.CFG", "SYSPATHS.BAK"}},
       false,
       "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory."},
      {"empty SYSPATHS.CFG",
       {.omit = {"SYSPATHS.BAK"}},
       true,
       "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory."},
      {"main directory missing",
       {.main_dir_text = " " + root + "\\NOPE "},
       false,
       root + "\\NOPE is an invalid directory! Check your path settings in Setwise."},
      {"no MAIN.CFG",
       {.omit = {"MAIN.CFG"}},
       false,
       "Cannot find " + root + "\\MAIN.CFG! Check your path settings in Setwise."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases share one directory, so files from the previous case are removed before Build lays the
    // tree again.
    for (const char* name : {"SYSPATHS.CFG", "SYSPATHS.BAK", "MAIN.CFG", "KQZERROR.LOG"}) {
      fs::remove(dir_.File(name));
    }
    ASSERT_NO_FATAL_FAILURE(Build(c.plan));
    // An empty table measures as length 0, just as a missing one does, so both get the same
    // closing message.
    if (c.empty_cfg) {
      ASSERT_TRUE(WriteFileBytes(dir_.File("SYSPATHS.CFG"), ""));
    }

    SysPathsRecord paths;
    MainConfigRecord main_config;
    EXPECT_EQ(LoadCfg(&paths, &main_config), c.expected);
    // Every case ends before GetMainCfg runs, so the record stays as constructed.
    EXPECT_EQ(main_config, MainConfigRecord{});
    EXPECT_FALSE(fs::exists(dir_.File("KQZERROR.LOG")));
    // The table's read writes SYSPATHS.BAK, as the next test checks; with no readable table that
    // backup must not appear.
    if (c.plan.omit.count("SYSPATHS.CFG") != 0 || c.empty_cfg) {
      EXPECT_FALSE(fs::exists(dir_.File("SYSPATHS.BAK")));  // nothing was read, nothing written
    }
  }
}

TEST_F(LoadCfgTest, LoadCfgMakesTheMainDirectoryCurrentAndLoadsMainCfg) {
  const std::string root = BoardText(dir_.path());
  // Spaces around the directory text do not count.
  ASSERT_NO_FATAL_FAILURE(Build(
      {.main_dir_text = "  " + root + " ", .time1 = "7:5", .time2 = "24:00", .post_value = -3}));
  // Started elsewhere, with a copy of the directory table.
  const std::string start = dir_.File("START");
  fs::create_directory(start);
  fs::copy_file(dir_.File("SYSPATHS.CFG"), start + "/SYSPATHS.CFG");
  // Starting outside the board shows the table is read from the current directory and the main
  // directory then becomes current.
  ScopedCurrentDir in_start(start);

  SysPathsRecord paths;
  MainConfigRecord main_config;
  EXPECT_EQ(LoadCfg(&paths, &main_config), std::nullopt);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_.path()));
  EXPECT_EQ(paths, board_.sys_paths);
  EXPECT_EQ(ReadFileBytes(start + "/SYSPATHS.BAK"), Bytes(board_.sys_paths));
  EXPECT_EQ(main_config.Text(main_config::kTime1), "07:05");
  EXPECT_EQ(main_config.Text(main_config::kTime2), "00:00");
  EXPECT_EQ(main_config.Int16(main_config::kPostValue), -3);
  // Every byte but the two times is carried as the file holds it.
  std::string expected = ReadFileBytes(dir_.File("MAIN.CFG"));
  // The two five-character times lie side by side, so ten bytes from the first one's offset are
  // replaced.
  expected.replace(offsets::kMainCfgTime1, 10, "07:0500:00");
  EXPECT_EQ(Bytes(main_config), expected);
  EXPECT_FALSE(fs::exists(dir_.File("KQZERROR.LOG")));
}

}  // namespace
}  // namespace tovak
