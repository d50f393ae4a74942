// Sequence numbers on board trees laid by the fixture builder.
#include "bbsdata/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // A missing or empty file is first given 1, so the first number handed out is 2. Anything above
  // 3999998 becomes 1. Negative numbers are simply increased, from -5 to -4. A 1-byte file reads
  // as 7 and gives 8. Bytes after the first four are kept as they are.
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
    // The file from the case before is removed so that each case starts from only its own stored
    // bytes.
    fs::remove(kSeq);
    if (c.stored) {
      ASSERT_TRUE(WriteFileBytes(kSeq, *c.stored));
    }
    // Starting at -1 checks that a successful call sets the flag to 0.
    ErrorFlag flag = -1;
    EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), c.expected);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ReadFileBytes(kSeq), c.stored_after);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(SequenceTest, SequenceNumberThatWouldOverflowFailsAndStaysStored) {
  // 2147483647 is the largest int32. Each call fails, the file stays as it was, and each of the
  // two calls logs once.
  ASSERT_NO_FATAL_FAILURE(Build({.sequence_number = 2147483647}));
  for (int call = 0; call < 2; ++call) {
    ErrorFlag flag = 0;
    EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), 0);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(ReadFileBytes(board_.DataFile("DBSEQ.DAT")), Le32(2147483647));
  }
  EXPECT_EQ(Log(), std::vector<std::string>(2, "modNELB GetSeqNum - Overflow"));
}

// The number is on the disk before it is handed out (with the folder entry of a file just made),
// and a flush that fails is a failure of the call.
TEST_F(SequenceTest, SequenceNumberIsFlushedBeforeItIsHandedOut) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string kSeq = board_.DataFile("DBSEQ.DAT");
  using platform::FileOp;
  for (const bool created : {false, true}) {
    SCOPED_TRACE(created ? "new file" : "existing file");
    ASSERT_TRUE(WriteFileBytes(kSeq, Le32(41)));
    // The bytes are written and then removed, so in the "new file" pass the call has to create
    // DBSEQ.DAT itself.
    if (created) fs::remove(kSeq);
    std::vector<FileOp> ops;
    {
      const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
        // Reads and size queries are left out, so the trace holds only the calls that change the
        // file or flush it. Returning false injects no fault.
        if (path.ends_with("DBSEQ.DAT") && op != FileOp::kRead && op != FileOp::kSize) {
          ops.push_back(op);
        }
        return false;
      });
      ErrorFlag flag = 0;
      EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), created ? 2 : 42);
    }
    // A platform whose file flush keeps the folder entry does no folder flush.
    std::vector<FileOp> expected = {FileOp::kOpen, FileOp::kWrite, FileOp::kFlush, FileOp::kClose};
    // A new file gets an extra write, the 1, before the number is read.
    if (created) expected.insert(expected.begin() + 1, FileOp::kWrite);  // the 1 of a new file
    // A folder flush is allowed only for a file just created, and it must come after the flush and
    // before the close.
    if (std::find(ops.begin(), ops.end(), FileOp::kFolderFlush) != ops.end()) {
      EXPECT_TRUE(created);
      expected.insert(expected.end() - 1, FileOp::kFolderFlush);
    }
    EXPECT_EQ(ops, expected);
  }
  ASSERT_TRUE(WriteFileBytes(kSeq, Le32(41)));
  const platform::ScopedFaultHook hook(
      [&](FileOp op, const std::string& path) {
        // Only the flush of DBSEQ.DAT fails, with a disk-full cause. The write before it has
        // already stored 42, so a later call goes on from 42.
        return op == FileOp::kFlush && path.ends_with("DBSEQ.DAT");
      },
      platform::Cause::kDiskFull);
  ErrorFlag flag = 0;
  EXPECT_EQ(GetSeqNum(board_.sys_paths, &flag), 0);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(ReadFileBytes(kSeq), Le32(42));  // written, but not handed out
  EXPECT_EQ(Log(), std::vector<std::string>{"modNELB GetSeqNum - Disk full"});
  EXPECT_EQ(flag.description, "Disk full");
}

TEST_F(SequenceTest, SequenceNumberWithoutItsDirectoryFails) {
  ASSERT_NO_FATAL_FAILURE(Build());
  // With the data directory gone the open fails. The log text after the prefix is the file's own
  // error, so only the prefix is checked.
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
