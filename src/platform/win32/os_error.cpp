// GetLastError codes sorted into the causes the error log names.
#include "platform/win32/os_error.h"

#include <windows.h>

#include "platform/fault_injection.h"

namespace tovak::platform {

// Each listed GetLastError code is sorted into one Cause, and any code not listed becomes kOther.
// The raw code is kept beside the cause, so the log shows the exact number. For example,
// ERROR_BAD_NETPATH gives kPathNotFound with that code.
Status SystemErrorStatus(uint32_t error) {
  const int code = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return Status(Cause::kFileNotFound, code);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return Status(Cause::kPathNotFound, code);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return Status(Cause::kPermissionDenied, code);
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return Status(Cause::kDiskFull, code);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Status(Cause::kLocked, code);
    case ERROR_TOO_MANY_OPEN_FILES:
      return Status(Cause::kTooManyOpenFiles, code);
    default:
      return Status(Cause::kOther, code);
  }
}

Status LastErrorStatus() { return SystemErrorStatus(GetLastError()); }

// Each injected cause is turned into a typical system code and passed back through
// SystemErrorStatus, so an injected failure is sorted exactly as a real one would be. kNone and
// kOther both use ERROR_IO_DEVICE, which is not in the table and so comes out as kOther.
Status InjectedFailure(FileOp op) {
  const Cause cause = InjectedCause(op);
  switch (cause) {
    case Cause::kNone:
    case Cause::kOther:
      return SystemErrorStatus(ERROR_IO_DEVICE);
    case Cause::kFileNotFound:
      return SystemErrorStatus(ERROR_FILE_NOT_FOUND);
    case Cause::kPathNotFound:
      return SystemErrorStatus(ERROR_PATH_NOT_FOUND);
    case Cause::kPermissionDenied:
      return SystemErrorStatus(ERROR_ACCESS_DENIED);
    case Cause::kDiskFull:
      return SystemErrorStatus(ERROR_DISK_FULL);
    case Cause::kLocked:
      return SystemErrorStatus(ERROR_SHARING_VIOLATION);
    case Cause::kTooManyOpenFiles:
      return SystemErrorStatus(ERROR_TOO_MANY_OPEN_FILES);
  }
  // Reached for any Cause value the switch above does not name, which again gets ERROR_IO_DEVICE.
  return SystemErrorStatus(ERROR_IO_DEVICE);
}

}  // namespace tovak::platform
