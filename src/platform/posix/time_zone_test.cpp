// The zone state derived from the C library's zone data, pinned to known moments under TZ rules.
#include "platform/posix/time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace tovak::platform {
namespace {

// Sets TZ for one test and puts the process's zone back afterwards.
class ScopedZone {
 public:
  explicit ScopedZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

time_t Utc(int year, int month, int day) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  return timegm(&t);
}

struct ZoneCase {
  const char* tz;
  time_t at;
  int32_t bias;
  int32_t daylight_bias;
  uint32_t state;
};

TEST(TimeZoneAtTest, DerivesBiasesAndStateFromTheZoneRules) {
  const ZoneCase cases[] = {
      {"UTC0", Utc(2024, 1, 15), 0, 0, 0},
      {"UTC0", Utc(2024, 7, 15), 0, 0, 0},
      // Five hours west, daylight time from March to November.
      {"EST5EDT,M3.2.0,M11.1.0", Utc(2024, 7, 1), 300, -60, 2},
      {"EST5EDT,M3.2.0,M11.1.0", Utc(2024, 1, 15), 300, -60, 1},
      {"EST5EDT,M3.2.0,M11.1.0", Utc(2013, 6, 28), 300, -60, 2},
      // Southern hemisphere: daylight time spans the new year.
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", Utc(2024, 1, 15), -600, -60, 2},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", Utc(2024, 7, 1), -600, -60, 1},
      // A half-hour saving.
      {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", Utc(2024, 1, 15), -630, -30, 2},
      // Fractional offsets without daylight rules.
      {"<+0530>-5:30", Utc(2024, 7, 1), -330, 0, 0},
      {"<+0545>-5:45", Utc(2024, 1, 15), -345, 0, 0},
      {"<-03>3", Utc(2024, 1, 15), 180, 0, 0},
  };
  for (const ZoneCase& c : cases) {
    ScopedZone zone(c.tz);
    const TimeZoneState s = TimeZoneAt(c.at);
    SCOPED_TRACE(std::string(c.tz) + " at " + std::to_string(c.at));
    EXPECT_EQ(s.bias, c.bias);
    EXPECT_EQ(s.standard_bias, 0);
    EXPECT_EQ(s.daylight_bias, c.daylight_bias);
    EXPECT_EQ(s.state, c.state);
  }
}

// The zone database's rules, where the machine has it.
TEST(TimeZoneAtTest, ReadsZoneDatabaseFiles) {
  if (std::getenv("TZDIR") == nullptr && !std::ifstream("/usr/share/zoneinfo/Europe/Berlin")) {
    GTEST_SKIP() << "no zone database";
  }
  ScopedZone zone("Europe/Berlin");
  const TimeZoneState summer = TimeZoneAt(Utc(2024, 7, 1));
  EXPECT_EQ(summer.bias, -60);
  EXPECT_EQ(summer.daylight_bias, -60);
  EXPECT_EQ(summer.state, 2u);
  const TimeZoneState winter = TimeZoneAt(Utc(2024, 12, 1));
  EXPECT_EQ(winter.bias, -60);
  EXPECT_EQ(winter.state, 1u);
}

TEST(QueryTimeZoneTest, FollowsTzOfTheProcess) {
  {
    ScopedZone zone("UTC0");
    const TimeZoneState s = QueryTimeZone();
    EXPECT_EQ(s.bias, 0);
    EXPECT_EQ(s.state, 0u);
  }
  {
    ScopedZone zone("EST5EDT,M3.2.0,M11.1.0");
    const TimeZoneState s = QueryTimeZone();
    EXPECT_EQ(s.bias, 300);
    EXPECT_EQ(s.daylight_bias, -60);
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    EXPECT_EQ(s.state, local.tm_isdst > 0 ? 2u : 1u);
  }
}

}  // namespace
}  // namespace tovak::platform
