// The local clock and the time-zone state from kernel32.
#include "platform/clock.h"

#include <windows.h>

namespace tovak::platform {

// The SYSTEMTIME fields are copied one by one; day_of_week keeps the Windows numbering, in which 0
// is Sunday.
LocalTime LocalClock() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth;
  t.day = now.wDay;
  t.day_of_week = now.wDayOfWeek;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond;
  t.millisecond = now.wMilliseconds;
  return t;
}

// GetTimeZoneInformation's return value, which tells standard or daylight time or failure, is
// stored unchanged in state; the biases are copied raw, in minutes.
TimeZoneState QueryTimeZone() {
  TIME_ZONE_INFORMATION info = {};
  TimeZoneState zone;
  zone.state = GetTimeZoneInformation(&info);
  zone.bias = info.Bias;
  zone.standard_bias = info.StandardBias;
  zone.daylight_bias = info.DaylightBias;
  return zone;
}

void SleepMs(int ms) { Sleep(static_cast<DWORD>(ms)); }

// GetTickCount64 counts milliseconds since the system started and does not wrap.
int64_t MonotonicMs() { return static_cast<int64_t>(GetTickCount64()); }

}  // namespace tovak::platform
