// A seam for failures the machine cannot be made to produce on demand (the tests run as root, so
// a permission never stops a write): every file operation of the platform layer asks the hook
// first and fails when it answers true, with the cause the hook was installed with. Without a hook
// nothing is asked: each operation tests one plain flag, and the shipped programs, which never
// install a hook, pay only for that test.
#ifndef TOVAK_PLATFORM_FAULT_INJECTION_H_
#define TOVAK_PLATFORM_FAULT_INJECTION_H_

#include <functional>
#include <string>
#include <utility>

#include "platform/status.h"

namespace tovak::platform {

enum class FileOp {
  kAttributes,  // FileAttributes and FirstMatchingEntry
  kSizeByName,
  kCopy,
  kRemove,
  kOpen,
  kSize,
  kRead,
  kWrite,  // an injected write failure writes half of the bytes first, as a full disk does, and
           // reports a full disk unless another cause was asked for
  kTruncate,
  kFlush,        // File::Flush
  kFolderFlush,  // SyncFolderOf, with the path of the file whose entry it makes durable
  kClose,        // the handle is released all the same
  // The run lock's two calls, asked at every attempt: an injected failure is a lock the file
  // system refuses, not one another run holds.
  kLockFile,   // flock of the whole file (POSIX only)
  kLockRange,  // the byte-range lock at 2 GiB
  kHold,       // File::Hold: an injected failure is a hold the system refuses
  kLink,       // KeepBackup's hard link, with the backup's path
  kRename,     // the swap that puts a mended file in place, with the path it takes
  kHoldCheck,  // File::HoldStands: an injected failure is a hold the system has taken back
};

using FaultHook = std::function<bool(FileOp op, const std::string& path)>;

// The hook, and the cause its failures report: kNone for the operation's usual one (a full disk
// for a write, an I/O error of the system otherwise).
struct FaultSeam {
  FaultHook hook;
  Cause cause = Cause::kNone;
};

// The installed seam, and whether it holds a hook: a plain flag kept beside it so that a file
// operation without a hook tests one byte and constructs nothing.
inline FaultSeam g_fault_seam;
inline bool g_fault_hook_installed = false;

// Puts `seam` in place and returns the one it replaces.
inline FaultSeam ExchangeFaultSeam(FaultSeam seam) {
  g_fault_hook_installed = static_cast<bool>(seam.hook);
  return std::exchange(g_fault_seam, std::move(seam));
}

// Installs `hook` for every later file operation; an empty hook removes it.
inline void SetFaultHook(FaultHook hook, Cause cause = Cause::kNone) {
  ExchangeFaultSeam(FaultSeam{std::move(hook), cause});
}

// Installs `hook` for the scope, and puts back the hook it found when the scope ends: a test that
// fails or returns early leaves no fault behind for the next one.
class ScopedFaultHook {
 public:
  explicit ScopedFaultHook(FaultHook hook, Cause cause = Cause::kNone)
      : previous_(ExchangeFaultSeam(FaultSeam{std::move(hook), cause})) {}
  ~ScopedFaultHook() { ExchangeFaultSeam(std::move(previous_)); }
  ScopedFaultHook(const ScopedFaultHook&) = delete;
  ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;

 private:
  FaultSeam previous_;
};

inline bool FaultInjected(FileOp op, const std::string& path) {
  return g_fault_hook_installed && g_fault_seam.hook(op, path);
}

// The cause an injected failure of `op` reports: the hook's, or the operation's usual one.
inline Cause InjectedCause(FileOp op) {
  const Cause cause = g_fault_seam.cause;
  if (cause != Cause::kNone) return cause;
  return op == FileOp::kWrite ? Cause::kDiskFull : Cause::kOther;
}

// The status an injected failure of `op` reports, with the system's own code for its cause
// (InjectedCause). Defined by each platform.
Status InjectedFailure(FileOp op);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_FAULT_INJECTION_H_
