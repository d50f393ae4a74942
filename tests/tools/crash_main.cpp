// tovak-crash: the posting program with a hook that ends the process at once, with no clean-up,
// before its k-th change to a file (a write, cut, flush, folder flush, copy or removal), as a power
// cut or a killed event would. For the crash, race and lock tests only; never installed.
//   TOVAK_CRASH_AT=k         the change before which the process ends (none when unset or 0)
//   TOVAK_FAIL_FLUSH=NAME    every flush of a file whose path ends in NAME fails, so a post's
//                            take-back can be killed too
//   TOVAK_CRASH_JOURNAL=DIR  the journal of the changes passed (tests/tools/crash_journal.h)
//   TOVAK_PAUSE_LOG=GATE     before its first write to KQZERROR.LOG the run creates the file GATE
//                            and waits until it is removed, so another run can log meanwhile
// and the run lock's trace and pause of tests/tools/lock_pause.h.
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "posting/entry.h"
#include "tests/tools/crash_journal.h"
#include "tests/tools/lock_pause.h"

namespace {

using tovak::platform::FileOp;

using tovak::crash_tool::Append;
using tovak::crash_tool::ChangeName;
using tovak::crash_tool::Env;
using tovak::crash_tool::NameOf;

// The exit code of a run ended by the hook, distinct from every code of the program.
constexpr int kKilled = 86;

void PauseAt(const std::string& gate) {
  Append(gate, "");
  while (tovak::platform::FileAttributes(gate)) tovak::platform::SleepMs(20);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string at = Env("TOVAK_CRASH_AT");
  const long crash_at = at.empty() ? 0 : std::strtol(at.c_str(), nullptr, 10);
  const std::string failing = Env("TOVAK_FAIL_FLUSH");
  const std::string journal = Env("TOVAK_CRASH_JOURNAL");
  std::string pause_gate = Env("TOVAK_PAUSE_LOG");
  long changes = 0;
  bool inside = false;
  tovak::LockPause lock_pause;
  tovak::platform::SetFaultHook([=](FileOp op, const std::string& path) mutable {
    if (inside) return false;
    inside = true;
    lock_pause.Notice(op);
    if (op == FileOp::kWrite && !pause_gate.empty() && NameOf(path) == "KQZERROR.LOG") {
      PauseAt(std::exchange(pause_gate, ""));
    }
    if (const char* change = ChangeName(op)) {
      if (++changes == crash_at) std::_Exit(kKilled);
      if (!journal.empty()) tovak::crash_tool::JournalChange(journal, changes, op, change, path);
    }
    inside = false;
    return op == FileOp::kFlush && !failing.empty() && path.ends_with(failing);
  });
  tovak::platform::SetProcessArguments(argc, argv);
  tovak::Main();
}
