// The run lock on POSIX, in two layers. Every run first takes flock(LOCK_EX) on the user file,
// which a read-only descriptor can hold, so a user file the run may not write still lets it post.
// Where the file also opens for writing, the run then takes the write lock on the range at 2 GiB
// that the Windows program takes through LockFileEx, so native runs and runs under wine exclude
// each other too. That lock is an open-file-description lock: classic fcntl record locks belong to
// the process and vanish when any descriptor of the file is closed, which every record accessor
// does while the lock is held.
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

// Retries `try_lock` until it succeeds, fails for another reason than a lock held elsewhere, or
// `deadline` passes. Polled rather than blocking, so the wait is bounded without signals.
template <typename TryLock>
bool WaitFor(TryLock try_lock, int64_t deadline) {
  while (!try_lock()) {
    if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EACCES && errno != EINTR) ||
        NowMs() >= deadline) {
      return false;
    }
    usleep(2000);
  }
  return true;
}

}  // namespace

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& path, int timeout_ms) {
  Release();
  const int64_t deadline = NowMs() + timeout_ms;
  const int fd = OpenPath(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  if (!WaitFor([fd] { return flock(fd, LOCK_EX | LOCK_NB) == 0; }, deadline)) {
    Release();
    return false;
  }
  const int range_fd = OpenPath(path, O_RDWR | O_CLOEXEC);
  if (range_fd < 0) return true;  // read-only: the flock alone keeps native runs apart
  range_handle_ = range_fd;
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(kRunLockOffset);
  range.l_len = 1;
  if (!WaitFor([range_fd, &range] { return fcntl(range_fd, F_OFD_SETLK, &range) == 0; },
               deadline)) {
    Release();
    return false;
  }
  return true;
}

void RunLock::Release() {
  // Closing a descriptor drops the lock it holds.
  if (range_handle_ >= 0) close(static_cast<int>(range_handle_));
  if (handle_ >= 0) close(static_cast<int>(handle_));
  range_handle_ = -1;
  handle_ = -1;
}

}  // namespace tovak::platform
