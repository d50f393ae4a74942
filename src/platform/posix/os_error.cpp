// errno values sorted into the causes the error log names.
#include "platform/posix/os_error.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/posix/native_path.h"

namespace tovak::platform {

Status ErrnoStatus(int error) {
  switch (error) {
    case 0:
      // A call that failed without saying why (a write that wrote nothing): no room is the one
      // reason a regular file gives for that.
      return Status(Cause::kDiskFull, ENOSPC);
    case ENOENT:
      return Status(Cause::kFileNotFound, error);
    case ENOTDIR:
      return Status(Cause::kPathNotFound, error);
    case EACCES:
    case EPERM:  // an immutable or append-only file
    case EROFS:
    case EISDIR:  // the board's platform refuses a folder opened as a file as a denied access
      return Status(Cause::kPermissionDenied, error);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file may grow no further (a size limit), which to a post is a full disk
      return Status(Cause::kDiskFull, error);
    case EWOULDBLOCK:  // a lease or lock another program holds
    case ETXTBSY:
      return Status(Cause::kLocked, error);
    case EMFILE:
    case ENFILE:
      return Status(Cause::kTooManyOpenFiles, error);
    default:
      return Status(Cause::kOther, error);
  }
}

Status PathErrnoStatus(int error, const std::string& path) {
  Status status = ErrnoStatus(error);
  if (status.cause() != Cause::kFileNotFound) return status;
  const std::string native = NativePath(path);
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return status;  // the current folder is there
  const std::string folder = slash == 0 ? "/" : native.substr(0, slash);
  struct stat st;
  const bool folder_there =
      OnPath(folder, [&st](const char* p) { return stat(p, &st) == 0; }) && S_ISDIR(st.st_mode);
  return folder_there ? status : Status(Cause::kPathNotFound, ENOENT);
}

Status InjectedFailure(FileOp op) {
  const Cause cause = InjectedCause(op);
  switch (cause) {
    case Cause::kNone:
    case Cause::kOther:
      return Status(Cause::kOther, EIO);
    case Cause::kFileNotFound:
    case Cause::kPathNotFound:
      return Status(cause, ENOENT);
    case Cause::kPermissionDenied:
      return Status(cause, EACCES);
    case Cause::kDiskFull:
      return Status(cause, ENOSPC);
    case Cause::kLocked:
      return Status(cause, EWOULDBLOCK);
    case Cause::kTooManyOpenFiles:
      return Status(cause, EMFILE);
  }
  return Status(Cause::kOther, EIO);
}

}  // namespace tovak::platform
