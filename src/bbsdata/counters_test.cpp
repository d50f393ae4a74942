// Sequence numbers, statistics and network entries on board trees laid by the fixture builder.
#include "bbsdata/counters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// Builds the four little-endian bytes that DBSEQ.DAT and STATKORB.DAT hold for an int32; for
// example, 42 gives "\x2A\0\0\0".
std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

class CountersTest : public BoardTest {};

// Each case removes the file first, so no case sees what the previous one left. A missing or empty
// file is given 1 and then advanced to 2. 123456789 plus one passes 3999999, so it wraps to 1. A
// negative number just advances.
TEST_F(CountersTest, SequenceNumbersAdvanceWrapAndStartAtTwo) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string kSeq = board_.DataFile("DBSEQ.DAT");
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // nullopt: no file
    int32_t expected;
    std::string stored_after;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, 2, Le32(2)},
      {"empty file", "", 2, Le32(2)},
      {"41", Le32(41), 42, Le32(42)},
      {"last before the wrap", Le32(3999998), 3999999, Le32(3999999)},
      {"wrap", Le32(3999999), 1, Le32(1)},
      {"beyond the wrap", Le32(123456789), 1, Le32(1)},
      {"negative", Le32(static_cast<uint32_t>(-5)), -4, Le32(static_cast<uint32_t>(-4))},
      {"short file", std::string("\x07", 1), 8, Le32(8)},  // the missing bytes read as zero
      {"longer file", Le32(41) + "xy", 42, Le32(42) + "xy"},
  };
  // "short file" reads its one byte as 7, because the three missing bytes count as zero, and the
  // whole record comes back as 8. "longer file" keeps its "xy" because only record 1 is rewritten.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kSeq);
    if (c.stored) {
      ASSERT_TRUE(WriteFileBytes(kSeq, *c.stored));
    }
    // Starting the flag at -1 shows that GetSeqNum itself resets it to 0 on success.
    ErrorFlag flag = -1;
    EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), c.expected);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ReadFileBytes(kSeq), c.stored_after);
  }
  EXPECT_TRUE(Log().empty());
}

// The overflow check runs before any write. Two calls show that the stored number never moves and
// that each call logs its own line. Each line is the module, then the procedure, then the
// description.
TEST_F(CountersTest, SequenceNumberThatWouldOverflowFailsAndStaysStored) {
  ASSERT_NO_FATAL_FAILURE(Build({.sequence_number = 2147483647}));
  for (int call = 0; call < 2; ++call) {
    ErrorFlag flag = 0;
    EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), 0);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(ReadFileBytes(board_.DataFile("DBSEQ.DAT")), Le32(2147483647));
  }
  EXPECT_EQ(Log(), std::vector<std::string>(2, "modNELB GetSeqNum - Overflow"));
}

TEST_F(CountersTest, SequenceNumberWithoutItsDirectoryFails) {
  ASSERT_NO_FATAL_FAILURE(Build());
  // Without the data directory the file cannot be opened for reading and writing. The description
  // then comes from the file's own error, so only the line's prefix is checked.
  fs::remove_all(board_.data_dir);
  ErrorFlag flag = 0;
  EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), 0);
  EXPECT_EQ(flag, -1);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(log[0].rfind("modNELB GetSeqNum - ", 0), 0u) << log[0];
}

TEST_F(CountersTest, StatisticsChangeOnlyTheirTwoCounters) {
  ASSERT_NO_FATAL_FAILURE(Build({.post_counter_a = 5120, .post_counter_b = -1}));
  const std::string before = ReadFileBytes(board_.DataFile("STATKORB.DAT"));
  ErrorFlag flag = -1;
  StatisticsRecord stats = GetStatKorbDat(board_.sys_paths, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(stats.Int32(counters::kPostCounterA), 5120);
  EXPECT_EQ(stats.Int32(counters::kPostCounterB), -1);
  stats.SetInt32(counters::kPostCounterA, 5121);
  stats.SetInt32(counters::kPostCounterB, 0);
  ASSERT_TRUE(PutStatKorbDat(board_.sys_paths, stats));

  // The only bytes that may change are 60 to 67, the two counters, written back as 5121 and 0.
  std::string expected = before;
  expected.replace(60, 8, Le32(5121) + Le32(0));
  EXPECT_EQ(ReadFileBytes(board_.DataFile("STATKORB.DAT")), expected);
  EXPECT_TRUE(Log().empty());
}

// A 50-byte file reads as a whole record whose last 38 bytes are zero. Writing it back stores all
// 88 bytes, since 50 + 38 = 88.
TEST_F(CountersTest, ShortStatisticsReadAsZerosAndAreWrittenWhole) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string head(50, 's');
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("STATKORB.DAT"), head));
  ErrorFlag flag = -1;
  const StatisticsRecord stats = GetStatKorbDat(board_.sys_paths, &flag);
  EXPECT_EQ(flag, 0);
  ASSERT_TRUE(PutStatKorbDat(board_.sys_paths, stats));
  EXPECT_EQ(ReadFileBytes(board_.DataFile("STATKORB.DAT")), head + std::string(38, '\0'));
}

// A failed read leaves the record zeroed, so the created file is zero everywhere except the two
// counters.
TEST_F(CountersTest, MissingStatisticsFailToReadAndAreCreatedOnWrite) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"STATKORB.DAT"}}));
  ErrorFlag flag = 0;
  StatisticsRecord stats = GetStatKorbDat(board_.sys_paths, &flag);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(stats, StatisticsRecord{});
  stats.SetInt32(counters::kPostCounterA, 1);
  stats.SetInt32(counters::kPostCounterB, 1);
  ASSERT_TRUE(PutStatKorbDat(board_.sys_paths, stats));
  EXPECT_EQ(ReadFileBytes(board_.DataFile("STATKORB.DAT")),
            std::string(60, '\0') + Le32(1) + Le32(1) + std::string(20, '\0'));

  // With the directory gone the write fails as well. The log holds the read's failure first and
  // the write's second.
  fs::remove_all(board_.data_dir);
  EXPECT_FALSE(PutStatKorbDat(board_.sys_paths, stats));
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("modNELB GetStatKorbDat - ", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("modNELB PutStatKorbDat - ", 0), 0u) << log[1];
}

// These cases expect keys to match whatever their case and despite the space before "=". The first
// matching line wins, so NET.1 gives 1234 and not 99. NET.12 is its own file, apart from NET.1.
// "Hub" lives only in NET.2, so asking NET.1 for it finds nothing.
TEST_F(CountersTest, NetworkEntriesAreTheStoredValues) {
  ASSERT_NO_FATAL_FAILURE(Build({.net_files = {
                                     {1, "NetName=Test Net\r\nSystemID=1234\r\nsystemid=99\r\n"},
                                     {2, "Hub=1\r\nSYSTEMID = 1234\r\n"},
                                     {12, "systemid=12\r\n"},
                                 }}));
  struct Case {
    int32_t network;
    std::string key;
    std::string expected;
  };
  const Case cases[] = {
      {1, "systemid", "1234"},   // the first matching line
      {2, "systemid", " 1234"},  // the value keeps its spaces
      {12, "systemid", "12"},   {1, "hub", ""},
      {3, "systemid", ""},  // no NET.3: no value, no failure
  };
  for (const Case& c : cases) {
    ErrorFlag flag = -1;
    EXPECT_EQ(GetNetEntry(board_.sys_paths, c.network, c.key, &flag), c.expected)
        << "NET." << c.network << " " << c.key;
    EXPECT_EQ(flag, 0);
  }
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace tovak
