// The short texts of the causes a platform call reports, and the line that names the step.
#include "platform/status.h"

namespace tovak::platform {

// Each named cause maps to its fixed text. kOther, and any value outside the listed causes, falls
// out of the switch to the numeric form, so Status(Cause::kOther, 1117) gives "System error 1117".
std::string Status::ToString() const {
  switch (cause_) {
    case Cause::kNone:
      return "OK";
    case Cause::kFileNotFound:
      return "File not found";
    case Cause::kPathNotFound:
      return "Path not found";
    case Cause::kPermissionDenied:
      return "Permission denied";
    case Cause::kDiskFull:
      return "Disk full";
    case Cause::kLocked:
      return "Locked by another program";
    case Cause::kTooManyOpenFiles:
      return "Too many open files";
    case Cause::kOther:
      break;
  }
  return "System error " + std::to_string(code_);
}

// Copies the whole answer, cause and code included, and sets only step and path, so a success
// named of a step still reports ok().
Status Status::Of(std::string_view step, std::string_view path) const {
  Status said = *this;
  said.step_ = step;
  said.path_ = path;
  return said;
}

// With no step, only the cause text is returned, which is "OK" for a success. A named success
// stops at the path; a named failure appends its cause, as in "Cannot write C:\BBS\GENERAL.DAT:
// Disk full".
std::string Status::Message() const {
  if (step_.empty()) return ToString();
  std::string line = "Cannot " + step_ + " " + path_;
  return ok() ? line : line + ": " + ToString();
}

}  // namespace tovak::platform
