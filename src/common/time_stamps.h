// Time texts and the message timestamp. The clock and zone readers sit on pure functions that
// take the local time and the zone state as arguments, so every case can be tested exactly.
#ifndef TOVAK_COMMON_TIME_STAMPS_H_
#define TOVAK_COMMON_TIME_STAMPS_H_

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace tovak {

// The UTC offset of the zone state as "+hhmm"/"-hhmm"; empty when the query failed.
std::string OffsetText(const platform::TimeZoneState& zone);
// OffsetText of the platform's current zone.
std::string TimeZoneOffset();

// Days from 1 January 1970 to the given date (negative before it).
int64_t DaysFromEpoch(int year, int month, int day);
// Seconds since 1970-01-01 00:00 UTC of a local time with the offset in the form hhmm (-400 for
// -0400), rounded half to even and clamped to -2147483647..2147483647.
int32_t TimestampFor(const platform::LocalTime& local, int32_t offset);
// TimestampFor the current local clock.
int32_t UnixTimestamp(int32_t offset);

// English names; the weekday is computed from the date, so day_of_week is not read.
// "Fri 2013-06-28 14:05:09": the error log's stamp.
std::string LogTimeText(const platform::LocalTime& t);
// "Fri Jun 28, 2013 14:05:09": the message header's date, before its offset.
std::string HeaderDateText(const platform::LocalTime& t);
// "06/28/2013" and "14:05:09": the subject's $date and $time.
std::string SubjectDateText(const platform::LocalTime& t);
std::string SubjectTimeText(const platform::LocalTime& t);

}  // namespace tovak

#endif  // TOVAK_COMMON_TIME_STAMPS_H_
