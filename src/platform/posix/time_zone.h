// The POSIX time-zone derivation at a given moment, so tests can pin the moment.
#ifndef TOVAK_PLATFORM_POSIX_TIME_ZONE_H_
#define TOVAK_PLATFORM_POSIX_TIME_ZONE_H_

#include <ctime>

#include "platform/clock.h"

namespace tovak::platform {

// The zone state of the process's zone (TZ included) at `now`, in the board platform's terms:
// bias = -(standard offset) in minutes, standard_bias 0, daylight_bias = -(daylight offset -
// standard offset); state 2 in daylight time, 1 in standard time of a zone with daylight rules in
// the year of `now`, 0 for a zone without them; 0xFFFFFFFF when the C library cannot tell.
TimeZoneState TimeZoneAt(std::time_t now);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_TIME_ZONE_H_
