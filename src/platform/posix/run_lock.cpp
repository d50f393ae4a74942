// The run lock on POSIX: an open-file-description lock. Classic fcntl record locks belong to the
// process and vanish when any descriptor of the file is closed, which every record accessor does
// while the lock is held; an OFD lock lives exactly as long as the descriptor taken for it.
#include "platform/run_lock.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/native_path.h"

namespace tovak::platform {
namespace {

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& path, int timeout_ms) {
  Release();
  const int fd = OpenPath(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(kRunLockOffset);
  range.l_len = 1;
  // Polled rather than F_OFD_SETLKW, so the wait is bounded without signals.
  const int64_t deadline = NowMs() + timeout_ms;
  while (fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || NowMs() >= deadline) {
      close(fd);
      return false;
    }
    usleep(2000);
  }
  handle_ = fd;
  return true;
}

void RunLock::Release() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace tovak::platform
