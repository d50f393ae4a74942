// The files this process holds now (File::Hold), kept for test tools that must read a held file
// through its own handle, and followed through the moves of their File.
#include <algorithm>
#include <vector>

#include "platform/file_system.h"

namespace tovak::platform {
namespace {

std::vector<const File*>& Held() {
  static std::vector<const File*> held;
  return held;
}

}  // namespace

void NoteHeld(const File* file, bool held) {
  auto& all = Held();
  all.erase(std::remove(all.begin(), all.end(), file), all.end());
  if (held) all.push_back(file);
}

void NoteHoldMoved(const File* from, const File* to) {
  for (const File*& file : Held()) {
    if (file == from) file = to;
  }
}

const File* HeldFile(const std::string& path) {
  const auto stamp = StampOf(path);
  if (!stamp) return nullptr;
  for (const File* file : Held()) {
    if (const auto now = file->Stamp(); now && now->SameFile(*stamp)) return file;
  }
  return nullptr;
}

}  // namespace tovak::platform
