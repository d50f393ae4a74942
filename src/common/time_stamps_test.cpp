// Tests of the UTC offset text, the day count, the message timestamp and the date and time texts.
#include "common/time_stamps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/numbers.h"

namespace tovak {
namespace {

// Builds a local time field by field; the millisecond defaults to 0, so only the rounding cases
// give one.
platform::LocalTime At(int year, int month, int day, int hour, int minute, int second,
                       int millisecond = 0) {
  platform::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.millisecond = millisecond;
  t.day_of_week = -1;  // the texts derive the weekday from the date
  return t;
}

// A state of 2 adds the daylight bias and a state of 1 the standard bias: 300 - 60 = 240 minutes
// west gives "-0400". State 3 falls to the default and counts as zero. 6000 minutes east is 100
// hours, and the zero padding never cuts digits, hence "+10000".
TEST(OffsetTextTest, Table) {
  const struct {
    const char* name;
    platform::TimeZoneState zone;
    std::string expected;
  } cases[] = {
      {"5 h west, daylight", {300, 0, -60, 2}, "-0400"},
      {"5 h west, standard", {300, 0, -60, 1}, "-0500"},
      {"1 h east, daylight", {-60, 0, -60, 2}, "+0200"},
      {"UTC", {0, 0, 0, 0}, "+0000"},
      {"UTC, daylight rules known", {0, 0, -60, 1}, "+0000"},
      {"5:30 east, no rules", {-330, 0, -60, 0}, "+0530"},
      {"5:45 east, no rules", {-345, 0, 0, 0}, "+0545"},
      {"3:30 west, no rules", {210, 0, 0, 0}, "-0330"},
      {"14 h east", {-840, 0, 0, 0}, "+1400"},
      {"unknown state counts as zero", {300, 0, -60, 3}, "+0000"},
      {"more than 99 hours", {-6000, 0, 0, 0}, "+10000"},
      {"query failed", {300, 0, -60, 0xFFFFFFFFu}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OffsetText(c.zone), c.expected) << c.name;
}

// The cases cross the leap rules: 1972-03-01 is 365 + 365 + 31 + 29 = 790 days on. 2000, divisible
// by 400, has a 29 February, while the centuries 1900 and 2100 do not.
TEST(DaysFromEpochTest, FollowsTheCalendar) {
  const struct {
    int year, month, day;
    int64_t expected;
  } cases[] = {
      {1970, 1, 1, 0},      {1970, 1, 2, 1},      {1969, 12, 31, -1},    {1972, 3, 1, 790},
      {2000, 2, 29, 11016}, {2000, 3, 1, 11017},  {2013, 6, 28, 15884},  {2038, 1, 19, 24855},
      {2100, 3, 1, 47541},  {1900, 3, 1, -25508}, {1601, 1, 1, -134774},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromEpoch(c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(TimestampForTest, Table) {
  const struct {
    const char* name;
    platform::LocalTime local;
    int32_t offset;
    int32_t expected;
  } cases[] = {
      {"worked example", At(2013, 6, 28, 14, 5, 9), -400, 1372442709},
      {"same moment in UTC", At(2013, 6, 28, 18, 5, 9), 0, 1372442709},
      {"5:45 east subtracts 20700 s", At(2013, 6, 28, 23, 50, 9), 545, 1372442709},
      {"5:30 east", At(2013, 6, 28, 23, 35, 9), 530, 1372442709},
      {"3:30 west adds 12600 s", At(2013, 6, 28, 14, 35, 9), -330, 1372442709},
      {"midnight", At(2000, 3, 1, 0, 0, 0), -400, 11017 * 86400 + 14400},
      {"epoch", At(1970, 1, 1, 0, 0, 0), 0, 0},
      {"before the epoch", At(1969, 12, 31, 23, 59, 59), 0, -1},
      {"milliseconds below a half", At(2013, 6, 28, 18, 5, 9, 499), 0, 1372442709},
      {"half to even, down", At(2013, 6, 28, 18, 5, 8, 500), 0, 1372442708},
      {"half to even, up", At(2013, 6, 28, 18, 5, 9, 500), 0, 1372442710},
      {"above a half", At(2013, 6, 28, 18, 5, 8, 501), 0, 1372442709},
      {"rounding into the next day", At(2000, 2, 29, 23, 59, 59, 500), 0, 11017 * 86400},
      {"last second of 32 bits", At(2038, 1, 19, 3, 14, 7), 0, 2147483647},
      {"2038 clamps", At(2038, 1, 19, 3, 14, 8), 0, 2147483647},
      {"2038 local west of UTC", At(2038, 1, 18, 23, 14, 8), -400, 2147483647},
      {"far future", At(9999, 12, 31, 23, 59, 59), 0, 2147483647},
      {"lower clamp", At(1901, 12, 13, 20, 45, 52), 0, -2147483647},
      {"far past", At(1601, 1, 1, 0, 0, 0), 0, -2147483647},
  };
  // 2038-01-19 03:14:08 is 2147483648 s and clamps to 2147483647. The lower limit is -2147483647,
  // one above the int32 minimum, so 1901-12-13 20:45:52, at -2147483648 s, clamps too.
  for (const auto& c : cases) EXPECT_EQ(TimestampFor(c.local, c.offset), c.expected) << c.name;
}

TEST(TimeTextsTest, Layouts) {
  // The 999 milliseconds are neither shown nor rounded: the texts read only whole seconds.
  const platform::LocalTime friday = At(2013, 6, 28, 14, 5, 9, 999);
  EXPECT_EQ(LogTimeText(friday), "Fri 2013-06-28 14:05:09");
  EXPECT_EQ(HeaderDateText(friday), "Fri Jun 28, 2013 14:05:09");
  EXPECT_EQ(SubjectDateText(friday), "06/28/2013");
  EXPECT_EQ(SubjectTimeText(friday), "14:05:09");

  const platform::LocalTime new_year = At(2000, 1, 1, 0, 0, 0);
  EXPECT_EQ(LogTimeText(new_year), "Sat 2000-01-01 00:00:00");
  EXPECT_EQ(HeaderDateText(new_year), "Sat Jan 01, 2000 00:00:00");
  EXPECT_EQ(SubjectDateText(new_year), "01/01/2000");

  const platform::LocalTime year_end = At(2024, 12, 31, 23, 59, 59);
  EXPECT_EQ(LogTimeText(year_end), "Tue 2024-12-31 23:59:59");
  EXPECT_EQ(HeaderDateText(year_end), "Tue Dec 31, 2024 23:59:59");
}

TEST(TimeTextsTest, EveryWeekdayAndMonthName) {
  const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int day = 1; day <= 7; ++day) {  // 1 September 2024 was a Sunday
    EXPECT_EQ(LogTimeText(At(2024, 9, day, 0, 0, 0)).substr(0, 3), weekdays[day - 1]);
  }
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    // In the header text the month name follows the weekday and a space, at characters 4 to 6.
    EXPECT_EQ(HeaderDateText(At(2024, month, 1, 0, 0, 0)).substr(4, 3), months[month - 1]);
  }
}

// The platform's clock and zone together must give the real UTC time, whatever the machine's zone.
TEST(UnixTimestampTest, WithTheZoneOffsetMatchesTheSystemClock) {
  const std::string offset = TimeZoneOffset();
  ASSERT_FALSE(offset.empty());
  EXPECT_TRUE(offset[0] == '+' || offset[0] == '-') << offset;
  // std::time counts whole seconds while the stamp rounds to the nearest one, so the stamp may run
  // a second past `after`. One second of slack is allowed on each side.
  const auto before = static_cast<int64_t>(std::time(nullptr));
  const int32_t stamp = UnixTimestamp(TextToInt32(offset));
  const auto after = static_cast<int64_t>(std::time(nullptr));
  EXPECT_GE(stamp, before - 1);
  EXPECT_LE(stamp, after + 1);
}

}  // namespace
}  // namespace tovak
