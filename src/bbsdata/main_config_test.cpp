// MAIN.CFG's times of day, and reading it from board trees laid by the fixture builder.
#include "bbsdata/main_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

TEST(NormalizeTimeTest, FitsHoursAndMinutesToTwoCharacters) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"8:5", "08:05"},
      {"23:59", "23:59"},
      {"00:00", "00:00"},
      {"24:00", "00:00"},               // hours above 23
      {"12:60", "12:00"},               // minutes above 59
      {"-1:30", "00:30"},               // below 0
      {"7", "07:00"},                   // no ":": the minutes part is empty
      {"ab:cd", "00:00"},               // no number reads as 0
      {"     ", "00:00"},               // trimmed to nothing
      {std::string(5, '\0'), "00:00"},  // NULs are not trimmed but hold no number
      {"1:2:3", "01:02"},               // split at the first ":" only
      {"7.5:30", "7.:30"},              // the decimal text is cut to two characters
      {" 9:07", "09:07"},
      {"0.5:1", ".5:01"},  // no zero before the point
      {"9e999", ""},       // a number too large to hold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeTime(c.text), c.expected) << "\"" << c.text << "\"";
  }
}

class MainConfigTest : public BoardTest {};

TEST_F(MainConfigTest, GetMainCfgStoresATimeThatCannotBeNormalisedAsSpaces) {
  ASSERT_NO_FATAL_FAILURE(Build({.time1 = "9e999", .time2 = "ab:cd"}));
  ErrorFlag flag = -1;
  const MainConfigRecord main_config = GetMainCfg(board_.sys_paths, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(main_config.Text(main_config::kTime1), "     ");
  EXPECT_EQ(main_config.Text(main_config::kTime2), "00:00");
}

TEST_F(MainConfigTest, GetMainCfgOfAMissingFileFailsWithAZeroedRecord) {
  ASSERT_NO_FATAL_FAILURE(Build({.omit = {"MAIN.CFG"}}));
  ErrorFlag flag = 0;
  EXPECT_EQ(GetMainCfg(board_.sys_paths, &flag), MainConfigRecord{});
  EXPECT_EQ(flag, -1);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("modNELB GetMainCfg - ", 0), 0u) << log[0];
}

}  // namespace
}  // namespace tovak
