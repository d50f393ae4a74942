// The user file on board trees laid by the fixture builder.
#include "bbsdata/users.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/run_lock.h"
#include "tests/board_offsets.h"
#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// Fixture for the user-file tests; here UserFile() returns the raw bytes of USERFILE.DAT in the
// data directory, not its path, so cases compare whole file contents.
class UsersTest : public BoardTest {
 protected:
  std::string UserFile() const { return ReadFileBytes(board_.DataFile("USERFILE.DAT")); }
};

// GetUserCount divides the file length by the record size and drops the remainder. A file one byte
// short of a record counts 0, and 10 records plus 500 bytes count 10. A missing file also gives 0,
// and none of these cases logs.
TEST_F(UsersTest, UserCountIsTheNumberOfWholeRecords) {
  ASSERT_NO_FATAL_FAILURE(Build());
  EXPECT_EQ(GetUserCount(board_.sys_paths), 4);
  struct Case {
    size_t length;
    int32_t count;
  };
  for (const Case& c : {Case{0, 0}, Case{offsets::kUserSize - 1, 0}, Case{offsets::kUserSize, 1},
                        Case{10 * offsets::kUserSize + 500, 10}}) {
    ASSERT_TRUE(WriteFileBytes(board_.DataFile("USERFILE.DAT"), std::string(c.length, 'u')));
    EXPECT_EQ(GetUserCount(board_.sys_paths), c.count) << "length " << c.length;
  }
  fs::remove(board_.DataFile("USERFILE.DAT"));
  EXPECT_EQ(GetUserCount(board_.sys_paths), 0);
  EXPECT_TRUE(Log().empty());
}

// Each of the four fixture users is read and checked against its slice of the file at (n - 1) *
// kUserSize and against its 40-character, space-padded text fields. It is then written back
// unchanged, which must leave the file byte for byte as built.
TEST_F(UsersTest, UserRecordsReadAndWrittenBackAreByteIdentical) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string before = UserFile();
  const BoardSpec plan;
  for (int32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const FixtureUser& expected = plan.users[n - 1];
    ErrorFlag flag = -1;
    const UserRecord user = GetUser(board_.sys_paths, n, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Bytes(user), before.substr((n - 1) * offsets::kUserSize, offsets::kUserSize));
    EXPECT_EQ(user.Text(users::kHandle),
              expected.handle + std::string(40 - expected.handle.size(), ' '));
    EXPECT_EQ(user.Text(users::kRealName),
              expected.real_name + std::string(40 - expected.real_name.size(), ' '));
    EXPECT_EQ(user.Int32(users::kPostCount), expected.post_count);
    EXPECT_EQ(user.Int32(users::kPostValueTotal), expected.post_value_total);
    ASSERT_TRUE(PutUser(board_.sys_paths, n, user));
    EXPECT_EQ(UserFile(), before);
  }
}

// Only the eight counter bytes of record 2, which starts at kUserSize, may differ. Both counters
// are stored little-endian: 89 is 0x59, and -70000 in two's complement is 0xFFFEEE90, so its bytes
// are 90 EE FE FF.
TEST_F(UsersTest, PutUserChangesOnlyTheCountersOfItsRecord) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string before = UserFile();
  ErrorFlag flag = 0;
  UserRecord user = GetUser(board_.sys_paths, 2, &flag);
  user.SetInt32(users::kPostCount, 89);
  user.SetInt32(users::kPostValueTotal, -70000);
  ASSERT_TRUE(PutUser(board_.sys_paths, 2, user));

  std::string expected = before;
  expected.replace(offsets::kUserSize + offsets::kUserPostCount, 4,
                   std::string("\x59\x00\x00\x00", 4));
  expected.replace(offsets::kUserSize + offsets::kUserPostValueTotal, 4,
                   std::string("\x90\xEE\xFE\xFF", 4));
  EXPECT_EQ(UserFile(), expected);
}

TEST_F(UsersTest, UserPastTheEndReadsAsZeroBytesAndWritingThereExtendsTheFile) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string tail(500, 't');
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("USERFILE.DAT"), UserFile() + tail));
  ErrorFlag flag = -1;
  // With four users, record 5 starts exactly where the 500-byte tail begins, so it reads as the
  // tail plus 548 zero bytes to fill 1048. Record 100 lies wholly past the end and reads as an
  // all-zero record, and neither read sets the flag.
  EXPECT_EQ(Bytes(GetUser(board_.sys_paths, 5, &flag)), tail + std::string(548, '\0'));
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(GetUser(board_.sys_paths, 100, &flag), UserRecord{});
  EXPECT_EQ(flag, 0);

  // A missing user file is created; the records before the one written are zero bytes.
  fs::remove(board_.DataFile("USERFILE.DAT"));
  UserRecord user;
  user.SetText(users::kHandle, "Newcomer");
  ASSERT_TRUE(PutUser(board_.sys_paths, 2, user));
  EXPECT_EQ(UserFile(), std::string(offsets::kUserSize, '\0') + Bytes(user));
  EXPECT_TRUE(Log().empty());
}

// Under the run lock the record is read through the lock's handle: the same bytes as a read at
// the path, zeros past the end, and a failure logged in the same words.
TEST_F(UsersTest, UserReadThroughTheRunLockIsTheRecordAtThePath) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string path = board_.DataFile("USERFILE.DAT");
  ASSERT_TRUE(WriteFileBytes(path, UserFile() + std::string(500, 't')));
  platform::RunLock lock;
  ASSERT_TRUE(lock.Acquire(path, 1000));
  for (const int32_t number : {1, 2, 5, 100}) {
    SCOPED_TRACE(number);
    ErrorFlag at_path = -1;
    ErrorFlag through_lock = -1;
    // Numbers 5 and 100 reach into the tail and past the end, so the zero-filling of both
    // overloads is compared, not only whole records.
    EXPECT_EQ(GetUser(lock, number, &through_lock), GetUser(board_.sys_paths, number, &at_path));
    EXPECT_EQ(through_lock, 0);
  }
  EXPECT_TRUE(Log().empty());

  // Record 0 fails the number check before any read, while record 1 fails only because the hook
  // refuses every read. Both must return a zeroed record, set the flag and log one GetUser line.
  for (const int32_t number : {0, 1}) {
    SCOPED_TRACE(number);
    fs::remove(dir_.File("KQZERROR.LOG"));
    platform::ScopedFaultHook no_read(
        [](platform::FileOp op, const std::string&) { return op == platform::FileOp::kRead; });
    ErrorFlag flag = 0;
    EXPECT_EQ(GetUser(lock, number, &flag), UserRecord{});
    EXPECT_EQ(flag, -1);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("modNELB GetUser - ", 0), 0u) << log[0];
  }
}

TEST_F(UsersTest, UserAccessFailuresAreLoggedAndLeaveTheFileAlone) {
  ASSERT_NO_FATAL_FAILURE(Build());
  const std::string before = UserFile();
  UserRecord user;
  user.SetText(users::kHandle, "Intruder");
  struct Case {
    const char* name;
    bool remove_file;
    int32_t number;
  };
  for (const Case& c : {Case{"record 0", false, 0}, Case{"negative record", false, -3},
                        Case{"missing file", true, 1}}) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_.File("KQZERROR.LOG"));
    if (c.remove_file) fs::remove(board_.DataFile("USERFILE.DAT"));
    ErrorFlag flag = 0;
    EXPECT_EQ(GetUser(board_.sys_paths, c.number, &flag), UserRecord{});
    EXPECT_EQ(flag, -1);
    if (!c.remove_file) {
      EXPECT_FALSE(PutUser(board_.sys_paths, c.number, user));
      EXPECT_EQ(UserFile(), before);
    }
    const std::vector<std::string> log = Log();
    // When the file is missing only GetUser runs, so there is one line; otherwise GetUser and
    // PutUser each log, in that order.
    ASSERT_EQ(log.size(), c.remove_file ? 1u : 2u);
    EXPECT_EQ(log[0].rfind("modNELB GetUser - ", 0), 0u) << log[0];
    if (log.size() > 1) {
      EXPECT_EQ(log[1].rfind("modNELB PutUser - ", 0), 0u) << log[1];
    }
  }

  // Without its directory the user file cannot even be created.
  fs::remove(dir_.File("KQZERROR.LOG"));
  // Removing the whole data directory leaves PutUser nothing to create the file in, so it fails
  // with one log line.
  fs::remove_all(board_.data_dir);
  EXPECT_FALSE(PutUser(board_.sys_paths, 1, user));
  EXPECT_EQ(Log().size(), 1u);
}

}  // namespace
}  // namespace tovak
