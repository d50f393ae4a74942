// The local clock and the time-zone state, as the platform reports them.
#ifndef TOVAK_PLATFORM_CLOCK_H_
#define TOVAK_PLATFORM_CLOCK_H_

#include <cstdint>

namespace tovak::platform {

struct LocalTime {
  int year = 1970;
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int day_of_week = 4;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The current local date and time.
LocalTime LocalClock();

// What the time-zone query answers: the three biases in minutes (each added to local time gives
// UTC) and the state (0 no daylight rules, 1 standard time, 2 daylight time, 0xFFFFFFFF failure).
struct TimeZoneState {
  int32_t bias = 0;
  int32_t standard_bias = 0;
  int32_t daylight_bias = 0;
  uint32_t state = 0xFFFFFFFFu;
};

TimeZoneState QueryTimeZone();

// Pauses the run for `ms` milliseconds.
void SleepMs(int ms);

// Milliseconds on a clock that only moves forward at a steady pace from some fixed start: the
// run's own measure of a wait, which no change of the date or the time zone can shorten.
int64_t MonotonicMs();

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_CLOCK_H_
