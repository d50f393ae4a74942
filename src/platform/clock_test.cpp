// The local clock and the zone state must agree with the system's UTC clock: local time plus the
// bias in effect gives UTC.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace tovak::platform {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t UtcSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(ClockTest, LocalClockFieldsAreInRange) {
  const LocalTime t = LocalClock();
  EXPECT_GE(t.year, 2000);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_GE(t.hour, 0);
  EXPECT_LE(t.hour, 23);
  EXPECT_GE(t.minute, 0);
  EXPECT_LE(t.minute, 59);
  EXPECT_GE(t.second, 0);
  EXPECT_LE(t.second, 59);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
  // 1970-01-01 was a Thursday (4).
  EXPECT_EQ(t.day_of_week, ((DaysFromCivil(t.year, t.month, t.day) % 7) + 11) % 7);
}

TEST(ClockTest, LocalTimePlusBiasInEffectIsUtc) {
  const TimeZoneState zone = QueryTimeZone();
  ASSERT_NE(zone.state, 0xFFFFFFFFu);
  ASSERT_LE(zone.state, 2u);
  int64_t bias = zone.bias;
  if (zone.state == 1) bias += zone.standard_bias;
  if (zone.state == 2) bias += zone.daylight_bias;

  const int64_t before = UtcSecondsNow();
  const LocalTime t = LocalClock();
  const int64_t after = UtcSecondsNow();
  const int64_t local =
      DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  const int64_t utc = local + bias * 60;
  EXPECT_GE(utc, before - 1);
  EXPECT_LE(utc, after + 1);
}

}  // namespace
}  // namespace tovak::platform
