// What a file call of the platform answers: success, or why it failed. A failure carries the
// system's own error code (errno, GetLastError), taken at the failing call before any clean-up
// could overwrite it, and the kind of cause that code names, so that the error log can say what
// went wrong in the same words on every platform.
#ifndef TOVAK_PLATFORM_STATUS_H_
#define TOVAK_PLATFORM_STATUS_H_

#include <cstdint>
#include <string>

namespace tovak::platform {

enum class Cause : uint8_t {
  kNone,              // success
  kFileNotFound,      // the file is missing, its folder is there
  kPathNotFound,      // a folder on the way is missing
  kPermissionDenied,  // refused by permissions or a read-only attribute, or not a file
  kDiskFull,          // no room left, or the file may grow no further
  kLocked,            // another program holds the file or a range of it
  kTooManyOpenFiles,
  kOther,  // any other code of the system
};

class Status {
 public:
  // Success.
  Status() = default;
  Status(Cause cause, int code) : cause_(cause), code_(code) {}

  bool ok() const { return cause_ == Cause::kNone; }
  explicit operator bool() const { return ok(); }
  Cause cause() const { return cause_; }
  // The system's error code: errno on POSIX, GetLastError on Windows; 0 for success.
  int code() const { return code_; }

  // The cause in fixed words, one line, the same in every locale: "File not found",
  // "Path not found", "Permission denied", "Disk full", "Locked by another program",
  // "Too many open files", otherwise "System error <code>"; "OK" for success.
  std::string ToString() const;

 private:
  Cause cause_ = Cause::kNone;
  int code_ = 0;
};

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_STATUS_H_
