// The directory table with its repair and backup, configuration loading, MAIN.CFG's times and the
// version stamp, on board trees laid by the fixture builder.
#include "bbsdata/sys_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fault_injection.h"
#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// The root as the directory table names it: the board joins directories with "\".
std::string BoardText(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(NormalizeTimeTest, FitsHoursAndMinutesToTwoCharacters) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"8:5", "08:05"},
      {"23:59", "23:59"},
      {"00:00", "00:00"},
      {"24:00", "00:00"},               // hours above 23
      {"12:60", "12:00"},               // minutes above 59
      {"-1:30", "00:30"},               // below 0
      {"7", "07:00"},                   // no ":": the minutes part is empty
      {"ab:cd", "00:00"},               // no number reads as 0
      {"     ", "00:00"},               // trimmed to nothing
      {std::string(5, '\0'), "00:00"},  // NULs are not trimmed but hold no number
      {"1:2:3", "01:02"},               // split at the first ":" only
      {"7.5:30", "7.:30"},              // the decimal text is cut to two characters
      {" 9:07", "09:07"},
      {"0.5:1", ".5:01"},  // no zero before the point
      {"9e999", ""},       // a number too large to hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeTime(c.text), c.expected) << "\"" << c.text << "\"";
  }
}

class SysPathsTest : public BoardTest {};

TEST_F(SysPathsTest, DirectoryTableIsRepairedFromItsBackupAndTheBackupRefreshed) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string table = Bytes(board_.sys_paths);
  std::string other = table;  // a different but valid table in the backup
  other.replace(40, 40, std::string(40, 'B'));
  const std::string no_backup_log =
      "modNELB GetSysPathsCfg - SYSPATHS.CFG Error; No backup was available to restore.";

  struct Case {
    const char* name;
    std::string cfg;
    std::optional<std::string> bak;
    std::string expected_record;  // also what SYSPATHS.BAK holds afterwards
    std::string expected_cfg;
    std::vector<std::string> expected_log;
  };
  const Case cases[] = {
      {"complete", table, other, table, table, {}},
      {"complete, no backup", table, std::nullopt, table, table, {}},
      {"longer than a record", table + "xyz", other, table, table + "xyz", {}},
      {"short, backup restored", table.substr(0, 200), other, other, other, {}},
      {"short, no backup",
       table.substr(0, 200),
       std::nullopt,
       table.substr(0, 200) + std::string(200, '\0'),
       table.substr(0, 200),
       {no_backup_log}},
      {"empty, no backup", "", std::nullopt, std::string(400, '\0'), "", {no_backup_log}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File("KQZERROR.LOG"));
    fs::remove(dir_.File("SYSPATHS.BAK"));
    ASSERT_TRUE(WriteFileBytes(dir_.File("SYSPATHS.CFG"), c.cfg));
    if (c.bak) {
      ASSERT_TRUE(WriteFileBytes(dir_.File("SYSPATHS.BAK"), *c.bak));
    }

    ErrorFlag flag = -1;
    const SysPathsRecord record = GetSysPathsCfg(&flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Bytes(record), c.expected_record);
    EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.BAK")), c.expected_record);
    EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.CFG")), c.expected_cfg);
    EXPECT_EQ(Log(), c.expected_log);
  }
}

TEST_F(SysPathsTest, MissingDirectoryTableFailsWithoutTouchingTheBackup) {
  ASSERT_NO_FATAL_FAILURE(Build());
  fs::remove(dir_.File("SYSPATHS.CFG"));
  ASSERT_TRUE(WriteFileBytes(dir_.File("SYSPATHS.BAK"), "old"));
  ErrorFlag flag = 0;
  EXPECT_EQ(GetSysPathsCfg(&flag), SysPathsRecord{});
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.BAK")), "old");
  EXPECT_FALSE(fs::exists(dir_.File("SYSPATHS.CFG")));
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetSysPathsCfg - ", 0), 0u) << log[0];
}

TEST_F(SysPathsTest, BackupThatCannotBeWrittenFailsButReturnsTheTableRead) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"SYSPATHS.BAK"}}));
  fs::create_directory(dir_.File("SYSPATHS.BAK"));  // not a file: opening it for writing fails
  ErrorFlag flag = 0;
  EXPECT_EQ(GetSysPathsCfg(&flag), board_.sys_paths);
  EXPECT_EQ(flag, -1);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetSysPathsCfg - ", 0), 0u) << log[0];
}

// The machine refuses to replace SYSPATHS.CFG (a read-only or locked file): the backup's table is
// still used, and the damaged file stays as it was.
TEST_F(SysPathsTest, BackupIsUsedEvenWhenItCannotBeCopiedBack) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string table = Bytes(board_.sys_paths);
  const std::string short_cfg = table.substr(0, 200);
  ASSERT_TRUE(WriteFileBytes(dir_.File("SYSPATHS.CFG"), short_cfg));
  platform::SetFaultHook([](platform::FileOp op, const std::string& path) {
    return op == platform::FileOp::kCopy && path.ends_with("SYSPATHS.CFG");
  });

  ErrorFlag flag = -1;
  const SysPathsRecord read = GetSysPathsCfg(&flag);
  platform::SetFaultHook(nullptr);
  EXPECT_EQ(Bytes(read), table);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.CFG")), short_cfg);
  EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.BAK")), table);
  EXPECT_EQ(Log(),
            std::vector<std::string>{
                "modNELB GetSysPathsCfg - SYSPATHS.CFG Error; Backup could not be restored."});
}

TEST_F(SysPathsTest, LoadCfgEndsTheRunWhenTheConfigurationCannotBeFound) {
  const std::string root = BoardText(dir_.path());
  struct Case {
    const char* name;
    BoardSpec plan;
    bool empty_cfg;
    std::string expected;
  };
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
    for (const char* name : {"SYSPATHS.CFG", "SYSPATHS.BAK", "MAIN.CFG", "KQZERROR.LOG"}) {
      fs::remove(dir_.File(name));
    }
    ASSERT_NO_FATAL_FAILURE(Build(c.plan));
    if (c.empty_cfg) {
      ASSERT_TRUE(WriteFileBytes(dir_.File("SYSPATHS.CFG"), ""));
    }

    SysPathsRecord paths;
    MainConfigRecord main_config;
    EXPECT_EQ(LoadCfg(&paths, &main_config), c.expected);
    EXPECT_EQ(main_config, MainConfigRecord{});
    EXPECT_FALSE(fs::exists(dir_.File("KQZERROR.LOG")));
    if (c.plan.omit.count("SYSPATHS.CFG") != 0 || c.empty_cfg) {
      EXPECT_FALSE(fs::exists(dir_.File("SYSPATHS.BAK")));  // nothing was read, nothing written
    }
  }
}

TEST_F(SysPathsTest, LoadCfgMakesTheMainDirectoryCurrentAndLoadsMainCfg) {
  const std::string root = BoardText(dir_.path());
  // Spaces around the directory text do not count.
  ASSERT_NO_FATAL_FAILURE(Build(
      {.main_dir_text = "  " + root + " ", .time1 = "7:5", .time2 = "24:00", .post_value = -3}));
  // Started elsewhere, with a copy of the directory table.
  const std::string start = dir_.File("START");
  fs::create_directory(start);
  fs::copy_file(dir_.File("SYSPATHS.CFG"), start + "/SYSPATHS.CFG");
  ScopedCurrentDir in_start(start);

  SysPathsRecord paths;
  MainConfigRecord main_config;
  EXPECT_EQ(LoadCfg(&paths, &main_config), std::nullopt);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_.path()));
  EXPECT_EQ(paths, board_.sys_paths);
  EXPECT_EQ(ReadFileBytes(start + "/SYSPATHS.BAK"), Bytes(board_.sys_paths));
  EXPECT_EQ(main_config.Text(sys_paths::kTime1), "07:05");
  EXPECT_EQ(main_config.Text(sys_paths::kTime2), "00:00");
  EXPECT_EQ(main_config.Int16(sys_paths::kPostValue), -3);
  // Every byte but the two times is carried as the file holds it.
  std::string expected = ReadFileBytes(dir_.File("MAIN.CFG"));
  expected.replace(212, 10, "07:0500:00");
  EXPECT_EQ(Bytes(main_config), expected);
  EXPECT_FALSE(fs::exists(dir_.File("KQZERROR.LOG")));
}

TEST_F(SysPathsTest, GetMainCfgStoresATimeThatCannotBeNormalisedAsSpaces) {
  ASSERT_NO_FATAL_FAILURE(Build({.time1 = "9e999", .time2 = "ab:cd"}));
  ErrorFlag flag = -1;
  const MainConfigRecord main_config = GetMainCfg(board_.sys_paths, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(main_config.Text(sys_paths::kTime1), "     ");
  EXPECT_EQ(main_config.Text(sys_paths::kTime2), "00:00");
}

TEST_F(SysPathsTest, GetMainCfgOfAMissingFileFailsWithAZeroedRecord) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"MAIN.CFG"}}));
  ErrorFlag flag = 0;
  EXPECT_EQ(GetMainCfg(board_.sys_paths, &flag), MainConfigRecord{});
  EXPECT_EQ(flag, -1);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetMainCfg - ", 0), 0u) << log[0];
}

TEST_F(SysPathsTest, UpdateKQZDatStampsOnlyTheProgramsSlot) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string before = ReadFileBytes(dir_.File("KQZDATA.DAT"));
  ASSERT_EQ(before.size(), 261u);
  UpdateKQZDat(board_.sys_paths);
  std::string expected = before;
  expected.replace(201, 15, "1.9.130628     ");
  EXPECT_EQ(ReadFileBytes(dir_.File("KQZDATA.DAT")), expected);

  fs::remove(dir_.File("KQZDATA.DAT"));
  UpdateKQZDat(board_.sys_paths);
  EXPECT_EQ(ReadFileBytes(dir_.File("KQZDATA.DAT")),
            std::string(201, '\0') + "1.9.130628     " + std::string(45, '\0'));
  EXPECT_FALSE(fs::exists(dir_.File("KQZERROR.LOG")));
}

TEST_F(SysPathsTest, UpdateKQZDatOnlyLogsItsFailure) {
  ASSERT_NO_FATAL_FAILURE(
      Build({.main_dir_text = BoardText(dir_.path()) + "\\GONE", .omit = {"MAIN.CFG"}}));
  UpdateKQZDat(board_.sys_paths);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modMottlek UpdateKQZDat - ", 0), 0u) << log[0];
  EXPECT_FALSE(fs::exists(dir_.File("GONE")));
}

}  // namespace
}  // namespace tovak
