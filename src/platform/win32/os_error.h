// The status of a failed Windows call, made from the code GetLastError gives for it.
#ifndef TOVAK_PLATFORM_WIN32_OS_ERROR_H_
#define TOVAK_PLATFORM_WIN32_OS_ERROR_H_

#include <cstdint>

#include "platform/status.h"

namespace tovak::platform {

// The status for `error`, a GetLastError code.
Status SystemErrorStatus(uint32_t error);

// The status of the call that just failed: GetLastError, read before anything else runs.
Status LastErrorStatus();

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_WIN32_OS_ERROR_H_
