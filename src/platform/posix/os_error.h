// The status of a failed POSIX call, made from the errno the call left.
#ifndef TOVAK_PLATFORM_POSIX_OS_ERROR_H_
#define TOVAK_PLATFORM_POSIX_OS_ERROR_H_

#include <string>

#include "platform/status.h"

namespace tovak::platform {

// The status for `error`, an errno value.
Status ErrnoStatus(int error);

// As ErrnoStatus, for a call on the board path `path`: a missing name is a missing file only where
// the folder it names is there, and a missing path otherwise, as the board's platform tells them.
// Call it with errno as the failing call left it: it looks at the folder.
Status PathErrnoStatus(int error, const std::string& path);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_OS_ERROR_H_
