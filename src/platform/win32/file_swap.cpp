// The swap on Windows: the backup is a hard link (CreateHardLinkA; a copy on a volume without
// links), the swap ReplaceFileA, which keeps the original's attributes and security and fails
// when the original's name no longer exists, so a file the network export removed is never
// brought back by the mended copy.
#include "platform/file_swap.h"

#include <windows.h>

#include "platform/win32/os_error.h"

namespace tovak::platform {

Status KeepBackup(const std::string& path, const std::string& backup, bool* linked) {
  *linked = CreateHardLinkA(backup.c_str(), path.c_str(), nullptr) != 0;
  if (*linked) return Status();
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return SystemErrorStatus(error);
  // CopyFileA with bFailIfExists: an existing backup is never replaced.
  if (!CopyFileA(path.c_str(), backup.c_str(), TRUE)) return LastErrorStatus();
  File copy;
  if (Status s = copy.Open(backup, OpenMode::kReadWrite); !s.ok()) return s;
  if (Status s = copy.Flush(); !s.ok()) return s;
  return copy.Close();
}

// ReplaceFileA gives the mended file the original's security and attributes.
Status TakeOwnerAndMode(const std::string& /*original*/, const std::string& /*made*/) {
  return Status();
}

SwapResult SwapIn(const std::string& path, const std::string& made, const FileStamp& judged) {
  {
    // Writers are kept out for the comparison (a handle that shares reading only). The handle must
    // be closed for the replace, which needs the name free of other openers.
    File guard;
    const WriterState writers = guard.OpenDenyingWriters(path);
    if (writers == WriterState::kWriting) return {SwapOutcome::kWriting, Status()};
    if (writers != WriterState::kNone) return {SwapOutcome::kGone, Status()};
    const auto now = guard.Stamp();
    if (!now) return {SwapOutcome::kGone, Status()};
    if (!(*now == judged)) return {SwapOutcome::kChanged, Status()};
  }
  if (!ReplaceFileA(path.c_str(), made.c_str(), nullptr,
                    REPLACEFILE_WRITE_THROUGH | REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                    nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {SwapOutcome::kGone, Status()};
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      return {SwapOutcome::kWriting, Status()};
    }
    return {SwapOutcome::kFailed, SystemErrorStatus(error)};
  }
  // NTFS journals the folder entry with the replace; REPLACEFILE_WRITE_THROUGH flushed it.
  return {SwapOutcome::kSwapped, Status()};
}

const bool kSwapHoldsWritersThrough = false;

}  // namespace tovak::platform
