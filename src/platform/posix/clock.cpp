// The local clock and the time-zone state from the C library's zone data (TZ honoured).
#include "platform/clock.h"

#include <time.h>

#include "platform/posix/time_zone.h"

namespace tovak::platform {
namespace {

struct Probe {
  bool ok = false;
  bool daylight = false;
  long offset_seconds = 0;  // east of UTC
};

Probe ProbeAt(time_t t) {
  Probe p;
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return p;
  p.ok = true;
  p.daylight = local.tm_isdst > 0;
  p.offset_seconds = local.tm_gmtoff;
  return p;
}

// 12:00 UTC on the 1st of `month` (0-based) of `year`: one moment in each half of the year tells
// whether the zone switches to daylight time, on either hemisphere.
time_t MidMonth(int year, int month) {
  struct tm utc = {};
  utc.tm_year = year - 1900;
  utc.tm_mon = month;
  utc.tm_mday = 1;
  utc.tm_hour = 12;
  return timegm(&utc);
}

}  // namespace

LocalTime LocalClock() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local = {};
  localtime_r(&now.tv_sec, &local);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.day_of_week = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

TimeZoneState TimeZoneAt(time_t now) {
  tzset();
  TimeZoneState zone;
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) return zone;
  const Probe current = ProbeAt(now);
  const int year = local.tm_year + 1900;
  const Probe probes[] = {ProbeAt(MidMonth(year, 0)), ProbeAt(MidMonth(year, 6))};

  bool has_rules = current.daylight;
  long standard = current.offset_seconds;
  long daylight = current.offset_seconds;
  bool standard_known = !current.daylight;
  for (const Probe& p : probes) {
    if (!p.ok) continue;
    if (p.daylight) {
      has_rules = true;
      if (!current.daylight) daylight = p.offset_seconds;
    } else if (!standard_known) {
      standard = p.offset_seconds;
      standard_known = true;
    }
  }
  // Daylight time all year round: take the usual hour as its saving.
  if (!standard_known) standard = daylight - 3600;

  zone.bias = static_cast<int32_t>(-standard / 60);
  zone.standard_bias = 0;
  zone.daylight_bias = has_rules ? static_cast<int32_t>(-(daylight - standard) / 60) : 0;
  zone.state = current.daylight ? 2u : has_rules ? 1u : 0u;
  return zone;
}

TimeZoneState QueryTimeZone() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return TimeZoneAt(now.tv_sec);
}

void SleepMs(int ms) {
  struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

int64_t MonotonicMs() {
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace tovak::platform
