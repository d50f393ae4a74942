// What a file call of the platform answers: success, or why it failed. A failure carries the
// system's own error code (errno, GetLastError), taken at the failing call before any clean-up
// could overwrite it, and the kind of cause that code names, so that the error log can say what
// went wrong in the same words on every platform. A failure may also say what was done and to
// which file ("write", "C:\\BBS\\GENERAL.DAT"), so that its line for the error log is worded in
// one place, however far from the failing call it is reported.
#ifndef TOVAK_PLATFORM_STATUS_H_
#define TOVAK_PLATFORM_STATUS_H_

#include <cstdint>
#include <string>
#include <string_view>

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

  // The same answer, said of `step` done to `path`. A success stays a success: only its line
  // names them.
  Status Of(std::string_view step, std::string_view path) const;
  const std::string& step() const { return step_; }
  const std::string& path() const { return path_; }

  // The line for the error log: "Cannot <step> <path>: <cause>" where a step is named, without
  // ": <cause>" for a step refused with no failure of the system, and the cause alone where no
  // step is named.
  std::string Message() const;

 private:
  Cause cause_ = Cause::kNone;
  int code_ = 0;
  // Empty until Of names them: a bare Status allocates nothing.
  std::string step_;
  std::string path_;
};

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_STATUS_H_
