// The program's version stamp in the version table, on board trees laid by the fixture builder.
#include "bbsdata/version_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// The suite adds nothing of its own: it runs on BoardTest's Build, dir_, board_ and Log.
class VersionTableTest : public BoardTest {};

TEST_F(VersionTableTest, UpdateKQZDatStampsOnlyTheProgramsSlot) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string before = ReadFileBytes(dir_.File("KQZDATA.DAT"));
  // 261 bytes is the whole record: the 6-byte field plus seventeen 15-byte slots.
  ASSERT_EQ(before.size(), 261u);
  UpdateKQZDat(board_.sys_paths);
  std::string expected = before;
  // The version is padded with spaces to the slot's 15 bytes: ten characters plus five spaces.
  expected.replace(offsets::kVersionTableTovakSlot, 15, "1.9.130628     ");
  EXPECT_EQ(ReadFileBytes(dir_.File("KQZDATA.DAT")), expected);

  // With the file gone, the update writes a fresh record: zero bytes everywhere but slot 14.
  fs::remove(dir_.File("KQZDATA.DAT"));
  UpdateKQZDat(board_.sys_paths);
  EXPECT_EQ(ReadFileBytes(dir_.File("KQZDATA.DAT")),
            std::string(offsets::kVersionTableTovakSlot, '\0') + "1.9.130628     " +
                std::string(45, '\0'));
  // Neither run logs anything, so an entry here would mean a failed write.
  EXPECT_FALSE(fs::exists(dir_.File("KQZERROR.LOG")));
}

TEST_F(VersionTableTest, UpdateKQZDatOnlyLogsItsFailure) {
  // The main directory names a missing subdirectory, so the write has nowhere to go.
  ASSERT_NO_FATAL_FAILURE(
      Build({.main_dir_text = BoardText(dir_.path()) + "\\GONE", .omit = {"MAIN.CFG"}}));
  UpdateKQZDat(board_.sys_paths);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  // rfind from position 0 is a starts-with test on the entry Log returns.
  EXPECT_EQ(log[0].rfind("modMottlek UpdateKQZDat - ", 0), 0u) << log[0];
  // A failed update does not create the missing main directory.
  EXPECT_FALSE(fs::exists(dir_.File("GONE")));
}

}  // namespace
}  // namespace tovak
