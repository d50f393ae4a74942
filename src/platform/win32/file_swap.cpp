// The swap on Windows: the backup is a hard link (CreateHardLinkA; a copy on a volume without
// links). The original is held open denying writers from the comparison through the swap, which
// renames the mended file over it while it is held (POSIX-style rename, Windows 10 1709 and later).
// Where the system cannot rename over an open file, the hold is released first and ReplaceFileA
// swaps, which fails when the original's name no longer exists.
#include "platform/file_swap.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/win32/file_stamp.h"
#include "platform/win32/os_error.h"

namespace tovak::platform {

bool NameTaken(const std::string& path) {
  // The search finds a name in any letter case, and a link itself, never what it leads to.
  WIN32_FIND_DATAA found;
  const HANDLE h = FindFirstFileA(path.c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    return true;
  }
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
         error != ERROR_NO_MORE_FILES;
}

namespace {

// Which file the name `name` itself is (a link not followed), asked of the system directly: the
// clean-up of what the run made must not be stopped by the test seam's faults.
std::optional<FileStamp> IdOfName(const std::string& name) {
  const HANDLE h =
      CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto stamp = StampOfHandle(h);
  CloseHandle(h);
  return stamp;
}

}  // namespace

Status RemoveIfSame(const std::string& name, const FileStamp& id) {
  const auto now = IdOfName(name);
  if (!now) return Status();
  if (!now->SameFile(id)) return SystemErrorStatus(ERROR_FILE_EXISTS);
  if (!DeleteFileA(name.c_str())) return LastErrorStatus();
  return Status();
}

bool MayMakeFilesBeside(const std::string& /*path*/) { return true; }

uint32_t HardLinkCount(const std::string& path) {
  const HANDLE h =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return got ? info.nNumberOfLinks : 0;
}

Status KeepBackup(const std::string& path, const std::string& backup, bool* linked,
                  FileStamp* kept) {
  *linked = false;
  *kept = FileStamp();
  if (FaultInjected(FileOp::kLink, backup)) return InjectedFailure(FileOp::kLink);
  if (NameTaken(backup)) return SystemErrorStatus(ERROR_FILE_EXISTS);
  *linked = CreateHardLinkA(backup.c_str(), path.c_str(), nullptr) != 0;
  if (!*linked) {
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      return SystemErrorStatus(error);
    }
    // CopyFileA with bFailIfExists: an existing backup is never replaced.
    if (!CopyFileA(path.c_str(), backup.c_str(), TRUE)) return LastErrorStatus();
  }
  const auto made = IdOfName(backup);
  if (!made) {
    // The name was made just now and holds what it was given; it cannot be told apart, so it goes.
    const Status s = LastErrorStatus();
    DeleteFileA(backup.c_str());
    return s;
  }
  *kept = *made;
  if (*linked) return Status();
  File copy;
  Status s = copy.Open(backup, OpenMode::kReadWriteExisting);
  if (s.ok()) {
    s = copy.Flush();
    if (Status closed = copy.Close(); s.ok()) s = closed;
  }
  if (!s.ok()) RemoveIfSame(backup, *kept);
  return s;
}

std::string LinkTarget(const std::string& path, bool* link) {
  *link = false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  *link = true;
  const HANDLE h =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return path;
  std::string target(buffer, n);
  // "\\?\C:\..." for a drive, "\\?\UNC\server\..." for a share.
  if (target.starts_with(R"(\\?\UNC\)")) return R"(\\)" + target.substr(8);
  if (target.starts_with(R"(\\?\)")) return target.substr(4);
  return target;
}

Status CreateNewFile(const std::string& name, File* out, bool* named, FileStamp* id) {
  *named = true;
  if (FaultInjected(FileOp::kOpen, name)) return InjectedFailure(FileOp::kOpen);
  if (NameTaken(name)) return SystemErrorStatus(ERROR_FILE_EXISTS);
  // CREATE_NEW: an existing name, a link included, is an error, never opened.
  const HANDLE h =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrorStatus();
  const auto stamp = StampOfHandle(h);
  if (!stamp) {
    const Status s = LastErrorStatus();
    CloseHandle(h);
    return s;
  }
  *id = *stamp;
  out->Adopt(reinterpret_cast<intptr_t>(h), name);
  return Status();
}

// Every new file has its name from the start on Windows.
Status NameNewFile(const File& /*made*/, const std::string& /*name*/) { return Status(); }

// The rename over the original keeps the mended file's own security and attributes (ReplaceFileA,
// where it is used instead, copies them itself): the original's access list and the attributes
// the board may set are given to it through its handle. The owner stays the one who runs the
// repair, as only an administrator may give a file away.
Status TakeOwnerAndMode(const std::string& original, const FileStamp& judged, const File& made) {
  const auto now = StampOf(original);
  if (!now) return LastErrorStatus();
  if (!now->SameFile(judged)) return SystemErrorStatus(ERROR_FILE_INVALID);
  const HANDLE h = reinterpret_cast<HANDLE>(made.NativeHandle());
  const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityA(original.c_str(), which, nullptr, 0, &needed);
  if (needed > 0) {
    std::vector<char> descriptor(needed);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetFileSecurityA(original.c_str(), which, descriptor.data(), needed, &needed) ||
        !GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted)) {
      return LastErrorStatus();
    }
    if (present) {
      const DWORD error =
          SetSecurityInfo(h, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
      if (error != ERROR_SUCCESS) return SystemErrorStatus(error);
    }
  }
  const DWORD attributes = GetFileAttributesA(original.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorStatus();
  constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO info = {};
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
    return LastErrorStatus();
  }
  const DWORD wanted = (info.FileAttributes & ~kKept) | (attributes & kKept);
  if (wanted != info.FileAttributes) {
    info.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    // Zero times are left as they are.
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;
    info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
    if (!SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info)) {
      return LastErrorStatus();
    }
  }
  return Status();
}

namespace {

// Closes a handle when it goes out of scope.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// FILE_RENAME_FLAG_* of a newer SDK than some mingw headers carry.
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the file open as `h` to `to`. With `replace_open`, the file at `to` is replaced even
// while it is held open, provided every handle on it shares deletion (Windows 10 1709 and later):
// its open handles go on reading the replaced file, which keeps no name.
bool RenameByHandle(HANDLE h, const std::string& to, bool replace_open) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, nullptr, 0);
  if (chars <= 0) return false;
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + static_cast<size_t>(chars) * sizeof(WCHAR));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(chars - 1) * sizeof(WCHAR);
  MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, info->FileName, chars);
  if (replace_open) info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  return SetFileInformationByHandle(h, replace_open ? kFileRenameInfoEx : FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

// The errors by which a system without the rename over an open file (before Windows 10 1709,
// a volume that lacks it, wine) refuses the information class or its flags.
bool RefusedAsUnknown(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_LEVEL ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

std::optional<FILE_STANDARD_INFO> StandardInfo(HANDLE h) {
  FILE_STANDARD_INFO info = {};
  if (!GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof(info))) return std::nullopt;
  return info;
}

// The form for a system that cannot rename over an open file: the comparison's handle is closed
// first, and ReplaceFileA then fails when the original's name no longer exists.
SwapResult ReplaceAfterClosing(const std::string& path, const std::string& made) {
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

// The whole name of `name`: a name without its folder ("SPOOL.NET", as a sysop types it in the
// board's folder) is refused by the rename and the replace under wine (ERROR_DIRECTORY).
std::string FullName(const std::string& name) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
  return length == 0 || length >= MAX_PATH ? name : std::string(full, length);
}

}  // namespace

SwapResult SwapIn(const std::string& path_as_given, const std::string& made_as_given,
                  const FileStamp& judged, const FileStamp& made_id) {
  const std::string path = FullName(path_as_given);
  const std::string made = FullName(made_as_given);
  if (FaultInjected(FileOp::kOpen, path_as_given)) return {SwapOutcome::kGone, Status()};
  // Sharing reading and deletion only: no handle that writes can be opened while it is held, and
  // the rename below may still replace the file it holds.
  Handle guard(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!guard.ok()) {
    return {GetLastError() == ERROR_SHARING_VIOLATION ? SwapOutcome::kWriting : SwapOutcome::kGone,
            Status()};
  }
  const auto now = StampOfHandle(guard.h);
  const auto before = StandardInfo(guard.h);
  if (!now || !before || before->DeletePending) return {SwapOutcome::kGone, Status()};
  if (!(*now == judged)) return {SwapOutcome::kChanged, Status()};
  Handle mended(CreateFileA(made.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!mended.ok()) return {SwapOutcome::kFailed, LastErrorStatus()};
  // The name beside must hold the copy this run made, not a file put there since.
  if (const auto copy = StampOfHandle(mended.h); !copy || !copy->SameFile(made_id)) {
    return {SwapOutcome::kCopyTaken, Status()};
  }
  if (FaultInjected(FileOp::kRename, path_as_given)) {
    return {SwapOutcome::kFailed, InjectedFailure(FileOp::kRename)};
  }
  // The export may still move or delete the original (deletion is shared, or the rename could not
  // replace it): the name must still be the file held, the instant before the rename.
  const auto named = StampOf(path);
  if (!named || !named->SameFile(*now)) return {SwapOutcome::kGone, Status()};
  if (!RenameByHandle(mended.h, path, true)) {
    const DWORD error = GetLastError();
    if (!RefusedAsUnknown(error)) {
      // Another handle on the original that does not share deletion (a reader of the board's)
      // stands in the way: as for a writer, the run is tried again later.
      if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        return {SwapOutcome::kWriting, Status()};
      }
      return {SwapOutcome::kFailed, SystemErrorStatus(error)};
    }
    CloseHandle(std::exchange(mended.h, INVALID_HANDLE_VALUE));
    CloseHandle(std::exchange(guard.h, INVALID_HANDLE_VALUE));
    return ReplaceAfterClosing(path, made);
  }
  // The rename took one name from the file it replaced. Where the file held kept all its names,
  // the export moved it away in the instant since the look and the rename made a new file of the
  // mended one: it is renamed back, so that no entry the export took comes back to stay.
  const auto after = StandardInfo(guard.h);
  if (!after || after->NumberOfLinks == before->NumberOfLinks) {
    if (!RenameByHandle(mended.h, made, false)) return {SwapOutcome::kFailed, LastErrorStatus()};
    return {SwapOutcome::kGone, Status()};
  }
  SwapResult result{SwapOutcome::kSwapped, Status()};
  result.held_through = true;
  // NTFS writes its log up to the renamed file's change when that file is flushed.
  if (FaultInjected(FileOp::kFlush, path)) {
    result.status = InjectedFailure(FileOp::kFlush);
  } else if (!FlushFileBuffers(mended.h)) {
    result.status = LastErrorStatus();
  }
  return result;
}

// Tried on two scratch files: the rename over a file held open as SwapIn holds the original.
bool SwapHoldsWritersThrough(const std::string& folder) {
  const std::string stem = folder + "\\swap-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount64());
  const std::string held = stem + ".held";
  const std::string mover = stem + ".new";
  bool renamed = false;
  {
    Handle h(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle m(CreateFileA(mover.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    renamed = h.ok() && m.ok() && RenameByHandle(m.h, held, true);
  }
  DeleteFileA(held.c_str());
  DeleteFileA(mover.c_str());
  return renamed;
}

}  // namespace tovak::platform
