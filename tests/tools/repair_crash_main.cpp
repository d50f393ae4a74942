// tovak-repair-crash: tovak-dump --repair of the files named, with a hook that ends the process at
// once, with no clean-up, before its k-th change to a file (a write, cut, flush, folder flush,
// copy or removal), as a power cut or a kill would. For the crash test only; never installed.
//   TOVAK_CRASH_AT=k   the change before which the process ends (none when unset or 0)
// The exit status is the repair's, or 86 for a run the hook ended.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dump/repair.h"
#include "platform/fault_injection.h"

namespace {

using tovak::platform::FileOp;

constexpr int kKilled = 86;

bool IsChange(FileOp op) {
  return op == FileOp::kWrite || op == FileOp::kTruncate || op == FileOp::kFlush ||
         op == FileOp::kFolderFlush || op == FileOp::kCopy || op == FileOp::kRemove;
}

}  // namespace

int main(int argc, char** argv) {
  const char* at = std::getenv("TOVAK_CRASH_AT");
  const long crash_at = at == nullptr ? 0 : std::strtol(at, nullptr, 10);
  long changes = 0;
  tovak::platform::SetFaultHook([&](FileOp op, const std::string&) {
    if (IsChange(op) && ++changes == crash_at) std::_Exit(kKilled);
    return false;
  });
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string error;
    const int file_status = tovak::dump::RepairFile(
        argv[i], {}, [](const std::string& line) { std::printf("%s\n", line.c_str()); }, &error);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    if (file_status > status) status = file_status;
  }
  return status;
}
