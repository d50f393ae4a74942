// What a repair asks of the disk before it writes: the room a folder has left for the run, whether
// that file system makes hard links, and whether the run may write a file at all.
#ifndef TOVAK_PLATFORM_DISK_ROOM_H_
#define TOVAK_PLATFORM_DISK_ROOM_H_

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace tovak::platform {

struct FolderRoom {
  int64_t free = 0;        // bytes the run's identity may still write there
  bool hard_links = true;  // whether the file system makes hard links (a backup costs no room)
};

// The room in the folder that holds the file `path`: statvfs's count of blocks free to an
// unprivileged identity on POSIX, GetDiskFreeSpaceEx's count for the caller on Windows (quotas
// included). A failed query answers its Status.
Status RoomBeside(const std::string& path, FolderRoom* room);

// Whether the run's identity may write the file `path`, asked without opening it: the system's
// access test for the effective identity on POSIX (faccessat with AT_EACCESS, which root passes
// wherever a write bit is set), the read-only attribute on Windows. True where the query fails:
// the open then says why.
bool MayWriteFile(const std::string& path);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_DISK_ROOM_H_
