// The lock by which overlapping Tovak runs take turns. It is a one-byte range at 2 GiB of a board
// file: no board file reaches that offset, so the board's own reads and writes are never blocked,
// and only Tovak runs ask for it.
#ifndef TOVAK_PLATFORM_RUN_LOCK_H_
#define TOVAK_PLATFORM_RUN_LOCK_H_

#include <cstdint>
#include <functional>
#include <string>

#include "platform/status.h"

namespace tovak::platform {

inline constexpr int64_t kRunLockOffset = int64_t{1} << 31;

class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  // Takes the lock on the existing file `path`, waiting up to `timeout_ms` for another run to
  // release it. A file that opens only for reading will do, but then the lock keeps out only runs
  // that can write the file (and, on POSIX, native runs). False when the file cannot be opened,
  // the file system refuses the range lock, or the wait runs out.
  // `waiting`, when given, is called once when the wait has lasted a second.
  bool Acquire(const std::string& path, int timeout_ms,
               const std::function<void()>& waiting = nullptr);
  void Release();
  // Reads up to `n` bytes at `offset` of the locked file through the lock's own handle, as
  // File::ReadAt does: the record under the lock is read without opening the file again. On
  // Windows that handle may be open for reading only; a write opens the file at its path.
  Status ReadAt(int64_t offset, void* buffer, size_t n, size_t* got) const;

  enum class Failure {
    kNone,
    kCannotOpen,  // the file did not open: the run cannot lock it at all
    kTimedOut,    // another run held the lock for the whole wait
    kRefused,     // the file system refused the lock
  };
  // Why the last Acquire failed, and the platform's answer: said of "open" the file where it did
  // not open, of "take the run lock on" it where the file system refused the lock, and a success
  // after a wait ran out (no call of the system failed).
  Failure failure() const { return failure_; }
  const Status& status() const { return status_; }

 private:
  intptr_t handle_ = -1;
  std::string path_;  // of the locked file, for the fault seam
  Failure failure_ = Failure::kNone;
  Status status_;
};

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_RUN_LOCK_H_
