// The system statistics on board trees laid by the fixture builder.
#include "bbsdata/statistics.h"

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

class StatisticsTest : public BoardTest {};

TEST_F(StatisticsTest, StatisticsChangeOnlyTheirTwoCounters) {
  ASSERT_NO_FATAL_FAILURE(Build({.post_counter_a = 5120, .post_counter_b = -1}));
  const std::string before = ReadFileBytes(board_.DataFile("STATKORB.DAT"));
  ErrorFlag flag = -1;
  StatisticsRecord stats = GetStatKorbDat(board_.sys_paths, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(stats.Int32(statistics::kPostCounterA), 5120);
  EXPECT_EQ(stats.Int32(statistics::kPostCounterB), -1);
  stats.SetInt32(statistics::kPostCounterA, 5121);
  stats.SetInt32(statistics::kPostCounterB, 0);
  ASSERT_TRUE(PutStatKorbDat(board_.sys_paths, stats));

  std::string expected = before;
  expected.replace(offsets::kStatsPostCounterA, 8, Le32(5121) + Le32(0));
  EXPECT_EQ(ReadFileBytes(board_.DataFile("STATKORB.DAT")), expected);
  EXPECT_TRUE(Log().empty());
}

TEST_F(StatisticsTest, ShortStatisticsReadAsZerosAndAreWrittenWhole) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string head(50, 's');
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("STATKORB.DAT"), head));
  ErrorFlag flag = -1;
  const StatisticsRecord stats = GetStatKorbDat(board_.sys_paths, &flag);
  EXPECT_EQ(flag, 0);
  ASSERT_TRUE(PutStatKorbDat(board_.sys_paths, stats));
  EXPECT_EQ(ReadFileBytes(board_.DataFile("STATKORB.DAT")), head + std::string(38, '\0'));
}

TEST_F(StatisticsTest, MissingStatisticsFailToReadAndAreCreatedOnWrite) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"STATKORB.DAT"}}));
  ErrorFlag flag = 0;
  StatisticsRecord stats = GetStatKorbDat(board_.sys_paths, &flag);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(stats, StatisticsRecord{});
  stats.SetInt32(statistics::kPostCounterA, 1);
  stats.SetInt32(statistics::kPostCounterB, 1);
  ASSERT_TRUE(PutStatKorbDat(board_.sys_paths, stats));
  EXPECT_EQ(
      ReadFileBytes(board_.DataFile("STATKORB.DAT")),
      std::string(offsets::kStatsPostCounterA, '\0') + Le32(1) + Le32(1) + std::string(20, '\0'));

  fs::remove_all(board_.data_dir);
  EXPECT_FALSE(PutStatKorbDat(board_.sys_paths, stats));
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("modNELB GetStatKorbDat - ", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("modNELB PutStatKorbDat - ", 0), 0u) << log[1];
}

}  // namespace
}  // namespace tovak
