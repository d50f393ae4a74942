// The swap on POSIX: the backup is a hard link, the swap an exchange of two names
// (renameat2 RENAME_EXCHANGE), which fails when the original's name no longer exists: a file the
// network export removed or moved away is never brought back by the mended copy.
#include "platform/file_swap.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

Status CopyFlushed(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return ErrnoStatus(errno);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const Status s = ErrnoStatus(errno);
    close(in);
    return s;
  }
  Status status;
  char buffer[1 << 16];
  for (;;) {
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
    if (!status.ok()) break;
  }
  if (status.ok() && fsync(out) != 0) status = ErrnoStatus(errno);
  if (close(out) != 0 && status.ok()) status = ErrnoStatus(errno);
  close(in);
  if (!status.ok()) unlink(to.c_str());
  return status;
}

}  // namespace

Status KeepBackup(const std::string& path, const std::string& backup, bool* linked) {
  const std::string from = OnDisk(path);
  const std::string to = OnDisk(backup);
  if (FaultInjected(FileOp::kLink, backup)) return InjectedFailure(FileOp::kLink);
  *linked = link(from.c_str(), to.c_str()) == 0;
  if (!*linked) {
    // EEXIST is a refusal: a backup is never replaced. Anything else (a file system without
    // links, another owner's file under protected_hardlinks) gets a copy.
    if (errno == EEXIST) return ErrnoStatus(errno);
    if (Status s = CopyFlushed(from, to); !s.ok()) return s;
  }
  return SyncFolderOf(backup);
}

Status TakeOwnerAndMode(const std::string& original, const std::string& made) {
  struct stat st;
  if (stat(OnDisk(original).c_str(), &st) != 0) return ErrnoStatus(errno);
  const std::string target = OnDisk(made);
  // Owner and group first: changing them may clear the set-id bits that chmod then puts back.
  // Only the owner's own group can be given by a user who is not root; the rest is refused by the
  // system and then left as made, since the mode bits still keep the file's readers.
  if (chown(target.c_str(), st.st_uid, st.st_gid) != 0 &&
      chown(target.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM) {
    return ErrnoStatus(errno);
  }
  if (chmod(target.c_str(), st.st_mode & 07777) != 0) return ErrnoStatus(errno);
  return Status();
}

SwapResult SwapIn(const std::string& path, const std::string& made, const FileStamp& judged) {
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
