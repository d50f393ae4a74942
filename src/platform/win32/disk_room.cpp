// The room and write access on Windows: GetDiskFreeSpaceExA on the folder, the volume's flags
// through a handle on the file, the read-only attribute of the file.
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

// Whether the volume that holds `path` makes hard links: asked of a handle for the flags alone,
// so that no label or serial is read (wine then says nothing on standard error of a drive it
// cannot read them from). True where it cannot be asked: the backup's own step then tries.
bool HardLinksFor(const std::string& path) {
  const HANDLE h =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  DWORD flags = 0;
  const bool asked =
      GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0;
  CloseHandle(h);
  constexpr DWORD kSupportsHardLinks = 0x00400000;  // FILE_SUPPORTS_HARD_LINKS
  return !asked || (flags & kSupportsHardLinks) != 0;
}

}  // namespace

Status RoomBeside(const std::string& path, FolderRoom* room) {
  const std::string folder = FolderOf(path);
  ULARGE_INTEGER available = {};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return LastErrorStatus();
  room->free = available.QuadPart > static_cast<ULONGLONG>(INT64_MAX)
                   ? INT64_MAX
                   : static_cast<int64_t>(available.QuadPart);
  room->hard_links = HardLinksFor(path);
  return {};
}

bool MayWriteFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

}  // namespace tovak::platform
