// The run lock on Windows: LockFileEx on a byte range at 2 GiB, which the board's own reads and
// writes never reach.
#include "platform/run_lock.h"

#include <windows.h>

#include <string>

#include "platform/fault_injection.h"
#include "platform/handle_read.h"
#include "platform/win32/os_error.h"

namespace tovak::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether the program runs under wine, whose ntdll alone exports wine_get_version.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// On Windows an exclusive range lock excludes whatever the handle's access, and read access keeps
// the board's own opens that deny write sharing working during the run; a read-only user file
// still lets the run post (its record update then fails and is logged). Wine turns the lock of a
// handle open only for reading into a POSIX read lock, which another prefix's runs and native runs
// that only read the file do not see; so under wine the handle is opened for writing too where
// the file allows it.
HANDLE OpenForLock(const std::string& path) {
  if (UnderWine()) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
  }
  return CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool TryRangeLock(HANDLE file, const std::string& path) {
  if (FaultInjected(FileOp::kLockRange, path)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(kRunLockOffset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(kRunLockOffset >> 32);
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

}  // namespace

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& path, int timeout_ms,
                      const std::function<void()>& waiting) {
  Release();
  failure_ = Failure::kNone;
  status_ = Status();
  // An injected open failure stands for a file the run may not open at all.
  const bool refused = FaultInjected(FileOp::kOpen, path);
  const HANDLE file = refused ? INVALID_HANDLE_VALUE : OpenForLock(path);
  if (refused) SetLastError(ERROR_ACCESS_DENIED);
  if (file == INVALID_HANDLE_VALUE) {
    failure_ = Failure::kCannotOpen;
    status_ = LastErrorStatus().Of("open", path);
    return false;
  }
  const DWORD start = GetTickCount();
  bool told = false;
  while (!TryRangeLock(file, path)) {
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION) {
      failure_ = Failure::kRefused;
      status_ = SystemErrorStatus(error).Of("take the run lock on", path);
      CloseHandle(file);
      return false;
    }
    if (GetTickCount() - start >= static_cast<DWORD>(timeout_ms)) {
      failure_ = Failure::kTimedOut;
      CloseHandle(file);
      return false;
    }
    if (!told && waiting && GetTickCount() - start >= 1000) {
      told = true;
      waiting();
    }
    Sleep(2);
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  path_ = path;
  return true;
}

void RunLock::Release() {
  if (handle_ == -1) return;
  // Closing the handle releases its locks.
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

Status RunLock::ReadAt(int64_t offset, void* buffer, size_t n, size_t* got) const {
  return ReadAtHandle(handle_, path_, offset, buffer, n, got);
}

}  // namespace tovak::platform
