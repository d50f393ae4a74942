// The file services the program needs, behind one seam: attribute queries, the attribute search by
// pattern, lengths, copies, the current directory, and open files read and written at positions.
// Paths use "\" as the directory separator on every platform; each implementation maps them.
#ifndef TOVAK_PLATFORM_FILE_SYSTEM_H_
#define TOVAK_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace tovak::platform {

// Attribute bits as the board's platform numbers them.
inline constexpr uint32_t kAttrReadOnly = 1;
inline constexpr uint32_t kAttrHidden = 2;
inline constexpr uint32_t kAttrSystem = 4;
inline constexpr uint32_t kAttrDirectory = 16;
inline constexpr uint32_t kAttrArchive = 32;

// The attribute bits of `path`, or nullopt when it cannot be queried (no such path).
std::optional<uint32_t> FileAttributes(const std::string& path);

// Name of the first entry matching `pattern` ("?" and "*" in its last component) that `mask`
// admits: an entry with the hidden, system or directory bit qualifies only when that bit is in
// `mask`. Empty when nothing matches or the search fails.
std::string FirstMatchingEntry(const std::string& pattern, uint32_t mask);

// Length in bytes of the file named `path`; nullopt for a directory, a missing path or a failed
// query.
std::optional<int64_t> FileSizeByName(const std::string& path);

// The calls that change or open files answer a Status: success, or the cause of the failure as
// the system gave it at the failing call.

// Copies `source` over `destination`, replacing an existing file.
Status CopyFileReplacing(const std::string& source, const std::string& destination);

// Removes the file `path`.
Status RemoveFile(const std::string& path);

// Makes the folder entry of the file `path` durable, for a file just created or removed: a power
// cut must not keep data that a lost entry would make unreachable. A no-op where the file system
// keeps entries with the file's own flush.
Status SyncFolderOf(const std::string& path);

// What the file layer noticed since the last call that the error log should tell (two files on
// the disk for one board name, one in UTF-8), one line each, and forgets it. Empty where the
// platform notices nothing.
std::vector<std::string> TakeFileNotes();

// Why `path` leads to no folder where the platform maps paths itself (a drive letter through a
// wine prefix): the prefix refused and why, or the drive entry it lacks. Empty when there is
// nothing to tell, and always on Windows.
std::string WhyPathUnreachable(const std::string& path);

// One look at a folder: which one it is and whose. Whether it is there, whether two paths name the
// same folder (a board under wine names its folders with a drive letter, so the text cannot tell)
// and who owns it are all answered from this one question to the system.
struct FolderId {
  uint64_t volume = 0;  // device and inode; 0 on Windows, where the program compares no folders
  uint64_t index = 0;
  uint32_t owner = 0;  // the owning user and group; 0 on Windows
  uint32_t group = 0;
  bool SameFolder(const FolderId& other) const {
    return volume == other.volume && index == other.index;
  }
};

// Looks at the folder the board path `path` names. Fails for a path that names nothing, names a
// file, or holds wildcards.
Status LookAtFolder(const std::string& path, FolderId* id);

// Whether the main directory `main_dir` is a POSIX path, which only a POSIX file layer reads: a
// board kept that way has no drive of its own, so a blank folder beside it leads to the root of
// the file system. Always false on Windows.
bool IsPosixBoardPath(const std::string& main_dir);

// The current folder as the system names it; empty when it cannot be asked.
std::string CurrentFolder();

// Selects the drive named by `letter` (a no-op where there are no drives).
Status ChangeDrive(char letter);
// Makes `path` the current directory.
Status ChangeDirectory(const std::string& path);

// One state of one file: which file it is (device and inode, or volume and file index), its
// length and its last write time (in the platform's own units). Two stamps that are equal mean
// the same file, unchanged as far as the system can tell.
struct FileStamp {
  uint64_t volume = 0;
  uint64_t index = 0;
  int64_t size = 0;
  int64_t modified = 0;
  bool SameFile(const FileStamp& other) const {
    return volume == other.volume && index == other.index;
  }
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file named `path`; nullopt when there is none or it cannot be queried.
std::optional<FileStamp> StampOf(const std::string& path);

enum class OpenMode {
  kRead,               // the file must exist
  kReadWrite,          // a missing file is created empty; an existing one keeps its content
  kReadWriteExisting,  // as kReadWrite, but the file must exist: a missing one is not created
  kAppend,  // as kReadWrite, but every write lands at the end of the file whatever its offset,
            // measured and written in one step, so two writers never overwrite each other
};

// What the system says about other processes writing a file.
enum class WriterState {
  kNone,     // none holds it open for writing, and none can open it so while this handle is open
  kWriting,  // another process holds it open for writing
  kUnknown,  // the system cannot tell (the file belongs to another user, a network file system)
};

class File;
void NoteHoldMoved(const File* from, const File* to);

// An open file, read and written at explicit byte offsets. Closed by Close() or the destructor.
// Every call answers a failed Status (UnchangedForMs nullopt) on failure and never throws.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Moves and the destructor are the same on every platform: only Close() differs.
  File(File&& other) noexcept
      : handle_(std::exchange(other.handle_, -1)),
        created_(other.created_),
        size_at_open_(other.size_at_open_),
        append_(other.append_),
        appending_(other.appending_),
        guarded_(other.guarded_),
        stamp_at_open_(other.stamp_at_open_),
        path_(std::move(other.path_)) {
    if (guarded_) NoteHoldMoved(&other, this);
  }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, -1);
      created_ = other.created_;
      size_at_open_ = other.size_at_open_;
      append_ = other.append_;
      appending_ = other.appending_;
      guarded_ = other.guarded_;
      stamp_at_open_ = other.stamp_at_open_;
      path_ = std::move(other.path_);
      if (guarded_) NoteHoldMoved(&other, this);
    }
    return *this;
  }
  ~File() { Close(); }

  Status Open(const std::string& path, OpenMode mode);
  // Opens an existing `path` for reading only and asks the system whether another process holds
  // it open for writing. With kNone the file is open and writers are kept out until it is closed:
  // on Linux a read lease on this handle (a writer's open waits for its release), on Windows a
  // handle that shares reading only (a writer's open fails). Otherwise the file is not open.
  WriterState OpenDenyingWriters(const std::string& path);
  // For a file opened by OpenDenyingWriters: whether no writer has asked to open it since.
  bool WritersKeptOut() const;
  bool IsOpen() const;
  // Whether the last Open created the file (kReadWrite on a missing file).
  bool created() const { return created_; }
  // The file's length now, into `*size`.
  Status Size(int64_t* size) const;
  // The file's length as the open found it: for a caller that measures a file it just opened,
  // taken from the query the open made anyway where the platform makes one.
  Status SizeAtOpen(int64_t* size) const;
  // The open file's stamp now.
  std::optional<FileStamp> Stamp() const;
  // Its stamp as the open found it, from the query the open made anyway where it makes one.
  std::optional<FileStamp> StampAtOpen() const;
  // Reads up to `n` bytes at `offset` into `buffer`; `*got` receives the count, short at the end of
  // the file. A failure is an I/O error.
  Status ReadAt(int64_t offset, void* buffer, size_t n, size_t* got) const;
  // Writes all `n` bytes at `offset`, extending the file as needed. A failure unless all were
  // written.
  Status WriteAt(int64_t offset, const void* buffer, size_t n);
  // Appends all `n` bytes at the end of the file as it stands at that moment, in one write of the
  // system's append mode: bytes another writer added just before are never covered. `*at` gets
  // where they landed (-1 when the system cannot say) and `*wrote` how many did. A write cut short
  // is a failure, and what it left is the caller's to take back.
  Status Append(const void* buffer, size_t n, int64_t* at, size_t* wrote);
  // For a file open for reading and writing: keeps every other writer off it until ReleaseHold or
  // Close, and answers whether it could. On Linux a write lease on this handle: granted only while
  // no other handle, in this process or another, has the file open, and an open elsewhere then
  // waits for the release (45 seconds at most). On Windows the handle is opened again at its path
  // sharing reading only: it fails while another handle may write, and no handle that writes can
  // be opened while it stands. So the file may be another one after it (Windows): the caller looks
  // at it (Stamp) after the hold is granted. False, with the file open as before, where no hold
  // can be had; the file is then closed only where Windows cannot open it again.
  bool Hold() { return TryHold() == HoldAnswer::kHeld; }
  // The same, saying why a hold was not had.
  enum class HoldAnswer {
    kHeld,
    kOpenElsewhere,  // another handle has the file open (on Windows: may write it); may pass
    kUnavailable,    // none can be had on this file (another owner's, a file system without them)
  };
  HoldAnswer TryHold();
  // Whether the hold taken by Hold still stands, asked of the system on the handle: on Linux the
  // lease is still a write lease, which it stops being once another process's open starts to
  // break it and after the kernel takes it back (the lease-break time); on Windows the hold is
  // never taken back. False for a file not held.
  bool HoldStands() const;
  // Lets writers in again: the file stays open (on Windows opened again at its path, sharing
  // writing; closed when that fails).
  void ReleaseHold();
  // Cuts or extends the file to `size` bytes.
  Status Truncate(int64_t size);
  // Puts what was written on the disk, the file's length included; success once it is there.
  Status Flush();
  // Releases the handle, whatever the answer.
  Status Close();

  // For the platform layer only (file_swap): the system's handle, and a handle that layer opened
  // itself (a new file made without a name, or with CREATE_NEW) handed over to this File.
  intptr_t NativeHandle() const { return handle_; }
  void Adopt(intptr_t handle, std::string path) {
    Close();
    handle_ = handle;
    created_ = true;
    size_at_open_ = 0;
    append_ = appending_ = guarded_ = false;
    stamp_at_open_.reset();
    path_ = std::move(path);
  }

 private:
  Status SetAppending(bool on);     // POSIX: puts the handle into or out of the append mode
  bool Reopen(bool share_writing);  // Windows: opens the file again at its path (Hold)

  intptr_t handle_ = -1;
  bool created_ = false;
  int64_t size_at_open_ = -1;  // -1 where the open does not measure the file
  bool append_ = false;        // opened with kAppend
  bool appending_ = false;     // the handle is in the system's append mode now (POSIX)
  bool guarded_ = false;       // opened by OpenDenyingWriters, or held (Hold)
  std::optional<FileStamp> stamp_at_open_;
  std::string path_;  // for the fault seam
};

// Whether a hold (File::Hold) keeps readers' opens out too until its release: a Linux lease
// does; the Windows hold shares reading.
bool HoldKeepsReadersOut();

// The file at `path` if this process holds it now (File::Hold), else nullptr. An open of its path
// by this process too waits for the release on Linux, so a test tool that copies files by path
// while the post runs reads a held one through this handle instead.
const File* HeldFile(const std::string& path);

// For File and its platforms: notes that `file` holds its file now or no longer, and that a held
// File moved.
void NoteHeld(const File* file, bool held);
void NoteHoldMoved(const File* from, const File* to);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_FILE_SYSTEM_H_
