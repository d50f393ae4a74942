// Streams on POSIX: anything that is neither a regular file nor a directory.
#include "platform/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"

namespace tovak::platform {
namespace {

// "-" and the names of descriptor 0 are read through the descriptor the run was started with,
// never opened again: after a run as root has taken the board owner's identity, a reopened
// /dev/stdin would be refused (a pipe or file root opened), and "-" names no file at all.
bool IsStandardInput(const std::string& path) {
  return path == "-" || path == "/dev/stdin" || path == "/dev/fd/0" || path == "/proc/self/fd/0";
}

}  // namespace

StreamKind StreamKindOf(const std::string& path) {
  struct stat st;
  if (IsStandardInput(path)) {
    if (fstat(STDIN_FILENO, &st) != 0) {
      // No descriptor 0 at all (started with <&-): said as such, not as the system's number.
      return errno == EBADF ? StreamKind::kClosed : StreamKind::kStream;  // the read says why
    }
    if (S_ISCHR(st.st_mode) && isatty(STDIN_FILENO) == 1) return StreamKind::kTerminal;
    // Whatever it is, a file the shell opened included, it is read to its end from where it is.
    return StreamKind::kStream;
  }
  const bool found = OnPath(path, [&](const char* p) { return stat(p, &st) == 0; });
  if (!found || S_ISDIR(st.st_mode)) return StreamKind::kNone;
  if (S_ISREG(st.st_mode)) return StreamKind::kFile;
  // A pipe or FIFO is never opened here: a writer waiting for its reader would write into this
  // open, and what it wrote would be gone when it closes.
  if (!S_ISCHR(st.st_mode)) return StreamKind::kStream;
  // A terminal is told by opening it: isatty needs a descriptor.
  const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return StreamKind::kStream;  // the read will say why
  const bool terminal = isatty(fd) == 1;
  close(fd);
  return terminal ? StreamKind::kTerminal : StreamKind::kStream;
}

Status ReadStream(const std::string& path, const std::function<void(std::string_view)>& piece) {
  // Blocking: a FIFO is read once its writer has opened it, and to the writer's end.
  const bool standard_input = IsStandardInput(path);
  const int fd = standard_input ? STDIN_FILENO : OpenPath(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus(errno);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const Status failed = ErrnoStatus(errno);
      if (!standard_input) close(fd);
      return failed;
    }
    if (n == 0) break;
    piece(std::string_view(buffer, static_cast<size_t>(n)));
  }
  if (!standard_input) close(fd);
  return Status();
}

}  // namespace tovak::platform
