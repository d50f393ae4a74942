// The run lock on Windows: LockFileEx on a byte range at 2 GiB, which the board's own reads and
// writes never reach.
#include "platform/run_lock.h"

#include <windows.h>

namespace tovak::platform {

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& path, int timeout_ms) {
  Release();
  // Read access is enough for an exclusive range lock, so a read-only user file still lets the
  // run post (its record update then fails and is logged, as with any unwritable user file).
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(kRunLockOffset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(kRunLockOffset >> 32);
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
    if (GetLastError() != ERROR_LOCK_VIOLATION ||
        GetTickCount() - start >= static_cast<DWORD>(timeout_ms)) {
      CloseHandle(file);
      return false;
    }
    Sleep(2);
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

void RunLock::Release() {
  if (handle_ == -1) return;
  // Closing the handle releases its locks.
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

}  // namespace tovak::platform
