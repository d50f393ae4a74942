// tovak-crash: the posting program with a hook that ends the process at once, with no clean-up,
// before its k-th change to a file (a write, cut, flush, copy or removal), as a power cut or a
// killed event would. For the crash test only; never installed.
//   TOVAK_CRASH_AT=k        the change before which the process ends (none when unset or 0)
//   TOVAK_FAIL_FLUSH=NAME   every flush of a file whose path ends in NAME fails, so a post's
//                           take-back can be killed too
// and the run lock's trace and pause of tests/tools/lock_pause.h.
#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "platform/process.h"
#include "posting/entry.h"
#include "tests/tools/lock_pause.h"

namespace {

// The exit code of a run ended by the hook, distinct from every code of the program.
constexpr int kKilled = 86;

bool ChangesAFile(tovak::platform::FileOp op) {
  using tovak::platform::FileOp;
  return op == FileOp::kWrite || op == FileOp::kTruncate || op == FileOp::kFlush ||
         op == FileOp::kCopy || op == FileOp::kRemove;
}

}  // namespace

int main(int argc, char** argv) {
  const char* at = std::getenv("TOVAK_CRASH_AT");
  const char* fail = std::getenv("TOVAK_FAIL_FLUSH");
  const long crash_at = at != nullptr ? std::strtol(at, nullptr, 10) : 0;
  const std::string failing = fail != nullptr ? fail : "";
  long changes = 0;
  tovak::LockPause lock_pause;
  tovak::platform::SetFaultHook([=](tovak::platform::FileOp op, const std::string& path) mutable {
    lock_pause.Notice(op);
    if (ChangesAFile(op) && ++changes == crash_at) std::_Exit(kKilled);
    return op == tovak::platform::FileOp::kFlush && !failing.empty() && path.ends_with(failing);
  });
  tovak::platform::SetProcessArguments(argc, argv);
  tovak::Main();
}
