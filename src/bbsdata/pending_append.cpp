// The post's own bytes in a board file: appended where the file ends, written over the file's
// bytes only under a hold, and taken back only while they are still the file's last bytes.
#include "bbsdata/pending_append.h"

#include <algorithm>
#include <utility>

namespace tovak {

using platform::Status;

Status PendingAppend::Failed(const char* step, const Status& status) {
  const Status said = status.Of(step, path_);
  failure_ = said.Message();
  return said;
}

Status PendingAppend::Open(const std::string& path) {
  if (path != path_) created_ = false;
  path_ = path;
  held_ = false;
  if (const Status s = file_.Open(path, platform::OpenMode::kReadWrite); !s.ok()) {
    return Failed("open", s);
  }
  created_ = created_ || file_.created();
  return Status();
}

void PendingAppend::Close() {
  held_ = false;
  if (file_.IsOpen()) file_.Close();
}

platform::File::HoldAnswer PendingAppend::TakeHold() {
  const platform::File::HoldAnswer answer = file_.TryHold();
  held_ = answer == platform::File::HoldAnswer::kHeld;
  return answer;
}

void PendingAppend::ReleaseHold() {
  held_ = false;
  if (file_.IsOpen()) file_.ReleaseHold();
}

bool PendingAppend::HoldStands() {
  if (file_.HoldStands()) return true;
  hold_broken_ = true;
  return false;
}

void PendingAppend::RemoveIfCreatedEmpty() {
  if (!created_ || !file_.IsOpen() || written_at_ >= 0) return;
  const bool kept = held_;
  if (kept || file_.Hold()) {
    int64_t size = -1;
    // The last look, under the hold: nothing in it, no writer's bytes either.
    if (HoldStands() && file_.Size(&size).ok() && size == 0 && platform::RemoveFile(path_).ok()) {
      file_.Close();
      platform::SyncFolderOf(path_);
      created_ = false;
    }
  }
  Close();
}

Status PendingAppend::Measure(std::optional<platform::FileStamp>* stamp) {
  *stamp = file_.Stamp();
  if (*stamp) return Status();
  int64_t size = 0;
  const Status s = file_.Size(&size);
  return Failed("measure", s.ok() ? Status(platform::Cause::kOther, 0) : s);
}

Status PendingAppend::Append(const std::string& bytes, int64_t* at) {
  *at = -1;
  const auto n = static_cast<int64_t>(bytes.size());
  int64_t size = 0;
  if (const Status s = file_.Size(&size); !s.ok()) return Failed("measure", s);
  const Status too_long(platform::Cause::kDiskFull, 0);
  if (size + n > kMaxFilePosition) {
    failure_ = "Overflow: " + path_ + " would pass 2 GiB";
    return too_long;
  }
  size_t landed = 0;
  const Status wrote = file_.Append(bytes.data(), bytes.size(), at, &landed);
  if (*at >= 0) {
    // Only what landed is the post's: a writer may have appended right after a short write.
    written_at_ = *at;
    write_end_ = *at + static_cast<int64_t>(landed);
    if (created_) written_ = bytes.substr(0, landed);
  } else if (!wrote.ok()) {
    return Failed("write", wrote);  // nothing is known to have landed
  }
  Status s = wrote;
  const char* step = "write";
  // Another writer may have added to the file between the measure and the write.
  if (s.ok() && write_end_ > kMaxFilePosition) {
    TakeBack();
    failure_ = "Overflow: " + path_ + " would pass 2 GiB";
    return too_long;
  }
  if (s.ok()) {
    step = "flush";
    s = file_.Flush();
    if (s.ok() && created_) s = platform::SyncFolderOf(path_);
  }
  if (s.ok()) return s;
  // The bytes of a failed write are the post's own from where they landed, however many did.
  TakeBack();
  return Failed(step, s);
}

Status PendingAppend::WriteOver(int64_t at, const std::string& bytes, int64_t keep, bool cut,
                                const platform::FileStamp& stamp, bool need_hold, bool* written) {
  *written = false;
  if (at + static_cast<int64_t>(bytes.size()) > kMaxFilePosition) {
    failure_ = "Overflow: " + path_ + " would pass 2 GiB";
    return Status(platform::Cause::kDiskFull, 0);
  }
  const bool kept = held_;  // the hold stays after the write
  const bool held = kept || file_.Hold();
  if (!file_.IsOpen()) return Failed("open", Status(platform::Cause::kOther, 0));
  const auto release = [&] {
    if (!kept) file_.ReleaseHold();
  };
  if (!held && need_hold) return Status();
  // A hold the system has taken back is no hold: another writer may be at work.
  if (held && !HoldStands()) {
    release();
    return Status();
  }
  // The last look, under the hold where there is one: the file as the caller measured it.
  const auto now = file_.Stamp();
  if (!now || !(held ? *now == stamp : now->SameFile(stamp) && now->size == stamp.size)) {
    release();
    return Status();
  }
  written_at_ = at + keep;
  write_end_ = at + static_cast<int64_t>(bytes.size());
  overwritten_.clear();
  Status s;
  const char* step = "read";
  if (!cut && stamp.size > written_at_) {
    // What the write covers of the old file is kept for a take-back.
    overwritten_.resize(static_cast<size_t>(stamp.size - written_at_));
    size_t got = 0;
    s = file_.ReadAt(written_at_, overwritten_.data(), overwritten_.size(), &got);
    if (s.ok() && got != overwritten_.size()) s = Status(platform::Cause::kOther, 0);
  }
  if (s.ok() && cut) {
    step = "cut";
    s = file_.Truncate(at);
    if (s.ok()) s = file_.Flush();
  }
  if (s.ok()) {
    step = "write";
    *written = true;
    s = file_.WriteAt(at, bytes.data(), bytes.size());
  }
  // A torn tail longer than what goes over it is cut, so the file ends with the new bytes.
  if (s.ok() && write_end_ < stamp.size) {
    step = "cut";
    s = file_.Truncate(write_end_);
  }
  if (s.ok()) {
    step = "flush";
    s = file_.Flush();
  }
  if (!s.ok() && *written) {
    // Under the hold the file's end is the post's; without one it is looked at again.
    if (held) {
      TakeBackHeld();
    } else {
      TakeBack();
    }
  } else if (!s.ok()) {
    overwritten_.clear();
    written_at_ = write_end_ = -1;
  }
  release();
  return s.ok() ? s : Failed(step, s);
}

bool PendingAppend::TakeBack() {
  if (written_at_ < 0) return true;  // nothing of the post's is there
  if (held_) return TakeBackHeld();
  if (!file_.Hold()) {
    why_kept_ = "no other writer could be held off it";
    return false;
  }
  const bool taken = TakeBackHeld();
  if (file_.IsOpen()) file_.ReleaseHold();
  return taken;
}

bool PendingAppend::TakeBackHeld() {
  const auto kept = [this](const std::string& why) {
    why_kept_ = why;
    return false;
  };
  if (!HoldStands())
    return kept("the hold on it was taken back by the system (another program opened it)");
  // The last look: the post's bytes are still the file's last ones (or a failed write left fewer).
  const auto now = file_.Stamp();
  if (!now) return kept("it cannot be measured");
  const int64_t size = now->size;
  if (size > write_end_) return kept("another program has added to it since");
  if (size < written_at_) {
    // Cut by another since: nothing of the post's is left to take back.
    written_at_ = write_end_ = -1;
    return true;
  }
  if (created_ && written_at_ == 0) {
    std::string here(static_cast<size_t>(size), '\0');
    size_t got = 0;
    if (!file_.ReadAt(0, here.data(), here.size(), &got).ok() || got != here.size() ||
        written_.compare(0, here.size(), here) != 0) {
      return kept("another program has written to it since");
    }
    // Removed while still held: no writer gets in between the look and the removal.
    Status s = platform::RemoveFile(path_);
    Close();
    if (s.ok()) s = platform::SyncFolderOf(path_);
    if (!s.ok()) return kept(s.ToString());
    written_at_ = write_end_ = -1;
    return true;
  }
  // Cut to where the post's bytes start first, so a run stopped in between leaves whole records.
  if (const Status s = file_.Truncate(written_at_); !s.ok()) return kept(s.ToString());
  if (!overwritten_.empty()) {
    // Once cut, the post's bytes are gone whatever happens to the torn bytes they covered: a full
    // disk may keep those out, and the file then ends where the post's bytes started.
    if (const Status put = file_.WriteAt(written_at_, overwritten_.data(), overwritten_.size());
        !put.ok()) {
      not_put_back_ = "the " + std::to_string(overwritten_.size()) + " torn bytes the post " +
                      "wrote over cannot be written back to " + path_ + ": " + put.ToString();
    }
  }
  written_at_ = write_end_ = -1;
  if (const Status s = file_.Flush(); !s.ok()) return kept(s.ToString());
  return true;
}

}  // namespace tovak
