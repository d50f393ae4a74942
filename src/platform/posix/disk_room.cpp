// The room and write access on POSIX: statvfs and statfs on the folder, faccessat on the file.
#include "platform/disk_room.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"

namespace tovak::platform {
namespace {

// The file systems that make no hard links, where a backup is a copy: FAT and exFAT (a board
// copied onto a stick, a shared Windows partition).
constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kExfatMagic = 0x2011BAB0;

std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

}  // namespace

Status RoomBeside(const std::string& path, FolderRoom* room) {
  // The file is there (the repair opened it): its folder is found through its matched name.
  std::string native = NativePath(path);
  if (access(native.c_str(), F_OK) != 0) {
    const std::string matched = MatchingCase(native);
    if (!matched.empty()) native = matched;
  }
  const std::string folder = FolderOf(native);
  struct statvfs vfs;
  if (statvfs(folder.c_str(), &vfs) != 0) return ErrnoStatus(errno);
  const auto blocks = static_cast<unsigned long long>(vfs.f_bavail);
  const auto unit = static_cast<unsigned long long>(vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
  const unsigned long long bytes = blocks > static_cast<unsigned long long>(INT64_MAX) / unit
                                       ? static_cast<unsigned long long>(INT64_MAX)
                                       : blocks * unit;
  room->free = static_cast<int64_t>(bytes);
  struct statfs fs;
  room->hard_links = true;
  if (statfs(folder.c_str(), &fs) == 0) {
    const auto type = static_cast<unsigned long>(fs.f_type);
    room->hard_links = type != kMsdosMagic && type != kExfatMagic;
  }
  return {};
}

bool MayWriteFile(const std::string& path) {
  bool may = true;
  const bool asked = OnPath(path, [&may](const char* p) {
    if (faccessat(AT_FDCWD, p, W_OK, AT_EACCESS) == 0) return true;
    if (errno == EACCES || errno == EROFS || errno == EPERM) {
      may = false;
      return true;
    }
    return false;
  });
  return !asked || may;
}

}  // namespace tovak::platform
