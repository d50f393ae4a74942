// The console layer on top of the platform's console handles.
#include "console/console.h"

#include <string>

#include "platform/console_io.h"
#include "platform/process.h"

namespace tovak {
namespace {

bool initialised = false;
bool terminated = false;

// Restores the console when the program ends by any route other than ConsoleTerminate (a return
// from main, or exit()), so the tear-down runs exactly once whichever path ended the run.
struct TerminationGuard {
  ~TerminationGuard() {
    if (initialised && !terminated) {
      terminated = true;
      platform::ConsoleRestore();
    }
  }
};
TerminationGuard termination_guard;

}  // namespace

void ConsoleInit() {
  if (initialised) return;
  initialised = true;
  platform::ConsoleOpen();
}

int32_t ConsoleWrite(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return platform::ConsoleWriteBytes(line.data(), line.size());
}

bool FlushConsoleInput() { return platform::ConsoleFlushInput(); }

void ConsoleTerminate() {
  if (initialised && !terminated) {
    terminated = true;
    platform::ConsoleRestore();
  }
  platform::ExitProcessZero();
}

}  // namespace tovak
