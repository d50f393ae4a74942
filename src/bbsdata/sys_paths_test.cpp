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
  const std::string zeroed(400, '\0');  // whole, but names no main directory
  std::string astray = table;           // whole, but its main directory is not there
  astray.replace(0, 40, (BoardText(dir_.File("GONE")) + std::string(40, ' ')).substr(0, 40));
  const std::string short_table = table.substr(0, 200);
  const std::string no_backup_log =
      "modNELB GetSysPathsCfg - SYSPATHS.CFG Error; No backup was available to restore.";
  const std::string restored_log =
      "modNELB GetSysPathsCfg - SYSPATHS.CFG Error; Main directory not found, backup restored.";

  struct Case {
    const char* name;
    std::string cfg;
    std::optional<std::string> bak;
    std::string expected_record;
    std::string expected_cfg;
    std::optional<std::string> expected_bak;  // nullopt: still missing
    std::vector<std::string> expected_log;
  };
  const Case cases[] = {
      {"complete", table, other, table, table, table, {}},
      {"complete, no backup", table, std::nullopt, table, table, table, {}},
      {"longer than a record", table + "xyz", other, table, table + "xyz", table, {}},
      {"short, backup restored", short_table, other, other, other, other, {}},
      {"short, no backup",
       short_table,
       std::nullopt,
       short_table + std::string(200, '\0'),
       short_table,
       short_table + std::string(200, '\0'),
       {no_backup_log}},
      // A table without a main directory never becomes the backup.
      {"empty, no backup", "", std::nullopt, zeroed, "", std::nullopt, {no_backup_log}},
      {"zeroed, backup restored", zeroed, other, other, other, other, {restored_log}},
      {"main directory gone, backup restored", astray, other, other, other, other, {restored_log}},
      {"zeroed, no backup", zeroed, std::nullopt, zeroed, zeroed, std::nullopt, {}},
      {"zeroed, backup as bad", zeroed, astray, zeroed, zeroed, astray, {}},
      {"zeroed, short backup", zeroed, short_table, zeroed, zeroed, short_table, {}},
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
    EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.CFG")), c.expected_cfg);
    if (c.expected_bak) {
      EXPECT_EQ(ReadFileBytes(dir_.File("SYSPATHS.BAK")), *c.expected_bak);
    } else {
      EXPECT_FALSE(fs::exists(dir_.File("SYSPATHS.BAK")));
    }
    EXPECT_EQ(Log(), c.expected_log);
  }
}

// A backup that already holds the table is not written again: no write, so nothing a power cut
// could tear. A write here would fail and be logged.
TEST_F(SysPathsTest, AnUnchangedBackupIsNotWritten) {
  ASSERT_NO_FATAL_FAILURE(Build());
  ASSERT_EQ(ReadFileBytes(dir_.File("SYSPATHS.BAK")), Bytes(board_.sys_paths));
  const platform::ScopedFaultHook writes_fail([](platform::FileOp op, const std::string& path) {
    return (op == platform::FileOp::kWrite || op == platform::FileOp::kCopy) &&
           path.ends_with("SYSPATHS.BAK");
  });
  ErrorFlag flag = -1;
  EXPECT_EQ(GetSysPathsCfg(&flag), board_.sys_paths);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Log(), std::vector<std::string>{});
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

// A backup made anew that the disk cannot take whole is removed, not left torn.
TEST_F(SysPathsTest, ANewBackupTheDiskCannotTakeIsNotLeftTorn) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"SYSPATHS.BAK"}}));
  ErrorFlag flag = 0;
  SysPathsRecord read;
  {
    const platform::ScopedFaultHook full([](platform::FileOp op, const std::string& path) {
      return op == platform::FileOp::kWrite && path.ends_with("SYSPATHS.BAK");
    });
    read = GetSysPathsCfg(&flag);
  }
  EXPECT_EQ(read, board_.sys_paths);
  EXPECT_EQ(flag, -1);
  EXPECT_FALSE(fs::exists(dir_.File("SYSPATHS.BAK")));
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
