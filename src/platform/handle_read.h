// The positioned read of an open handle, shared by File and the run lock, which reads the record
// of the file it holds through its own handle instead of opening the file again.
#ifndef TOVAK_PLATFORM_HANDLE_READ_H_
#define TOVAK_PLATFORM_HANDLE_READ_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace tovak::platform {

// Reads up to `n` bytes at `offset` through `handle` (a descriptor, or a HANDLE as an integer)
// into `buffer`; `*got` receives the count, short at the end of the file. `path` names the file
// for the fault seam. Defined by each platform.
Status ReadAtHandle(intptr_t handle, const std::string& path, int64_t offset, void* buffer,
                    size_t n, size_t* got);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_HANDLE_READ_H_
