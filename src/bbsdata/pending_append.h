// One board file a post adds to, open until the message is whole, so that what the post wrote can
// be taken back through the same handle. The board writes these files beside the post and takes no
// lock of ours, so nothing here goes over another writer's bytes:
// - an append is one write in the system's append mode, landing where the file ends at that
//   moment, and says where it landed;
// - a write over the file's own bytes (a torn tail cut or written over) and a take-back are made
//   only while other writers are held off (platform::File::Hold), after a last look under the hold
//   shows the file as expected; where no hold can be had nothing is cut or written over.
// Every call answers a Status and never throws; failure() then says what failed, for the run's
// failure line.
#ifndef TOVAK_BBSDATA_PENDING_APPEND_H_
#define TOVAK_BBSDATA_PENDING_APPEND_H_

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace tovak {

// No position or length in a board file may pass this: the board keeps them in 32 bits.
inline constexpr int64_t kMaxFilePosition = std::numeric_limits<int32_t>::max();

class PendingAppend {
 public:
  // Opens `path` for reading and writing, created when missing. A file this post created stays
  // known as such when it is closed and opened again.
  platform::Status Open(const std::string& path);
  // Closes the file, letting go of any hold.
  void Close();

  // Takes a hold on the file (platform::File::TryHold) and keeps it until ReleaseHold or the
  // close: every write over, cut and take-back made meanwhile is made under it, each after asking
  // the system that it still stands.
  platform::File::HoldAnswer TakeHold();
  void ReleaseHold();
  bool held() const { return held_; }
  // Whether a hold was found broken (another program's open made the system take it back) at the
  // last write over or take-back, which was then not made.
  bool hold_broken() const { return hold_broken_; }

  // For a file this post created and holds nothing of the post's: removes it, under a hold and
  // only while it is still empty (the board may have opened it meanwhile), and closes it. Nothing
  // is said where it cannot be: an empty file harms no reader.
  void RemoveIfCreatedEmpty();

  // Appends `bytes` where the file ends, puts them on the disk (with the folder entry of a file
  // this post created), and sets `*at` to where they landed. Refused before anything is written
  // when the file would pass 2 GiB. A failure takes back what landed where that can be done.
  platform::Status Append(const std::string& bytes, int64_t* at);

  // Writes `bytes` at `at`, in place of everything from there to the end (cut first when `cut`,
  // else written over and cut to the new end), and puts them on the disk. The first `keep` bytes
  // are no take-back's to remove (an entry put back whole from its base), nor, with `cut`, the cut
  // bytes. Made under the hold kept by TakeHold, else one taken here and released before
  // returning, and only while the file under it is still `stamp`. Where no hold can be had:
  // nothing is written with `need_hold`; without it the write is made while the file is still the
  // same one of the same length. A hold found broken writes nothing (hold_broken()). `*written`
  // tells whether it was made.
  platform::Status WriteOver(int64_t at, const std::string& bytes, int64_t keep, bool cut,
                             const platform::FileStamp& stamp, bool need_hold, bool* written);

  // Puts the file back as it was before this post, under a hold (the one kept by TakeHold, else
  // one taken here): removed when the post created it and it holds only the post's bytes, else cut
  // back with any bytes the post wrote over put back. True once nothing of the post's is left;
  // false, with the bytes left and why_kept() saying why, where no hold can be had or the kept one
  // was broken, another writer has added to the file since, or a step failed.
  bool TakeBack();
  const std::string& why_kept() const { return why_kept_; }

  // Whether the last take-back removed the post's bytes without putting back every byte they
  // covered (a full disk), and that, as "; " and a clause; empty otherwise.
  std::string NotPutBack() const { return not_put_back_.empty() ? "" : "; " + not_put_back_; }

  // What failed at the last failed call, as the run's failure line names it ("Cannot write X:
  // cause").
  const std::string& failure() const { return failure_; }

  // The open file's stamp now, into `*stamp`; a failure names the measure.
  platform::Status Measure(std::optional<platform::FileStamp>* stamp);

  // Whether bytes the post wrote are still in the file after a failure: a take-back could not
  // be made.
  bool HoldsOwnBytes() const { return written_at_ >= 0; }

  const std::string& path() const { return path_; }
  platform::File& file() { return file_; }
  const platform::File& file() const { return file_; }

 private:
  // Records what failed, and answers `status` said of `step` on this file.
  platform::Status Failed(const char* step, const platform::Status& status);
  bool TakeBackHeld();

  // Whether the hold (kept, or just taken) still stands; notes a broken one.
  bool HoldStands();

  std::string path_;
  platform::File file_;   // closed by its destructor: once flushed, a close can lose nothing
  bool created_ = false;  // this post's open created the file
  bool held_ = false;     // a hold kept by TakeHold
  bool hold_broken_ = false;
  int64_t written_at_ = -1;  // where a take-back cuts to; -1 before anything was written
  int64_t write_end_ = -1;   // where the post's bytes end; -1 where unknown
  std::string overwritten_;  // the bytes of the file the post wrote over, from written_at_
  std::string written_;      // what was written into a file this post created
  std::string failure_;
  std::string why_kept_;
  std::string not_put_back_;
};

}  // namespace tovak

#endif  // TOVAK_BBSDATA_PENDING_APPEND_H_
