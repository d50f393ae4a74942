// The run lock on POSIX, in two layers on one descriptor of the user file. The byte-range lock at
// 2 GiB is the one the Windows program takes through LockFileEx, so native runs and runs under
// wine exclude each other: a write lock where the file opens for writing, else a read lock, which
// still keeps out every run that holds or asks for the write lock. Under it every run takes
// flock(LOCK_EX), which a read-only descriptor can hold, so two native runs that can only read the
// file exclude each other too. The range lock is an open-file-description lock: classic fcntl
// record locks belong to the process and vanish when any descriptor of the file is closed, which
// every record accessor does while the lock is held. Where the file system emulates flock with a
// whole-file byte-range lock (NFS), both locks belong to the one open file, so they never wait on
// each other.
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/handle_read.h"
#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"

namespace tovak::platform {
namespace {

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// Retries `try_lock` until it succeeds, fails for another reason than a lock held elsewhere, or
// `deadline` passes; errno then tells why. Polled rather than blocking, so the wait is bounded
// without signals.
constexpr int kPollMs = 2;

// `waiting` is told once when a second has passed since `start`, by the clock or by the pauses
// between tries (a clock frozen for a test stands still).
template <typename TryLock>
bool WaitFor(TryLock try_lock, int64_t start, int64_t deadline, int64_t* paused_ms, bool* told,
             const std::function<void()>& waiting) {
  while (!try_lock()) {
    if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EACCES && errno != EINTR) ||
        NowMs() >= deadline) {
      return false;
    }
    if (!*told && waiting && (NowMs() - start >= 1000 || *paused_ms >= 1000)) {
      *told = true;
      waiting();
    }
    usleep(kPollMs * 1000);
    *paused_ms += kPollMs;
  }
  return true;
}

bool HeldElsewhere(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EACCES || error == EINTR;
}

// Whether the file system has no flock for this descriptor: NFS emulates it with a whole-file
// byte-range lock, which refuses LOCK_EX on a descriptor open only for reading (EBADF); others
// have no locks of that kind at all.
bool FlockRefused(int error) {
  return error == EBADF || error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

bool TryFlock(int fd, const std::string& path) {
  if (FaultInjected(FileOp::kLockFile, path)) {
    errno = EBADF;
    return false;
  }
  return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool TryRangeLock(int fd, bool writable, const std::string& path) {
  if (FaultInjected(FileOp::kLockRange, path)) {
    errno = ENOLCK;
    return false;
  }
  struct flock range = {};
  range.l_type = writable ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(kRunLockOffset);
  range.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

}  // namespace

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& path, int timeout_ms,
                      const std::function<void()>& waiting) {
  Release();
  failure_ = Failure::kNone;
  status_ = Status();
  const int64_t start = NowMs();
  const int64_t deadline = start + timeout_ms;
  bool writable = true;
  // An injected open failure stands for a file the run may not open at all (mode 000).
  const bool refused = FaultInjected(FileOp::kOpen, path);
  int fd = refused ? -1 : OpenPath(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    writable = false;
    fd = refused ? -1 : OpenPath(path, O_RDONLY | O_CLOEXEC);
    if (refused) errno = EACCES;
    if (fd < 0) {
      failure_ = Failure::kCannotOpen;
      status_ = ErrnoStatus(errno).Of("open", path);
      return false;
    }
  }
  handle_ = fd;
  path_ = path;
  bool told = false;
  int64_t paused_ms = 0;
  // A flock the file system refuses is left out: the range lock alone keeps the runs apart then.
  const bool locked =
      (WaitFor([&] { return TryFlock(fd, path); }, start, deadline, &paused_ms, &told, waiting) ||
       FlockRefused(errno)) &&
      WaitFor([&] { return TryRangeLock(fd, writable, path); }, start, deadline, &paused_ms, &told,
              waiting);
  if (!locked) {
    if (HeldElsewhere(errno)) {
      failure_ = Failure::kTimedOut;
    } else {
      failure_ = Failure::kRefused;
      status_ = ErrnoStatus(errno).Of("take the run lock on", path);
    }
    Release();
  }
  return locked;
}

void RunLock::Release() {
  // Closing the descriptor drops both of its locks.
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

Status RunLock::ReadAt(int64_t offset, void* buffer, size_t n, size_t* got) const {
  return ReadAtHandle(handle_, path_, offset, buffer, n, got);
}

}  // namespace tovak::platform
