// Putting a mended file in place of a board file in one step, keeping the original. The original
// is first kept under a backup name beside it (a hard link: the very same bytes, which nothing
// writes again), the mended file is written and flushed beside it under another name, and then
// the two change places in one step of the file system, so that a kill or a power cut leaves the
// original or the whole mended file at the path, never a mix and never nothing.
#ifndef TOVAK_PLATFORM_FILE_SWAP_H_
#define TOVAK_PLATFORM_FILE_SWAP_H_

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace tovak::platform {

// Keeps the file at `path` under the new name `backup` in the same folder: a hard link where the
// file system makes one (`*linked` true), else a copy flushed to the disk, private (owner only)
// from the start. An existing `backup` is never replaced and never followed. The folder entry is
// flushed before it answers. `*kept` gets which file the backup is (device and inode), for a
// later removal of only what the run made; on a failure nothing the call made is left.
Status KeepBackup(const std::string& path, const std::string& backup, bool* linked,
                  FileStamp* kept);

// Whether anything (a file, a folder, a link, one that leads nowhere included) has the name
// `path` in any letter case: such a name is never taken for a new file.
bool NameTaken(const std::string& path);

// The file a board path leads to when it is a symbolic link (the whole chain resolved once, as a
// full path), else `path` itself: a link the sysop put in a file's place stays, and its target
// is what a repair mends. `*link` tells whether it was one.
std::string LinkTarget(const std::string& path, bool* link);

// Whether the run may make files in the folder of `path` (its effective identity's rights; always
// true on Windows, where the system's own refusal says it).
bool MayMakeFilesBeside(const std::string& path);

// How many names (hard links) the file at `path` has; 0 when it cannot be asked.
uint32_t HardLinkCount(const std::string& path);

// Makes the new, empty file the mended copy is written into, in the folder of `name` and
// readable and writable by the run's own user only from the start. Where the system can, it has
// no name at all until NameNewFile (a kill leaves nothing behind; `*named` false); else it is
// made at `name`, which must be free in every letter case, never through a link (`*named`
// true). `*id` gets which file it is (device and inode).
Status CreateNewFile(const std::string& name, File* out, bool* named, FileStamp* id);

// Gives the file made by CreateNewFile without a name the name `name`, which must be free: an
// existing name is neither replaced nor followed.
Status NameNewFile(const File& made, const std::string& name);

// Gives the new file `made` the owner, group and permission bits of `original` through its
// handle, never by name: `original` must still be the file `judged` (device and inode). On
// Windows the original's access list and attributes.
Status TakeOwnerAndMode(const std::string& original, const FileStamp& judged, const File& made);

// Removes the name `name` only while it is the file `id` (device and inode, the link itself not
// followed): a run removes only what it made.
Status RemoveIfSame(const std::string& name, const FileStamp& id);

enum class SwapOutcome {
  kSwapped,      // `made` is at the path now, and the folder is flushed
  kWriting,      // another program holds the original open for writing: nothing was swapped
  kChanged,      // the original is no longer the file judged (another length, write time, file)
  kGone,         // the original was removed or moved away: nothing was put there
  kUnsupported,  // the file system cannot swap two files in one step: nothing was swapped
  kCopyTaken,    // the mended copy's name no longer holds the copy this run made: nothing swapped
  kFailed,       // the system refused; `status` says why
};

struct SwapResult {
  SwapOutcome outcome = SwapOutcome::kFailed;
  // For kFailed, why; for kSwapped, a clean-up that failed after the swap (the name beside that
  // held the original, the folder's flush), which leaves the mended file in place.
  Status status;
  // kSwapped, but a program asked to write the original in the instant of the swap: what it
  // wrote went to the original, whose bytes only the backup keeps now.
  bool late_writer = false;
  // kSwapped with writers held off from the comparison through the swap itself (see
  // SwapHoldsWritersThrough).
  bool held_through = false;
};

// Puts the flushed file `made` (beside `path`) at `path` in one step, provided the file at
// `path` is still `judged`: the same file with the same length and write time, and the name
// `made` still holds the copy the run made (`made_id`, device and inode). Writers are kept
// out only for that comparison and the swap. On success the original's bytes remain only in the
// backup KeepBackup made; otherwise `made` is left as it is for the caller to remove, and the
// original is at the path as it was.
SwapResult SwapIn(const std::string& path, const std::string& made, const FileStamp& judged,
                  const FileStamp& made_id);

// Whether writers stay held off from the comparison through the swap itself, for files in
// `folder`. What is left open on each system:
// - Linux: the exchange happens under read leases on both files and is undone when a writer
//   asked meanwhile. Without leases (a file system that grants none, another user's file) only
//   the comparison stands, and a writer between it and the exchange has its bytes in the backup.
//   The exchange fails when nothing has the original's name; when the export moved the original
//   and something new took the name, the names are exchanged back. A writer that asks in the
//   instant between the exchange and the release of the leases writes to the original, now only
//   in the backup: SwapResult::late_writer tells it.
// - Windows 10 1709 and later: the original is held open sharing reading and deletion only, and
//   the mended file is renamed over it while it is held, so no handle that writes can be opened
//   from the comparison through the swap. Deletion must be shared for that rename, so the export
//   may move or delete the original meanwhile: the name is looked at again just before the
//   rename, and a move found after it (the file held kept all its names) is renamed back. What
//   the export does in the instant between that last look and the rename stays: a deletion of
//   the original is undone by the mended file (its entries come back), and a new file made at
//   the name meanwhile is replaced (the mended file is then renamed back, and the new file's
//   bytes are lost). A reader that holds the original without sharing deletion makes the swap
//   fail as though it were writing.
// - Older Windows, a volume without that rename, and wine (8.0 refuses it): the hold is closed
//   before ReplaceFileA, so a writer that opens, appends and closes in between has its bytes only
//   in the backup. ReplaceFileA fails when the original's name is gone.
// - Under wine, share modes bind only wine's own handles: a native Linux program writes the
//   board's files whatever a Windows handle shares, and is not held off at all.
bool SwapHoldsWritersThrough(const std::string& folder);

// Words for an operator: why a swap did not happen.
const char* SwapWhyNot(SwapOutcome outcome);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_FILE_SWAP_H_
