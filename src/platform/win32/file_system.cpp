// The file services on Windows, straight onto kernel32's ANSI calls: paths are passed as they are,
// in the system code page, with "\" as the separator.
#include "platform/file_system.h"

#include <windows.h>

#include <utility>

#include "platform/fault_injection.h"
#include "platform/handle_read.h"
#include "platform/win32/os_error.h"

namespace tovak::platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Fills `overlapped` with a 64-bit file position for a synchronous ReadFile or WriteFile.
OVERLAPPED At(int64_t offset) {
  OVERLAPPED overlapped = {};
  overlapped.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return overlapped;
}

// ReadFile and WriteFile take at most a DWORD of bytes per call.
constexpr size_t kMaxChunk = 1u << 30;

// The answer of a kernel32 call that reports success as non-zero.
Status Checked(BOOL result) { return result ? Status() : LastErrorStatus(); }

Status NotOpen() { return SystemErrorStatus(ERROR_INVALID_HANDLE); }

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

std::optional<FileStamp> StampOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  FileStamp stamp;
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = Join(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.size = static_cast<int64_t>(Join(info.nFileSizeHigh, info.nFileSizeLow));
  stamp.modified = static_cast<int64_t>(
      Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  return stamp;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  if (FaultInjected(FileOp::kSizeByName, path)) return std::nullopt;
  // Opened for no access at all, so that no share mode of another handle stands in the way.
  const HANDLE h =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto stamp = StampOfHandle(h);
  CloseHandle(h);
  return stamp;
}

std::optional<uint32_t> FileAttributes(const std::string& path) {
  if (FaultInjected(FileOp::kAttributes, path)) return std::nullopt;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return static_cast<uint32_t>(attributes);
}

std::string FirstMatchingEntry(const std::string& pattern, uint32_t mask) {
  if (FaultInjected(FileOp::kAttributes, pattern)) return "";
  WIN32_FIND_DATAA data = {};
  const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return "";
  // The hidden, system and directory bits exclude an entry unless the mask admits them.
  constexpr DWORD kExcluding = kAttrHidden | kAttrSystem | kAttrDirectory;
  std::string found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if ((data.dwFileAttributes & kExcluding & ~static_cast<DWORD>(mask)) != 0) continue;
    found = name;
    break;
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return found;
}

std::optional<int64_t> FileSizeByName(const std::string& path) {
  if (FaultInjected(FileOp::kSizeByName, path)) return std::nullopt;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

Status RemoveFile(const std::string& path) {
  if (FaultInjected(FileOp::kRemove, path)) return InjectedFailure(FileOp::kRemove);
  return Checked(DeleteFileA(path.c_str()));
}

Status CopyFileReplacing(const std::string& source, const std::string& destination) {
  if (FaultInjected(FileOp::kCopy, destination)) return InjectedFailure(FileOp::kCopy);
  return Checked(CopyFileA(source.c_str(), destination.c_str(), FALSE));
}

// NTFS journals a folder entry with the file; FlushFileBuffers on the file covers the rest. Nothing
// is done, so nothing is reported to the fault seam either.
Status SyncFolderOf(const std::string& /*path*/) { return Status(); }

// Windows maps its own paths and names; there is nothing to add to its answers.
std::vector<std::string> TakeFileNotes() { return {}; }

std::string WhyPathUnreachable(const std::string& /*path*/) { return ""; }

std::string CurrentFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetCurrentDirectoryA(MAX_PATH + 1, buffer);
  return n == 0 || n > MAX_PATH ? std::string() : std::string(buffer, n);
}

// Every folder reads as the same one, owned by no one: Windows has no identity to take and shows
// no warning that compares folders.
Status LookAtFolder(const std::string& path, FolderId* id) {
  if (path.empty() || path.find_first_of("?*") != std::string::npos) {
    return SystemErrorStatus(ERROR_PATH_NOT_FOUND);
  }
  if (FaultInjected(FileOp::kAttributes, path)) return InjectedFailure(FileOp::kAttributes);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return SystemErrorStatus(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return SystemErrorStatus(ERROR_DIRECTORY);
  *id = FolderId{};
  return Status();
}

bool IsPosixBoardPath(const std::string& /*main_dir*/) { return false; }

Status ChangeDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return SystemErrorStatus(ERROR_INVALID_DRIVE);
  const char drive[] = {letter, ':', '\0'};
  return Checked(SetCurrentDirectoryA(drive));
}

Status ChangeDirectory(const std::string& path) {
  const Status status = Checked(SetCurrentDirectoryA(path.c_str()));
  // The last name of the path is a folder: missing, it is a missing path, not a missing file.
  return status.cause() == Cause::kFileNotFound ? Status(Cause::kPathNotFound, status.code())
                                                : status;
}

Status File::Open(const std::string& path, OpenMode mode) {
  Close();
  created_ = false;
  append_ = mode == OpenMode::kAppend;
  if (FaultInjected(FileOp::kOpen, path)) return InjectedFailure(FileOp::kOpen);
  const bool write = mode != OpenMode::kRead;
  // Append access alone: the system writes at the end, never over what another writer just added.
  const DWORD access = append_ ? GENERIC_READ | FILE_APPEND_DATA
                       : write ? GENERIC_READ | GENERIC_WRITE
                               : GENERIC_READ;
  const bool create = write && mode != OpenMode::kReadWriteExisting;
  const HANDLE h =
      CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrorStatus();
  // OPEN_ALWAYS reports a file that was already there; anything else was made by this call.
  created_ = create && GetLastError() != ERROR_ALREADY_EXISTS;
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = path;
  return Status();
}

bool File::IsOpen() const { return AsHandle(handle_) != INVALID_HANDLE_VALUE; }

Status File::Size(int64_t* size) const {
  if (!IsOpen()) return NotOpen();
  if (FaultInjected(FileOp::kSize, path_)) return InjectedFailure(FileOp::kSize);
  LARGE_INTEGER length = {};
  if (!GetFileSizeEx(AsHandle(handle_), &length)) return LastErrorStatus();
  *size = static_cast<int64_t>(length.QuadPart);
  return Status();
}

std::optional<FileStamp> File::StampAtOpen() const { return Stamp(); }

WriterState File::OpenDenyingWriters(const std::string& path) {
  Close();
  created_ = false;
  append_ = false;
  if (FaultInjected(FileOp::kOpen, path)) return WriterState::kUnknown;
  // Sharing reading only: the open fails while another handle may write, and while it stays open
  // no handle that writes can be opened.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_SHARING_VIOLATION ? WriterState::kWriting
                                                     : WriterState::kUnknown;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  guarded_ = true;
  path_ = path;
  return WriterState::kNone;
}

bool File::WritersKeptOut() const { return guarded_ && IsOpen(); }

// The open made no query of the file's length: the first one is made now.
Status File::SizeAtOpen(int64_t* size) const { return Size(size); }

std::optional<FileStamp> File::Stamp() const {
  if (!IsOpen() || FaultInjected(FileOp::kSize, path_)) return std::nullopt;
  return StampOfHandle(AsHandle(handle_));
}

Status File::ReadAt(int64_t offset, void* buffer, size_t n, size_t* got) const {
  return ReadAtHandle(handle_, path_, offset, buffer, n, got);
}

Status ReadAtHandle(intptr_t handle, const std::string& path, int64_t offset, void* buffer,
                    size_t n, size_t* got) {
  *got = 0;
  if (AsHandle(handle) == INVALID_HANDLE_VALUE) return NotOpen();
  if (offset < 0) return SystemErrorStatus(ERROR_NEGATIVE_SEEK);
  if (FaultInjected(FileOp::kRead, path)) return InjectedFailure(FileOp::kRead);
  char* out = static_cast<char*>(buffer);
  while (*got < n) {
    const DWORD chunk = static_cast<DWORD>(n - *got < kMaxChunk ? n - *got : kMaxChunk);
    OVERLAPPED position = At(offset + static_cast<int64_t>(*got));
    DWORD read = 0;
    if (!ReadFile(AsHandle(handle), out + *got, chunk, &read, &position)) {
      // A positioned read that starts at or past the end reports the end as an error.
      const DWORD error = GetLastError();
      return error == ERROR_HANDLE_EOF ? Status() : SystemErrorStatus(error);
    }
    if (read == 0) break;
    *got += read;
  }
  return Status();
}

Status File::WriteAt(int64_t offset, const void* buffer, size_t n) {
  if (!IsOpen()) return NotOpen();
  if (offset < 0) return SystemErrorStatus(ERROR_NEGATIVE_SEEK);
  if (FaultInjected(FileOp::kWrite, path_)) {
    OVERLAPPED position = At(offset);
    DWORD written = 0;
    WriteFile(AsHandle(handle_), buffer, static_cast<DWORD>(n / 2), &written, &position);
    return InjectedFailure(FileOp::kWrite);
  }
  const char* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    const DWORD chunk = static_cast<DWORD>(n - done < kMaxChunk ? n - done : kMaxChunk);
    OVERLAPPED position = At(offset + static_cast<int64_t>(done));
    // An offset of all ones asks for the end of the file.
    if (append_) position.Offset = position.OffsetHigh = 0xFFFFFFFFu;
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), in + done, chunk, &written, &position)) {
      return LastErrorStatus();
    }
    // A write that wrote nothing without an error had no room.
    if (written == 0) return SystemErrorStatus(ERROR_DISK_FULL);
    done += written;
  }
  return Status();
}

Status File::Append(const void* buffer, size_t n, int64_t* at, size_t* wrote) {
  *at = -1;
  *wrote = 0;
  if (!IsOpen()) return NotOpen();
  if (n > kMaxChunk) return SystemErrorStatus(ERROR_INVALID_PARAMETER);
  const bool injected = FaultInjected(FileOp::kWrite, path_);
  // An offset of all ones asks for the end of the file as it stands at the write, in one step;
  // the file position after the write tells where the bytes landed.
  OVERLAPPED end = {};
  end.Offset = end.OffsetHigh = 0xFFFFFFFFu;
  const DWORD want = static_cast<DWORD>(injected ? n / 2 : n);
  DWORD written = 0;
  const BOOL done = WriteFile(AsHandle(handle_), buffer, want, &written, &end);
  const DWORD error = GetLastError();
  *wrote = written;
  LARGE_INTEGER zero = {};
  LARGE_INTEGER after = {};
  if ((done || written > 0) && SetFilePointerEx(AsHandle(handle_), zero, &after, FILE_CURRENT)) {
    *at = static_cast<int64_t>(after.QuadPart) - written;
  }
  if (injected) return InjectedFailure(FileOp::kWrite);
  if (!done) return SystemErrorStatus(error);
  if (*at < 0) return LastErrorStatus();
  return written == n ? Status() : SystemErrorStatus(ERROR_DISK_FULL);
}

// Closes the handle and opens the file at its path again for reading and writing, sharing
// writing with others or not. False, with the file closed, when it cannot be opened so.
bool File::Reopen(bool share_writing) {
  CloseHandle(AsHandle(std::exchange(handle_, -1)));
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE | (share_writing ? FILE_SHARE_WRITE : 0);
  const HANDLE h = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<intptr_t>(h);
  return true;
}

bool HoldKeepsReadersOut() { return false; }

File::HoldAnswer File::TryHold() {
  if (!IsOpen() || append_ || FaultInjected(FileOp::kHold, path_)) return HoldAnswer::kUnavailable;
  if (guarded_) return HoldAnswer::kHeld;
  // A share mode binds from the open on, so the handle is opened anew denying writers. Where
  // another handle may write, that open fails, and the file is opened again as it was.
  if (Reopen(false)) {
    NoteHeld(this, true);
    guarded_ = true;
    return HoldAnswer::kHeld;
  }
  const DWORD error = GetLastError();
  Reopen(true);
  return error == ERROR_SHARING_VIOLATION ? HoldAnswer::kOpenElsewhere : HoldAnswer::kUnavailable;
}

// A handle that shares reading only is never taken back by the system.
bool File::HoldStands() const {
  return guarded_ && IsOpen() && !FaultInjected(FileOp::kHoldCheck, path_);
}

void File::ReleaseHold() {
  NoteHeld(this, false);
  if (IsOpen() && std::exchange(guarded_, false)) Reopen(true);
}

Status File::Truncate(int64_t size) {
  if (!IsOpen()) return NotOpen();
  if (size < 0) return SystemErrorStatus(ERROR_NEGATIVE_SEEK);
  if (FaultInjected(FileOp::kTruncate, path_)) return InjectedFailure(FileOp::kTruncate);
  LARGE_INTEGER position = {};
  position.QuadPart = size;
  if (!SetFilePointerEx(AsHandle(handle_), position, nullptr, FILE_BEGIN)) return LastErrorStatus();
  return Checked(SetEndOfFile(AsHandle(handle_)));
}

Status File::Flush() {
  if (!IsOpen()) return NotOpen();
  if (FaultInjected(FileOp::kFlush, path_)) return InjectedFailure(FileOp::kFlush);
  return Checked(FlushFileBuffers(AsHandle(handle_)));
}

Status File::Close() {
  if (!IsOpen()) return NotOpen();
  const bool injected = FaultInjected(FileOp::kClose, path_);
  guarded_ = false;
  NoteHeld(this, false);
  if (Status closed = Checked(CloseHandle(AsHandle(std::exchange(handle_, -1)))); !closed.ok()) {
    return closed;
  }
  return injected ? InjectedFailure(FileOp::kClose) : Status();
}

}  // namespace tovak::platform
