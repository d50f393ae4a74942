// tovak-crash: the posting program with a hook that ends the process at once, with no clean-up,
// before its k-th change to a file (a write, cut, flush, folder flush, copy or removal), as a power
// cut or a killed event would. For the crash, race and lock tests only; never installed.
//   TOVAK_CRASH_AT=k         the change before which the process ends (none when unset or 0)
//   TOVAK_FAIL_FLUSH=NAME    every flush of a file whose path ends in NAME fails, so a post's
//                            take-back can be killed too
//   TOVAK_CRASH_JOURNAL=DIR  each change passed is a line "k op NAME" of DIR\journal.txt (NAME the
//                            file's name, op one of write, cut, flush, folder, copy, remove);
//                            before each flush the file's content is copied to DIR\k, what a power
//                            cut keeps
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
#include "tests/tools/lock_pause.h"

namespace {

using tovak::platform::FileOp;

// The exit code of a run ended by the hook, distinct from every code of the program.
constexpr int kKilled = 86;

const char* ChangeName(FileOp op) {
  switch (op) {
    case FileOp::kWrite:
      return "write";
    case FileOp::kTruncate:
      return "cut";
    case FileOp::kFlush:
      return "flush";
    case FileOp::kFolderFlush:
      return "folder";
    case FileOp::kCopy:
      return "copy";
    case FileOp::kRemove:
      return "remove";
    default:
      return nullptr;
  }
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Through the platform layer, so the paths mean what they mean to the program; the hook is off
// meanwhile (see `inside` below).
bool Append(const std::string& path, const std::string& bytes) {
  tovak::platform::File file;
  if (!file.Open(path, tovak::platform::OpenMode::kAppend)) return false;
  int64_t end = 0;
  return file.Size(&end) && file.WriteAt(end, bytes.data(), bytes.size()) && file.Close();
}

// A file the post holds is read through the post's own handle: an open of its path would wait
// for the hold's release, which comes only after this flush.
void CopyContent(const std::string& from, const std::string& to) {
  tovak::platform::File in;
  const tovak::platform::File* held = tovak::platform::HeldFile();
  const bool own = held != nullptr && held->Stamp() && tovak::platform::StampOf(from) &&
                   held->Stamp()->SameFile(*tovak::platform::StampOf(from));
  std::string bytes;
  if (own || in.Open(from, tovak::platform::OpenMode::kRead)) {
    const tovak::platform::File& file = own ? *held : in;
    int64_t size = 0;
    if (!file.Size(&size)) size = 0;
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    file.ReadAt(0, bytes.data(), bytes.size(), &got);
    bytes.resize(got);
  }
  Append(to, bytes);
}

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
      if (!journal.empty()) {
        const std::string k = std::to_string(changes);
        if (op == FileOp::kFlush) CopyContent(path, journal + "\\" + k);
        Append(journal + "\\journal.txt", k + " " + change + " " + NameOf(path) + "\n");
      }
    }
    inside = false;
    return op == FileOp::kFlush && !failing.empty() && path.ends_with(failing);
  });
  tovak::platform::SetProcessArguments(argc, argv);
  tovak::Main();
}
