// tovak-repair-crash: tovak-dump --repair of the files named, with a hook that ends the process at
// once, with no clean-up, before its k-th change to a file (a write, cut, flush, folder flush,
// copy, removal, the backup's link or the swap), as a power cut or a kill would. For the crash
// test only; never installed.
//   TOVAK_CRASH_AT=k         the change before which the process ends (none when unset or 0)
//   TOVAK_CRASH_JOURNAL=DIR  the journal of the changes passed (tests/tools/crash_journal.h)
// It first writes the posting program's banner, the sign of life by which the end-to-end runner
// tells a run under wine that started from one wine never started. The exit status is the
// repair's, or 86 for a run the hook ended.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "dump/repair.h"
#include "platform/fault_injection.h"
#include "posting/entry.h"
#include "tests/tools/crash_journal.h"

namespace {

using tovak::platform::FileOp;

constexpr int kKilled = 86;

}  // namespace

int main(int argc, char** argv) {
  tovak::ConsoleInit();
  tovak::ConsoleWrite("");
  tovak::ConsoleWrite(tovak::BannerText());
  const std::string at = tovak::crash_tool::Env("TOVAK_CRASH_AT");
  const long crash_at = at.empty() ? 0 : std::strtol(at.c_str(), nullptr, 10);
  const std::string journal = tovak::crash_tool::Env("TOVAK_CRASH_JOURNAL");
  long changes = 0;
  bool inside = false;  // the journal's own file operations pass by the hook
  tovak::platform::SetFaultHook([&](FileOp op, const std::string& path) {
    const char* change = tovak::crash_tool::ChangeName(op);
    if (inside || change == nullptr) return false;
    if (++changes == crash_at) std::_Exit(kKilled);
    if (!journal.empty()) {
      inside = true;
      tovak::crash_tool::JournalChange(journal, changes, op, change, path);
      inside = false;
    }
    return false;
  });
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    tovak::dump::RepairFailure failure;
    const int file_status = tovak::dump::RepairFile(
        argv[i], {}, [](const std::string& line) { std::printf("%s\n", line.c_str()); }, &failure);
    if (!failure.why.empty()) std::fprintf(stderr, "%s\n", failure.Line().c_str());
    if (file_status > status) status = file_status;
  }
  return status;
}
