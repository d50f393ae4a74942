// Sequence numbers on board trees laid by the fixture builder.
#include "bbsdata/sequence.h"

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

class SequenceTest : public BoardTest {};

TEST_F(SequenceTest, SequenceNumbersAdvanceWrapAndStartAtTwo) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kSeq);
    if (c.stored) {
      ASSERT_TRUE(WriteFileBytes(kSeq, *c.stored));
    }
    ErrorFlag flag = -1;
    EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), c.expected);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ReadFileBytes(kSeq), c.stored_after);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(SequenceTest, SequenceNumberThatWouldOverflowFailsAndStaysStored) {
  ASSERT_NO_FATAL_FAILURE(Build({.sequence_number = 2147483647}));
  for (int call = 0; call < 2; ++call) {
    ErrorFlag flag = 0;
    EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), 0);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(ReadFileBytes(board_.DataFile("DBSEQ.DAT")), Le32(2147483647));
  }
  EXPECT_EQ(Log(), std::vector<std::string>(2, "modNELB GetSeqNum - Overflow"));
}

TEST_F(SequenceTest, SequenceNumberWithoutItsDirectoryFails) {
  ASSERT_NO_FATAL_FAILURE(Build());
  fs::remove_all(board_.data_dir);
  ErrorFlag flag = 0;
  EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), 0);
  EXPECT_EQ(flag, -1);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetSeqNum - ", 0), 0u) << log[0];
}

}  // namespace
}  // namespace tovak
