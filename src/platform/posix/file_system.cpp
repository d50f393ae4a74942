// The file services on POSIX: "\" in the board's paths is the directory separator, names match
// without regard to letter case as on the board's platform, drive letters lead through the wine
// prefix (native_path.h), and the attribute bits are derived from the file type and permission
// bits.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/fault_injection.h"
#include "platform/handle_read.h"
#include "platform/posix/case_table.h"
#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"
#include "platform/posix/wine_drive.h"
#include "platform/text_case.h"

namespace tovak::platform {
namespace {

static_assert(sizeof(off_t) == 8, "64-bit file offsets required (_FILE_OFFSET_BITS=64)");

uint32_t AttributesOf(const struct stat& st) {
  uint32_t attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

// "*" matches any run of characters, "?" exactly one; every other character stands for itself.
// The pattern is given in upper case and each character of the name is compared in upper case, so
// letter case does not count, as in opening a file.
bool WildcardMatch(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == UpperCaseOf(*name)) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FileStamp StampFrom(const struct stat& st) {
  FileStamp stamp;
  stamp.volume = static_cast<uint64_t>(st.st_dev);
  stamp.index = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  stamp.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
  if (FaultInjected(FileOp::kSizeByName, path)) return std::nullopt;
  struct stat st;
  if (path.empty() || !OnPath(path, [&st](const char* p) { return stat(p, &st) == 0; }) ||
      !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return StampFrom(st);
}

std::optional<uint32_t> FileAttributes(const std::string& path) {
  if (FaultInjected(FileOp::kAttributes, path)) return std::nullopt;
  struct stat st;
  if (path.empty() || !OnPath(path, [&st](const char* p) { return stat(p, &st) == 0; })) {
    return std::nullopt;
  }
  return AttributesOf(st);
}

std::string FirstMatchingEntry(const std::string& pattern, uint32_t mask) {
  if (FaultInjected(FileOp::kAttributes, pattern)) return "";
  const std::string native = NativePath(pattern);
  const size_t slash = native.rfind('/');
  const std::string directory = slash == std::string::npos ? "./" : native.substr(0, slash + 1);
  std::string name_pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (name_pattern.empty()) return "";
  // As on the board's platform, "*.*" stands for every name, with or without a dot.
  if (name_pattern == "*.*") name_pattern = "*";
  name_pattern = UpperCase(name_pattern);

  DIR* dir = nullptr;
  std::string opened;  // the directory as found
  if (!OnPath(directory, [&dir, &opened](const char* p) {
        opened = p;
        dir = opendir(p);
        return dir != nullptr;
      })) {
    return "";
  }
  // Directory order is arbitrary here; answering the smallest matching name keeps runs repeatable.
  std::string first;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The pattern is board text; a name stored in UTF-8 is matched as the characters it holds.
    const std::optional<std::string> text = BoardTextOfName(name);
    if (!text || !WildcardMatch(name_pattern.c_str(), text->c_str())) continue;
    if (!first.empty() && name >= first) continue;
    struct stat st;
    if (stat((opened + entry->d_name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if ((mask & kAttrDirectory) == 0) continue;
    } else if (!S_ISREG(st.st_mode)) {
      continue;  // devices, pipes and sockets are not files of the board
    }
    first = name;
  }
  closedir(dir);
  return first;
}

std::optional<int64_t> FileSizeByName(const std::string& path) {
  if (FaultInjected(FileOp::kSizeByName, path)) return std::nullopt;
  struct stat st;
  if (path.empty() || !OnPath(path, [&st](const char* p) { return stat(p, &st) == 0; }) ||
      !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(st.st_size);
}

Status RemoveFile(const std::string& path) {
  if (FaultInjected(FileOp::kRemove, path)) return InjectedFailure(FileOp::kRemove);
  if (OnPath(path, [](const char* p) { return unlink(p) == 0; })) return Status();
  return PathErrnoStatus(errno, path);
}

// Replaces the destination's content in place, as the board's platform copy does. Copying a file
// onto itself fails instead of truncating it; a missing source leaves the destination untouched,
// and so does a copy the disk cannot take: the destination's bytes are put back.
Status CopyFileReplacing(const std::string& source, const std::string& destination) {
  if (FaultInjected(FileOp::kCopy, destination)) return InjectedFailure(FileOp::kCopy);
  File in;
  if (Status s = in.Open(source, OpenMode::kRead); !s.ok()) return s;
  File out;
  if (Status s = out.Open(destination, OpenMode::kReadWrite); !s.ok()) return s;
  struct stat in_st;
  struct stat out_st;
  if (!OnPath(source, [&in_st](const char* p) { return stat(p, &in_st) == 0; })) {
    return PathErrnoStatus(errno, source);
  }
  if (!OnPath(destination, [&out_st](const char* p) { return stat(p, &out_st) == 0; })) {
    return PathErrnoStatus(errno, destination);
  }
  // The board's platform refuses a copy onto the source itself as a sharing violation.
  if (in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino) {
    return Status(Cause::kLocked, EBUSY);
  }
  // The files copied are a record or two long: the destination's bytes are kept in memory (up to
  // 1 MiB; a larger one is no record, and is not put back).
  constexpr int64_t kKeptBytes = 1 << 20;
  std::string before(static_cast<size_t>(std::min<int64_t>(out_st.st_size, kKeptBytes)), '\0');
  size_t kept = 0;
  if (Status s = out.ReadAt(0, before.data(), before.size(), &kept); !s.ok()) return s;
  before.resize(kept);
  const bool keeps = out_st.st_size <= kKeptBytes;
  const auto put_back = [&out, &before, keeps](const Status& failure) {
    if (keeps && out.WriteAt(0, before.data(), before.size()).ok()) {
      out.Truncate(static_cast<int64_t>(before.size()));
    }
    return failure;
  };
  // Written over the old bytes, then cut to length: a destination as long as the source needs no
  // new room on the disk, so the repair of a damaged table of full length cannot be cut short.
  char buffer[65536];
  int64_t offset = 0;
  for (;;) {
    size_t got = 0;
    if (Status s = in.ReadAt(offset, buffer, sizeof buffer, &got); !s.ok()) return put_back(s);
    if (got == 0) break;
    if (Status s = out.WriteAt(offset, buffer, got); !s.ok()) return put_back(s);
    offset += static_cast<int64_t>(got);
  }
  if (Status s = out.Truncate(offset); !s.ok()) return put_back(s);
  return out.Close();
}

Status SyncFolderOf(const std::string& path) {
  if (FaultInjected(FileOp::kFolderFlush, path)) return InjectedFailure(FileOp::kFolderFlush);
  const std::string native = NativePath(path);
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  // The folder as typed, or as its entries have it in another letter case, like any board path.
  int fd = -1;
  if (!OnPath(folder, [&fd](const char* p) {
        fd = open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd >= 0;
      })) {
    return PathErrnoStatus(errno, folder);
  }
  Status status;
  if (fsync(fd) != 0) status = ErrnoStatus(errno);
  if (close(fd) != 0 && status.ok()) status = ErrnoStatus(errno);
  return status;
}

std::vector<std::string> TakeFileNotes() { return TakeNameNotes(); }

std::string WhyPathUnreachable(const std::string& path) { return WhyNoWineDrive(path); }

Status LookAtFolder(const std::string& path, FolderId* id) {
  if (path.empty() || path.find_first_of("?*") != std::string::npos) {
    return Status(Cause::kPathNotFound, ENOENT);
  }
  if (FaultInjected(FileOp::kAttributes, path)) return InjectedFailure(FileOp::kAttributes);
  struct stat st;
  if (!OnPath(path, [&st](const char* p) { return stat(p, &st) == 0; })) {
    return PathErrnoStatus(errno, path);
  }
  if (!S_ISDIR(st.st_mode)) return Status(Cause::kPathNotFound, ENOTDIR);
  *id = FolderId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_uid,
                 st.st_gid};
  return Status();
}

// A drive letter ("C:"), a UNC name, or a "\\" path while the current folder is on such a drive
// leads through the wine prefix; any other path from the root is the file system's own.
bool IsPosixBoardPath(const std::string& main_dir) {
  return (main_dir.starts_with('/') || main_dir.starts_with('\\')) &&
         !FullWindowsPath(main_dir).has_value();
}

std::string CurrentFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

Status ChangeDrive(char /*letter*/) { return Status(); }

Status ChangeDirectory(const std::string& path) {
  if (path.empty()) return Status(Cause::kPathNotFound, ENOENT);
  if (!OnPath(path, [](const char* p) { return chdir(p) == 0; })) {
    const Status status = ErrnoStatus(errno);
    // The board's platform names a folder that is not there a missing path.
    return status.cause() == Cause::kFileNotFound ? Status(Cause::kPathNotFound, status.code())
                                                  : status;
  }
  RememberCurrentFolder(path);
  return Status();
}

Status File::Open(const std::string& path, OpenMode mode) {
  Close();
  created_ = false;
  append_ = mode == OpenMode::kAppend;
  appending_ = append_;
  if (path.empty()) return Status(Cause::kFileNotFound, ENOENT);
  if (FaultInjected(FileOp::kOpen, path)) return InjectedFailure(FileOp::kOpen);
  int flags = mode == OpenMode::kRead                ? O_RDONLY
              : mode == OpenMode::kReadWriteExisting ? O_RDWR
                                                     : O_RDWR | O_CREAT;
  // With O_APPEND, Linux's pwrite ignores its offset and writes at the end.
  if (append_) flags |= O_APPEND;
  // Non-blocking, so a named pipe in a file's place is refused at once instead of waiting for a
  // writer for ever; the flag means nothing to the regular files that pass the check below.
  const int fd = OpenPath(path, flags | O_CLOEXEC | O_NONBLOCK, &created_);
  if (fd < 0) return PathErrnoStatus(errno, path);
  // Only regular files open, as on the board's platform: a directory is not a file.
  struct stat st;
  // Anything else is refused as the board's platform refuses a folder.
  const int error = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EISDIR;
  if (error != 0) {
    close(fd);
    return ErrnoStatus(error);
  }
  handle_ = fd;
  size_at_open_ = static_cast<int64_t>(st.st_size);
  stamp_at_open_ = StampFrom(st);
  path_ = path;
  return Status();
}

WriterState File::OpenDenyingWriters(const std::string& path) {
  if (!Open(path, OpenMode::kRead)) return WriterState::kUnknown;
#ifdef F_SETLEASE
  // A lease that is being broken is told by SIGIO, whose default would end the run; the run asks
  // the lease instead (WritersKeptOut).
  signal(SIGIO, SIG_IGN);
  if (fcntl(static_cast<int>(handle_), F_SETLEASE, F_RDLCK) == 0) {
    guarded_ = true;
    return WriterState::kNone;
  }
  const int error = errno;
  Close();
  // EAGAIN: the file is open for writing somewhere. Anything else (another owner, a file system
  // without leases) leaves the question open.
  return error == EAGAIN ? WriterState::kWriting : WriterState::kUnknown;
#else
  Close();
  return WriterState::kUnknown;
#endif
}

bool File::WritersKeptOut() const {
#ifdef F_GETLEASE
  return guarded_ && IsOpen() && fcntl(static_cast<int>(handle_), F_GETLEASE) == F_RDLCK;
#else
  return false;
#endif
}

std::optional<FileStamp> File::StampAtOpen() const {
  if (!IsOpen() || FaultInjected(FileOp::kSize, path_)) return std::nullopt;
  return stamp_at_open_;
}

bool File::IsOpen() const { return handle_ >= 0; }

Status File::Size(int64_t* size) const {
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  if (FaultInjected(FileOp::kSize, path_)) return InjectedFailure(FileOp::kSize);
  struct stat st;
  if (fstat(static_cast<int>(handle_), &st) != 0) return ErrnoStatus(errno);
  *size = static_cast<int64_t>(st.st_size);
  return Status();
}

Status File::SizeAtOpen(int64_t* size) const {
  // The open's own fstat measured the file: no second query.
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  if (FaultInjected(FileOp::kSize, path_)) return InjectedFailure(FileOp::kSize);
  *size = size_at_open_;
  return Status();
}

std::optional<FileStamp> File::Stamp() const {
  struct stat st;
  if (!IsOpen() || FaultInjected(FileOp::kSize, path_) ||
      fstat(static_cast<int>(handle_), &st) != 0) {
    return std::nullopt;
  }
  return StampFrom(st);
}

Status File::ReadAt(int64_t offset, void* buffer, size_t n, size_t* got) const {
  return ReadAtHandle(handle_, path_, offset, buffer, n, got);
}

Status ReadAtHandle(intptr_t handle, const std::string& path, int64_t offset, void* buffer,
                    size_t n, size_t* got) {
  *got = 0;
  if (handle < 0) return Status(Cause::kOther, EBADF);
  if (offset < 0) return Status(Cause::kOther, EINVAL);
  if (FaultInjected(FileOp::kRead, path)) return InjectedFailure(FileOp::kRead);
  char* out = static_cast<char*>(buffer);
  while (*got < n) {
    const ssize_t r = pread(static_cast<int>(handle), out + *got, n - *got,
                            static_cast<off_t>(offset + static_cast<int64_t>(*got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return ErrnoStatus(errno);
    if (r == 0) break;  // end of file
    *got += static_cast<size_t>(r);
  }
  return Status();
}

Status File::SetAppending(bool on) {
  if (appending_ == on) return Status();
  // Open gives every file the same status flags, O_NONBLOCK with or without O_APPEND, so they are
  // set whole here rather than asked for first; F_SETFL leaves the access mode as it is.
  const int flags = O_NONBLOCK | (on ? O_APPEND : 0);
  if (fcntl(static_cast<int>(handle_), F_SETFL, flags) != 0) return ErrnoStatus(errno);
  appending_ = on;
  return Status();
}

Status File::Append(const void* buffer, size_t n, int64_t* at, size_t* wrote) {
  *at = -1;
  *wrote = 0;
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  if (Status s = SetAppending(true); !s.ok()) return s;
  // One write: the system finds the end and writes there in one step. A pwrite would ignore its
  // offset here, so where the bytes landed is read back from the handle's position.
  const bool injected = FaultInjected(FileOp::kWrite, path_);
  const int fd = static_cast<int>(handle_);
  ssize_t w;
  do {
    w = write(fd, buffer, injected ? n / 2 : n);
  } while (w < 0 && errno == EINTR);
  if (w < 0) return ErrnoStatus(errno);
  *wrote = static_cast<size_t>(w);
  const off_t end = lseek(fd, 0, SEEK_CUR);
  const int error = errno;
  if (end >= 0) *at = static_cast<int64_t>(end) - w;
  if (injected) return InjectedFailure(FileOp::kWrite);
  if (end < 0) return ErrnoStatus(error);
  // A write cut short had no room for the rest.
  return static_cast<size_t>(w) == n ? Status() : ErrnoStatus(ENOSPC);
}

bool HoldKeepsReadersOut() { return true; }

File::HoldAnswer File::TryHold() {
#ifdef F_SETLEASE
  if (!IsOpen() || FaultInjected(FileOp::kHold, path_)) return HoldAnswer::kUnavailable;
  // A lease that is being broken is told by SIGIO, whose default would end the run.
  signal(SIGIO, SIG_IGN);
  if (fcntl(static_cast<int>(handle_), F_SETLEASE, F_WRLCK) != 0) {
    // EAGAIN: another handle has the file open. Anything else (another owner's file, a file
    // system without leases) holds for good.
    return errno == EAGAIN ? HoldAnswer::kOpenElsewhere : HoldAnswer::kUnavailable;
  }
  guarded_ = true;
  NoteHeld(this, true);
  return HoldAnswer::kHeld;
#else
  return HoldAnswer::kUnavailable;
#endif
}

bool File::HoldStands() const {
#ifdef F_GETLEASE
  // Once another open starts to break the lease, the answer is the type that open needs (F_RDLCK
  // or F_UNLCK), and F_UNLCK after the kernel took it back.
  return guarded_ && IsOpen() && !FaultInjected(FileOp::kHoldCheck, path_) &&
         fcntl(static_cast<int>(handle_), F_GETLEASE) == F_WRLCK;
#else
  return false;
#endif
}

void File::ReleaseHold() {
#ifdef F_SETLEASE
  NoteHeld(this, false);
  if (IsOpen() && std::exchange(guarded_, false)) {
    fcntl(static_cast<int>(handle_), F_SETLEASE, F_UNLCK);
  }
#endif
}

Status File::WriteAt(int64_t offset, const void* buffer, size_t n) {
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  if (offset < 0) return Status(Cause::kOther, EINVAL);
  // A file opened to append keeps its append mode; any other one writes at `offset`.
  if (!append_) {
    if (Status s = SetAppending(false); !s.ok()) return s;
  }
  if (FaultInjected(FileOp::kWrite, path_)) {
    const ssize_t ignored =
        pwrite(static_cast<int>(handle_), buffer, n / 2, static_cast<off_t>(offset));
    (void)ignored;
    return InjectedFailure(FileOp::kWrite);
  }
  const char* in = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(static_cast<int>(handle_), in + done, n - done,
                             static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return ErrnoStatus(errno);
    if (w == 0) return ErrnoStatus(0);
    done += static_cast<size_t>(w);
  }
  return Status();
}

Status File::Truncate(int64_t size) {
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  if (size < 0) return Status(Cause::kOther, EINVAL);
  if (FaultInjected(FileOp::kTruncate, path_)) return InjectedFailure(FileOp::kTruncate);
  if (ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0) {
    return ErrnoStatus(errno);
  }
  return Status();
}

Status File::Flush() {
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  if (FaultInjected(FileOp::kFlush, path_)) return InjectedFailure(FileOp::kFlush);
  int r;
  do {
    r = fdatasync(static_cast<int>(handle_));
  } while (r != 0 && errno == EINTR);
  return r == 0 ? Status() : ErrnoStatus(errno);
}

Status File::Close() {
  if (!IsOpen()) return Status(Cause::kOther, EBADF);
  const int fd = static_cast<int>(std::exchange(handle_, -1));
  NoteHeld(this, false);
#ifdef F_SETLEASE
  if (std::exchange(guarded_, false)) fcntl(fd, F_SETLEASE, F_UNLCK);
#endif
  const bool injected = FaultInjected(FileOp::kClose, path_);
  if (close(fd) != 0) return ErrnoStatus(errno);
  return injected ? InjectedFailure(FileOp::kClose) : Status();
}

}  // namespace tovak::platform
