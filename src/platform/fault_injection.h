// A seam for failures the machine cannot be made to produce on demand (the tests run as root, so
// a permission never stops a write): every file operation of the platform layer asks the hook
// first and fails when it answers true. Without a hook nothing is asked.
#ifndef TOVAK_PLATFORM_FAULT_INJECTION_H_
#define TOVAK_PLATFORM_FAULT_INJECTION_H_

#include <functional>
#include <string>
#include <utility>

namespace tovak::platform {

enum class FileOp {
  kAttributes,  // FileAttributes and FirstMatchingEntry
  kSizeByName,
  kCopy,
  kRemove,
  kOpen,
  kSize,
  kRead,
  kWrite,  // an injected write failure writes half of the bytes first, as a full disk does
  kTruncate,
  kFlush,        // File::Flush
  kFolderFlush,  // SyncFolderOf, with the path of the file whose entry it makes durable
  kClose,  // the handle is released all the same
};

using FaultHook = std::function<bool(FileOp op, const std::string& path)>;

inline FaultHook& CurrentFaultHook() {
  static FaultHook hook;
  return hook;
}

// Installs `hook` for every later file operation; an empty hook removes it.
inline void SetFaultHook(FaultHook hook) { CurrentFaultHook() = std::move(hook); }

// Installs `hook` for the scope, and puts back the hook it found when the scope ends: a test that
// fails or returns early leaves no fault behind for the next one.
class ScopedFaultHook {
 public:
  explicit ScopedFaultHook(FaultHook hook)
      : previous_(std::exchange(CurrentFaultHook(), std::move(hook))) {}
  ~ScopedFaultHook() { CurrentFaultHook() = std::move(previous_); }
  ScopedFaultHook(const ScopedFaultHook&) = delete;
  ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;

 private:
  FaultHook previous_;
};

inline bool FaultInjected(FileOp op, const std::string& path) {
  const FaultHook& hook = CurrentFaultHook();
  return hook && hook(op, path);
}

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_FAULT_INJECTION_H_
