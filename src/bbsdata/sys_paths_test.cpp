// The directory table with its repair and backup, on board trees laid by the fixture builder.
#include "bbsdata/sys_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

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
  ErrorFlag flag = -1;
  SysPathsRecord read;
  {
    const platform::ScopedFaultHook copy_fails([](platform::FileOp op, const std::string& path) {
      return op == platform::FileOp::kCopy && path.ends_with("SYSPATHS.CFG");
    });
    read = GetSysPathsCfg(&flag);
  }
  EXPECT_EQ(Bytes(read), table);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.CFG")), short_cfg);
  EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.BAK")), table);
  EXPECT_EQ(Log(),
            std::vector<std::string>{
                "modNELB GetSysPathsCfg - SYSPATHS.CFG Error; Backup could not be restored."});
}

}  // namespace
}  // namespace tovak
