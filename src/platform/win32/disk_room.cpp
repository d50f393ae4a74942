// The room and write access on Windows: GetDiskFreeSpaceExA and GetVolumeInformationA on the
// folder, the read-only attribute of the file.
#include "platform/disk_room.h"

#include <windows.h>

#include "platform/win32/os_error.h"

namespace tovak::platform {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".\\";
  return path.substr(0, slash + 1);
}

// The root of the volume that holds `folder`, for GetVolumeInformationA.
std::string RootOf(const std::string& folder) {
  char root[MAX_PATH];
  if (!GetVolumePathNameA(folder.c_str(), root, MAX_PATH)) return "";
  return root;
}

}  // namespace

Status RoomBeside(const std::string& path, FolderRoom* room) {
  const std::string folder = FolderOf(path);
  ULARGE_INTEGER available = {};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return LastErrorStatus();
  room->free = available.QuadPart > static_cast<ULONGLONG>(INT64_MAX)
                   ? INT64_MAX
                   : static_cast<int64_t>(available.QuadPart);
  room->hard_links = true;
  const std::string root = RootOf(folder);
  DWORD flags = 0;
  if (!root.empty() &&
      GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    constexpr DWORD kSupportsHardLinks = 0x00400000;  // FILE_SUPPORTS_HARD_LINKS
    room->hard_links = (flags & kSupportsHardLinks) != 0;
  }
  return {};
}

bool MayWriteFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace tovak::platform
