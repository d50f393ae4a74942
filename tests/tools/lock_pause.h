// tovak-crash's view of the run lock, for the test that pairs runs: it says on standard error when
// the run asks for the lock and when it holds it, and can keep holding it until the test lets go.
//   TOVAK_LOCK_TRACE=1      say "asking for the run lock" before the first lock call and
//                           "holding the run lock" once the lock is taken
//   TOVAK_HOLD_LOCK=PATH    once the lock is taken, keep it until the file PATH exists (at most
//                           20 s, well under the 30 s another run waits)
// The lock is taken when the run makes its first file operation after the range lock, its last
// lock call on every platform.
#ifndef TOVAK_TESTS_TOOLS_LOCK_PAUSE_H_
#define TOVAK_TESTS_TOOLS_LOCK_PAUSE_H_

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/fault_injection.h"

namespace tovak {

class LockPause {
 public:
  LockPause() {
    const char* trace = std::getenv("TOVAK_LOCK_TRACE");
    const char* hold = std::getenv("TOVAK_HOLD_LOCK");
    trace_ = trace != nullptr && *trace != '\0';
    hold_until_ = hold != nullptr ? hold : "";
  }

  // Called with every file operation, before the operation.
  void Notice(platform::FileOp op) {
    using platform::FileOp;
    if (op == FileOp::kLockFile || op == FileOp::kLockRange) {
      if (!asked_) Say("asking for the run lock");
      asked_ = true;
      range_asked_ = range_asked_ || op == FileOp::kLockRange;
      return;
    }
    if (!range_asked_ || held_) return;
    held_ = true;
    Say("holding the run lock");
    if (hold_until_.empty()) return;
    for (int i = 0; i < 2000 && !std::filesystem::exists(hold_until_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  void Say(const char* what) const {
    if (!trace_) return;
    std::fprintf(stderr, "%s\n", what);
    std::fflush(stderr);
  }

  bool trace_ = false;
  std::string hold_until_;
  bool asked_ = false;
  bool range_asked_ = false;
  bool held_ = false;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_TOOLS_LOCK_PAUSE_H_
