// The system statistics on board trees laid by the fixture builder.
#include "bbsdata/statistics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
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

// The post's count through one open: raised where the file reads, created where it is missing,
// and left alone where it exists but cannot be read.
TEST_F(StatisticsTest, RaisingReadsAndWritesThroughOneOpen) {
  const auto raise = [](StatisticsRecord* stats) {
    stats->SetInt32(statistics::kPostCounterA, stats->Int32(statistics::kPostCounterA) + 1);
  };
  const std::string zeroed_raised =
      std::string(offsets::kStatsPostCounterA, '\0') + Le32(1) + std::string(24, '\0');

  ASSERT_NO_FATAL_FAILURE(Build({.post_counter_a = 41}));
  const std::string path = board_.DataFile("STATKORB.DAT");
  const std::string board_path = StatisticsFile(board_.sys_paths);  // as the file layer is given it
  std::string expected = ReadFileBytes(path);
  expected.replace(offsets::kStatsPostCounterA, 4, Le32(42));
  int opens = 0;
  ErrorFlag flag;
  {
    platform::ScopedFaultHook count_opens([&](platform::FileOp op, const std::string& p) {
      opens += op == platform::FileOp::kOpen && p == board_path;
      return false;
    });
    EXPECT_EQ(RaiseStatKorbDat(board_.sys_paths, raise, &flag), StatsRaise::kRaised);
  }
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(Log().empty());

  // A file that opens only for reading is read there and written at its path again.
  opens = 0;
  {
    platform::ScopedFaultHook read_only([&](platform::FileOp op, const std::string& p) {
      return op == platform::FileOp::kOpen && p == board_path && ++opens == 1;
    });
    EXPECT_EQ(RaiseStatKorbDat(board_.sys_paths, raise, &flag), StatsRaise::kRaised);
  }
  expected.replace(offsets::kStatsPostCounterA, 4, Le32(43));
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(opens, 3);
  EXPECT_TRUE(Log().empty());

  // A read that fails leaves the file as it is.
  {
    platform::ScopedFaultHook no_read([&](platform::FileOp op, const std::string& p) {
      return op == platform::FileOp::kRead && p == board_path;
    });
    EXPECT_EQ(RaiseStatKorbDat(board_.sys_paths, raise, &flag), StatsRaise::kNotRead);
  }
  EXPECT_NE(flag.description, "");
  EXPECT_EQ(ReadFileBytes(path), expected);
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetStatKorbDat - ", 0), 0u) << log[0];

  // A folder in its place never opens as the file: it is left too, and the count is not raised.
  ASSERT_TRUE(fs::remove(path));
  ASSERT_TRUE(fs::create_directory(path));
  EXPECT_NE(RaiseStatKorbDat(board_.sys_paths, raise, &flag), StatsRaise::kRaised);
  EXPECT_TRUE(fs::is_directory(path));

  // A missing file is created from the zeroed record, with the read's failure logged.
  ASSERT_TRUE(fs::remove(path));
  EXPECT_EQ(RaiseStatKorbDat(board_.sys_paths, raise, &flag), StatsRaise::kRaised);
  EXPECT_EQ(flag, 0);  // the board's first state is no failure
  EXPECT_EQ(ReadFileBytes(path), zeroed_raised);
  log = Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.back().rfind("modNELB GetStatKorbDat - ", 0), 0u) << log.back();
}

}  // namespace
}  // namespace tovak
