// Finding handles in the handle index, on board trees laid by the fixture builder.
#include "bbsdata/user_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

class UserIndexTest : public BoardTest {};

TEST_F(UserIndexTest, FindHandleMatchesTrimmedHandlesWithoutRegardToCase) {
  BoardSpec plan;
  plan.extra_index_entries = {
      {"Night Owl", 9},                        // a later duplicate: the first entry wins
      {"  Inner  Space ", 12},                 // inner spaces count
      {"Zero Man", 0},         {"Minus", -7},  // numbers come back as stored, sign included
      {"Wide", -32768},        {"", 14},       // a blank handle matches the empty key
  };
  ASSERT_NO_FATAL_FAILURE(Build(plan));
  // A trailing partial record is not an index entry.
  std::string ghost(81, ' ');
  ghost.replace(40, 5, "Ghost");
  const std::string index = ReadFileBytes(board_.DataFile("USERFILE.IDX"));
  ASSERT_TRUE(WriteFileBytes(board_.DataFile("USERFILE.IDX"), index + ghost));

  struct Case {
    std::string handle;
    int32_t expected;
  };
  const Case cases[] =
      {
          {"Sysop", 1},       {"  sYSOP   ", 1},
          {"night owl", 2},   {"\xE9LODIE", 3},  // é and É are a case pair of the board's code page
          {"\xC9lodie", 3},   {"elodie", 0},     // but e is not é
          {"gray fox", 4},    {"inner  space", 12},
          {"inner space", 0}, {"nightowl", 0},
          {"zero man", 0},    {"MINUS", -7},
          {"wide", -32768},   {"", 14},
          {"   ", 14},        {"Ghost", 0},
          {"Nobody", 0},
      };
  for (const Case& c : cases) {
    ErrorFlag flag = -1;
    EXPECT_EQ(FindHandle(board_.sys_paths, c.handle, &flag), c.expected)
        << "\"" << c.handle << "\"";
    EXPECT_EQ(flag, 0);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(UserIndexTest, FindHandleWithoutAnIndexFails) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"USERFILE.IDX"}}));
  ErrorFlag flag = 0;
  EXPECT_EQ(FindHandle(board_.sys_paths, "Sysop", &flag), 0);
  EXPECT_EQ(flag, -1);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB FindHandle - ", 0), 0u) << log[0];
}

}  // namespace
}  // namespace tovak
