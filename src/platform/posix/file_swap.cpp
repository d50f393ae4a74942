// The swap on POSIX: the backup is a hard link, the swap an exchange of two names
// (renameat2 RENAME_EXCHANGE), which fails when the original's name no longer exists: a file the
// network export removed or moved away is never brought back by the mended copy.
#include "platform/file_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/fault_injection.h"
#include "platform/posix/native_path.h"
#include "platform/posix/os_error.h"

namespace tovak::platform {
namespace {

// The name on the disk for `path`: as typed, else as the folder's entries have it in another
// letter case. A name that does not exist yet keeps the folder's matched case.
std::string OnDisk(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat st;
  if (lstat(native.c_str(), &st) == 0) return native;
  return MatchingCase(native);
}

// Which file `st` describes: its device and inode.
FileStamp IdOf(const struct stat& st) {
  FileStamp id;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  return id;
}

// Whether the name `native` itself (a link not followed) is the file `id`.
bool NameIs(const std::string& native, const FileStamp& id) {
  struct stat st;
  return lstat(native.c_str(), &st) == 0 && IdOf(st).SameFile(id);
}

// The folder `native` is in, for a call that takes a folder.
std::string FolderOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

Status Refused(int error) { return ErrnoStatus(error); }

// Copies `from` (not through a link) into the new file `to`, made private (owner only) and never
// through a link, and flushes it; `*kept` gets which file the copy is. A failed copy is removed.
Status CopyFlushed(const std::string& from, const std::string& to, FileStamp* kept) {
  const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return ErrnoStatus(errno);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    const Status s = ErrnoStatus(errno);
    close(in);
    return s;
  }
  Status status;
  struct stat st;
  if (fstat(out, &st) == 0) {
    *kept = IdOf(st);
  } else {
    status = ErrnoStatus(errno);
  }
  char buffer[1 << 16];
  while (status.ok()) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) status = ErrnoStatus(errno);
      break;
    }
    for (ssize_t done = 0; done < got && status.ok();) {
      const ssize_t n = write(out, buffer + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) status = ErrnoStatus(errno);
      if (n > 0) done += n;
    }
  }
  if (status.ok() && fsync(out) != 0) status = ErrnoStatus(errno);
  if (close(out) != 0 && status.ok()) status = ErrnoStatus(errno);
  close(in);
  if (!status.ok() && kept->index != 0 && NameIs(to, *kept)) unlink(to.c_str());
  return status;
}

}  // namespace

bool NameTaken(const std::string& path) {
  const std::string native = NativePath(path);
  struct stat st;
  if (lstat(native.c_str(), &st) == 0) return true;
  // A name that cannot be looked at (a folder on the way refused) counts as taken.
  if (errno != ENOENT) return true;
  const std::string matched = MatchingCase(native);
  return matched != native && lstat(matched.c_str(), &st) == 0;
}

std::string LinkTarget(const std::string& path, bool* link) {
  *link = false;
  const std::string native = OnDisk(path);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  *link = true;
  char* resolved = realpath(native.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a link that leads nowhere: its open fails as it is
  std::string target = resolved;
  free(resolved);
  return target;
}

bool MayMakeFilesBeside(const std::string& path) {
  return faccessat(AT_FDCWD, FolderOf(OnDisk(path)).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

uint32_t HardLinkCount(const std::string& path) {
  struct stat st;
  if (stat(OnDisk(path).c_str(), &st) != 0) return 0;
  return static_cast<uint32_t>(st.st_nlink);
}

Status KeepBackup(const std::string& path, const std::string& backup, bool* linked,
                  FileStamp* kept) {
  *linked = false;
  *kept = FileStamp();
  const std::string from = OnDisk(path);
  const std::string to = OnDisk(backup);
  if (FaultInjected(FileOp::kLink, backup)) return InjectedFailure(FileOp::kLink);
  if (NameTaken(backup)) return Refused(EEXIST);
  // link() neither follows nor replaces an existing `to`, and links `from` itself, never a file
  // a link at `from` leads to.
  *linked = link(from.c_str(), to.c_str()) == 0;
  if (*linked) {
    struct stat st;
    if (lstat(to.c_str(), &st) != 0) return ErrnoStatus(errno);
    *kept = IdOf(st);
  } else {
    // EEXIST is a refusal: a backup is never replaced. Anything else (a file system without
    // links, another owner's file under protected_hardlinks) gets a copy.
    if (errno == EEXIST) return ErrnoStatus(errno);
    if (Status s = CopyFlushed(from, to, kept); !s.ok()) return s;
  }
  if (Status s = SyncFolderOf(backup); !s.ok()) {
    if (NameIs(to, *kept)) unlink(to.c_str());
    return s;
  }
  return Status();
}

Status CreateNewFile(const std::string& name, File* out, bool* named, FileStamp* id) {
  *named = false;
  if (FaultInjected(FileOp::kOpen, name)) return InjectedFailure(FileOp::kOpen);
  const std::string native = OnDisk(name);
  // No name at all until the end: nothing of it can be opened by name, and a kill leaves nothing.
  // It is named through /proc, so without /proc it is made with its name at once.
  int fd = -1;
  int error = EOPNOTSUPP;
  if (access("/proc/self/fd", X_OK) == 0) {
    fd = open(FolderOf(native).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    error = errno;
  }
  if (fd < 0) {
    // Only a file system that makes no unnamed files gets a named one.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) return ErrnoStatus(error);
    if (NameTaken(name)) return Refused(EEXIST);
    fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ErrnoStatus(errno);
    *named = true;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Not known which file it is, so a named one is left rather than a name removed blindly.
    const Status s = ErrnoStatus(errno);
    close(fd);
    return s;
  }
  *id = IdOf(st);
  out->Adopt(fd, name);
  return Status();
}

Status NameNewFile(const File& made, const std::string& name) {
  if (NameTaken(name)) return Refused(EEXIST);
  const std::string native = OnDisk(name);
  const int fd = static_cast<int>(made.NativeHandle());
  // linkat never follows or replaces the new name. Through /proc the run needs no privilege;
  // without /proc, AT_EMPTY_PATH (which asks for one) is tried.
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, native.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int error = errno;
    if (error == EEXIST || linkat(fd, "", AT_FDCWD, native.c_str(), AT_EMPTY_PATH) != 0) {
      return ErrnoStatus(error);
    }
  }
  return Status();
}

Status TakeOwnerAndMode(const std::string& original, const FileStamp& judged, const File& made) {
  struct stat st;
  if (stat(OnDisk(original).c_str(), &st) != 0) return ErrnoStatus(errno);
  // The owner and mode of another file (a link put at the name since) are never given away.
  if (!IdOf(st).SameFile(judged)) return Refused(ESTALE);
  const int fd = static_cast<int>(made.NativeHandle());
  // Owner and group first: changing them may clear the set-id bits that fchmod then puts back.
  // Only the owner's own group can be given by a user who is not root; the rest is refused by the
  // system and then left as made, since the mode bits still keep the file's readers.
  if (fchown(fd, st.st_uid, st.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0 &&
      errno != EPERM) {
    return ErrnoStatus(errno);
  }
  if (fchmod(fd, st.st_mode & 07777) != 0) return ErrnoStatus(errno);
  return Status();
}

Status RemoveIfSame(const std::string& name, const FileStamp& id) {
  const std::string native = OnDisk(name);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return errno == ENOENT ? Status() : ErrnoStatus(errno);
  if (!IdOf(st).SameFile(id)) return Refused(EEXIST);
  if (unlink(native.c_str()) != 0) return ErrnoStatus(errno);
  return Status();
}

SwapResult SwapIn(const std::string& path, const std::string& made, const FileStamp& judged,
                  const FileStamp& made_id) {
  const std::string original = OnDisk(path);
  const std::string mended = OnDisk(made);
  // Writers are kept out of both files from here to the swap where the system can do it (a read
  // lease: a writer's open waits for its release); where it cannot tell, the comparison alone
  // stands.
  File guard;
  const WriterState writers = guard.OpenDenyingWriters(path);
  if (writers == WriterState::kWriting) return {SwapOutcome::kWriting, Status()};
  File made_guard;
  const bool leased =
      writers == WriterState::kNone && made_guard.OpenDenyingWriters(made) == WriterState::kNone;
  const auto kept_out = [&] {
    return !leased || (guard.WritersKeptOut() && made_guard.WritersKeptOut());
  };
  const auto now = writers == WriterState::kNone ? guard.Stamp() : StampOf(path);
  if (!now) return {SwapOutcome::kGone, Status()};
  if (!(*now == judged) || !kept_out()) return {SwapOutcome::kChanged, Status()};
  if (FaultInjected(FileOp::kRename, path)) {
    return {SwapOutcome::kFailed, InjectedFailure(FileOp::kRename)};
  }
  // The name beside must hold the copy this run made, not a file put there since.
  if (!NameIs(mended, made_id)) return {SwapOutcome::kCopyTaken, Status()};
  if (renameat2(AT_FDCWD, mended.c_str(), AT_FDCWD, original.c_str(), RENAME_EXCHANGE) != 0) {
    const int error = errno;
    if (error == ENOENT) return {SwapOutcome::kGone, Status()};
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
      return {SwapOutcome::kUnsupported, ErrnoStatus(error)};
    }
    return {SwapOutcome::kFailed, ErrnoStatus(error)};
  }
  // The exchange moved whatever had the original's name: where that was not the file judged (the
  // export moved it away and a new one was made in the instant since the comparison), or a writer
  // asked to open either file meanwhile, the two names are exchanged back and nothing is lost.
  struct stat st;
  if (stat(mended.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_ino) != judged.index ||
      static_cast<uint64_t>(st.st_dev) != judged.volume || !kept_out()) {
    renameat2(AT_FDCWD, mended.c_str(), AT_FDCWD, original.c_str(), RENAME_EXCHANGE);
    return {SwapOutcome::kChanged, Status()};
  }
  made_guard.Close();
  guard.Close();
  SwapResult result{SwapOutcome::kSwapped, Status()};
  result.held_through = leased;
  // A writer that asked for the original in the instant between the last look and the release
  // opens the file now beside; its bytes go to the backup, which shares them. Told, not undone.
  if (File late; late.OpenDenyingWriters(made) != WriterState::kNone ||
                 !(late.Stamp() == std::optional<FileStamp>(judged))) {
    result.late_writer = true;
  }
  // The original's bytes stay in the backup; its name beside is no longer needed.
  if (unlink(mended.c_str()) != 0) result.status = ErrnoStatus(errno);
  if (Status s = SyncFolderOf(path); !s.ok() && result.status.ok()) result.status = s;
  return result;
}

bool SwapHoldsWritersThrough(const std::string& /*folder*/) { return true; }

}  // namespace tovak::platform
