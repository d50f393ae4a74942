// The UTC offset text, the message timestamp, and the date and time texts of logs and headers.
#include "common/time_stamps.h"

#include <algorithm>
#include <array>
#include <exception>

namespace tovak {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kTimestampLimit = 2147483647;

// English abbreviations, as the board's tools write them with English system settings.
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// The decimal text of `value`, left-padded with zeros to `width` digits.
std::string Digits(int64_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// The weekday is derived from the date rather than taken from the clock, so a text always agrees
// with its own date. 1 January 1970 was a Thursday.
const char* WeekdayName(const platform::LocalTime& t) {
  return kWeekdays[static_cast<size_t>(FloorMod(DaysFromEpoch(t.year, t.month, t.day) + 4, 7))];
}

const char* MonthName(int month) { return kMonths[static_cast<size_t>(FloorMod(month - 1, 12))]; }

std::string ClockText(const platform::LocalTime& t) {
  return Digits(t.hour, 2) + ":" + Digits(t.minute, 2) + ":" + Digits(t.second, 2);
}

}  // namespace

std::string OffsetText(const platform::TimeZoneState& zone) {
  if (zone.state == 0xFFFFFFFFu) return std::string();
  int64_t total = 0;  // minutes to add to local time to get UTC
  switch (zone.state) {
    case 0:
      total = zone.bias;
      break;
    case 1:
      total = int64_t{zone.bias} + zone.standard_bias;
      break;
    case 2:
      total = int64_t{zone.bias} + zone.daylight_bias;
      break;
    default:
      break;
  }
  // A positive bias lies west of UTC; a zero offset is written "+0000", never "-0000".
  const char sign = total > 0 ? '-' : '+';
  const int64_t minutes = total > 0 ? total : -total;
  return sign + Digits(minutes / 60, 2) + Digits(minutes % 60, 2);
}

std::string TimeZoneOffset() {
  try {
    return OffsetText(platform::QueryTimeZone());
  } catch (const std::exception&) {
    return std::string();
  }
}

int64_t DaysFromEpoch(int year, int month, int day) {
  // Civil-calendar day count on years that begin in March, so the leap day falls last.
  int64_t y = int64_t{year} + FloorDiv(int64_t{month} - 1, 12);
  const int64_t m = FloorMod(int64_t{month} - 1, 12) + 1;
  if (m <= 2) --y;
  const int64_t era = FloorDiv(y, 400);
  const int64_t year_of_era = y - era * 400;
  const int64_t day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

int32_t TimestampFor(const platform::LocalTime& local, int32_t offset) {
  // The seconds since midnight are held in units of 1/10000 s, so rounding the milliseconds away
  // (half to even) is exact.
  const int64_t units =
      ((int64_t{local.hour} * 3600 + int64_t{local.minute} * 60 + local.second) * 10000) +
      int64_t{local.millisecond} * 10;
  int64_t seconds = FloorDiv(units, 10000);
  const int64_t rest = FloorMod(units, 10000);
  if (rest > 5000 || (rest == 5000 && FloorMod(seconds, 2) == 1)) ++seconds;

  // The offset is hhmm with its sign: -0430 is -430, four and a half hours west.
  const int64_t magnitude = offset < 0 ? -int64_t{offset} : int64_t{offset};
  const int64_t offset_seconds =
      (magnitude / 100 * 3600 + magnitude % 100 * 60) * (offset < 0 ? -1 : 1);

  const int64_t timestamp =
      DaysFromEpoch(local.year, local.month, local.day) * kSecondsPerDay + seconds - offset_seconds;
  return static_cast<int32_t>(std::clamp(timestamp, -kTimestampLimit, kTimestampLimit));
}

int32_t UnixTimestamp(int32_t offset) {
  try {
    return TimestampFor(platform::LocalClock(), offset);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string LogTimeText(const platform::LocalTime& t) {
  return std::string(WeekdayName(t)) + " " + Digits(t.year, 4) + "-" + Digits(t.month, 2) + "-" +
         Digits(t.day, 2) + " " + ClockText(t);
}

std::string HeaderDateText(const platform::LocalTime& t) {
  return std::string(WeekdayName(t)) + " " + MonthName(t.month) + " " + Digits(t.day, 2) + ", " +
         Digits(t.year, 4) + " " + ClockText(t);
}

std::string SubjectDateText(const platform::LocalTime& t) {
  return Digits(t.month, 2) + "/" + Digits(t.day, 2) + "/" + Digits(t.year, 4);
}

std::string SubjectTimeText(const platform::LocalTime& t) { return ClockText(t); }

}  // namespace tovak
