// The stamp of a file open as a Windows handle, for the parts of the platform layer that hold
// their own handles.
#ifndef TOVAK_PLATFORM_WIN32_FILE_STAMP_H_
#define TOVAK_PLATFORM_WIN32_FILE_STAMP_H_

#include <windows.h>

#include <optional>

#include "platform/file_system.h"

namespace tovak::platform {

// Which file `h` is, its length and last write time; nullopt when the system cannot say.
std::optional<FileStamp> StampOfHandle(HANDLE h);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_WIN32_FILE_STAMP_H_
