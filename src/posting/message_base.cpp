// Appending one message to <db>.BIN, <db>.DAT and the spool file, whole or not at all.
#include "posting/message_base.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "bbsdata/coding.h"
#include "common/error_log.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "platform/file_system.h"
#include "posting/posting_failure.h"

namespace tovak {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

int64_t MeasuredLength(const std::string& path) {
  const int32_t length = FileLength(path);
  if (length == kFileTooLarge) throw PostingFailure("File too large: " + path);
  return length;
}

void RequireWithinLimit(int64_t end, const std::string& path) {
  if (end > kMaxPosition) throw PostingFailure("Overflow: " + path + " would pass 2 GiB");
}

// What the last whole header of <db>.DAT says about where its text lies.
struct Claim {
  int32_t offset = 0;
  int32_t length = 0;
};

// The end of <db>.DAT as a post sees it.
struct DatEnd {
  int64_t length = 0;     // the file's length
  int64_t header_at = 0;  // the end of the last record that is not torn
  std::optional<Claim> claim;
};

// `what` and the cause the system gave, for a failure line.
std::string Because(const std::string& what, const platform::Status& status) {
  return status.ok() ? what : what + ": " + status.ToString();
}

bool AllNul(const uint8_t* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

// Reads the claim of the last whole record of `dat` that is not only NUL bytes; a torn record
// after it is not one. No claim for a missing file or one without such a record.
DatEnd ReadDatEnd(const std::string& dat) {
  DatEnd end;
  platform::File file;
  if (!file.Open(dat, platform::OpenMode::kRead)) return end;
  int64_t size = 0;
  if (const platform::Status s = file.SizeAtOpen(&size); !s.ok()) {
    throw PostingFailure(Because("Cannot measure " + dat, s));
  }
  end.length = size;
  MessageHeaderRecord record;
  for (int64_t at = size / kHeaderSize * kHeaderSize; at > 0; at -= kHeaderSize) {
    size_t got = 0;
    if (!file.ReadAt(at - kHeaderSize, record.bytes.data(), record.bytes.size(), &got) ||
        got != record.bytes.size()) {
      throw PostingFailure("Cannot read " + dat);
    }
    if (!AllNul(record.bytes.data(), record.bytes.size())) {
      end.header_at = at;
      end.claim = Claim{record.Int32(message_header::kTextOffset),
                        record.Int32(message_header::kTextLength)};
      break;
    }
  }
  return end;
}

// One file the post appends to. It stays open until the message is whole, so that what was
// appended can be taken back through the same handle. A take-back touches only the post's own
// bytes: the file is cut back only while it still ends where the post's write ended, and a file
// the post created is removed only while it holds exactly what the post wrote.
class PendingAppend {
 public:
  // Opens `path`, created when missing, and measures it.
  void Open(const std::string& path) {
    path_ = path;
    if (const platform::Status s = file_.Open(path, platform::OpenMode::kReadWrite); !s.ok()) {
      throw PostingFailure(Because("Cannot open " + path, s));
    }
    if (const platform::Status s = file_.SizeAtOpen(&length_); !s.ok()) {
      Fail(Because("Cannot measure " + path, s));
    }
  }

  // The file's length before the append.
  int64_t length() const { return length_; }

  // Writes `bytes` at `at` (no further than the former end) and puts them on the disk, with the
  // folder entry of a file this post created. The first `keep` bytes are not taken back (an entry
  // restored from its base). A failure takes the file back first.
  void Write(int64_t at, const std::string& bytes, int64_t keep = 0) {
    if (at + static_cast<int64_t>(bytes.size()) > kMaxPosition) {
      Fail("Overflow: " + path_ + " would pass 2 GiB");
    }
    // What the write covers of the old file (a partial record) is kept for the take-back.
    written_at_ = at + keep;
    write_end_ = at + static_cast<int64_t>(bytes.size());
    overwritten_.resize(static_cast<size_t>(std::max<int64_t>(0, length_ - written_at_)));
    size_t got = 0;
    if (!overwritten_.empty()) {
      const platform::Status s =
          file_.ReadAt(written_at_, overwritten_.data(), overwritten_.size(), &got);
      if (!s.ok() || got != overwritten_.size()) {
        overwritten_.clear();
        written_at_ = -1;
        Fail(Because("Cannot read " + path_, s));
      }
    }
    if (file_.created()) written_ = bytes;
    whole_ = false;
    if (const platform::Status s = file_.WriteAt(at, bytes.data(), bytes.size()); !s.ok()) {
      Fail(Because("Cannot write " + path_, s));
    }
    whole_ = true;
    // A torn tail longer than what goes over it is cut, so the file ends with the new bytes.
    if (write_end_ < length_) {
      if (const platform::Status s = file_.Truncate(write_end_); !s.ok()) {
        Fail(Because("Cannot cut " + path_, s));
      }
    }
    platform::Status s = file_.Flush();
    if (s.ok() && file_.created()) s = platform::SyncFolderOf(path_);
    if (!s.ok()) Fail(Because("Cannot flush " + path_, s));
  }

  // Cuts the file to `end` (before anything is written) and puts the cut on the disk; a later
  // take-back returns there.
  void Cut(int64_t end) {
    platform::Status s = file_.Truncate(end);
    if (s.ok()) s = file_.Flush();
    if (!s.ok()) throw PostingFailure(Because("Cannot cut " + path_, s));
    length_ = end;
  }

  // Measures the file again, for one that others append to.
  void Remeasure() {
    if (const platform::Status s = file_.Size(&length_); !s.ok()) {
      throw PostingFailure(Because("Cannot measure " + path_, s));
    }
  }

  const platform::File& file() const { return file_; }

  // Puts the file back as it was and on the disk: removed when this post created it, otherwise cut
  // back with any partial record it overwrote restored. True on success; false, with the bytes
  // left, when another writer has added to the file since or the system refused a step (why is
  // then in take_back_failure()).
  bool TakeBack() {
    if (written_at_ < 0 && !file_.created()) return true;  // nothing was written
    // Measured once, on the open handle, right before anything is cut.
    int64_t size = 0;
    if (const platform::Status s = file_.Size(&size); !s.ok()) return Refused(s);
    if (!OnlyOwnBytesAfter(size)) return false;
    if (file_.created() && written_at_ <= 0) {
      // Only a file that is still the one at the path is removed.
      const auto own = file_.Stamp();
      const auto there = platform::StampOf(path_);
      file_.Close();
      if (!own || !there || !there->SameFile(*own)) return false;
      platform::Status s = platform::RemoveFile(path_);
      if (s.ok()) s = platform::SyncFolderOf(path_);
      return s.ok() || Refused(s);
    }
    // A write that failed before reaching the kept bytes' end leaves nothing of its own to cut.
    if (size < written_at_) return true;
    // Cut to the record boundary first, so a run stopped in between leaves whole records.
    platform::Status s = file_.Truncate(written_at_);
    if (!s.ok()) return Refused(s);
    if (!overwritten_.empty()) {
      // Once cut, the post's bytes are gone whatever happens to the torn bytes they covered: a
      // full disk may keep those out, and the file then ends at the record boundary.
      if (const platform::Status put =
              file_.WriteAt(written_at_, overwritten_.data(), overwritten_.size());
          !put.ok()) {
        not_put_back_ = "the " + std::to_string(overwritten_.size()) + " torn bytes the post " +
                        "wrote over cannot be written back to " + path_ + ": " + put.ToString();
      }
    }
    s = file_.Flush();
    return s.ok() || Refused(s);
  }

  // After a take-back that removed the post's bytes: "; " and why the torn bytes they had covered
  // are not back, or empty when they are (or there were none).
  std::string NotPutBack() const { return not_put_back_.empty() ? "" : "; " + not_put_back_; }

  // The cause the system gave for the last take-back's failing step; empty when it gave none.
  const std::string& take_back_failure() const { return take_back_failure_; }

  // Whether a failed Write could not take the file back.
  bool stuck() const { return stuck_; }

 private:
  // Whether the file, `size` bytes long now, still ends where this post's write ended
  // (anywhere up to there when the write itself failed part way), and a file this post created
  // still holds only what it wrote.
  bool OnlyOwnBytesAfter(int64_t size) const {
    if (written_at_ < 0) return file_.created() && size == 0;
    if (size > write_end_ || (whole_ && size != write_end_)) return false;
    if (!file_.created()) return true;
    std::string now(static_cast<size_t>(size), '\0');
    size_t got = 0;
    return file_.ReadAt(0, now.data(), now.size(), &got) && got == now.size() &&
           written_.compare(0, now.size(), now) == 0;
  }

  bool Refused(const platform::Status& status) {
    take_back_failure_ = status.ToString();
    return false;
  }

  // Takes the file back and throws `what`; the cause of a failed take-back goes beside it.
  [[noreturn]] void Fail(const std::string& what) {
    stuck_ = !TakeBack();
    if (stuck_ && !take_back_failure_.empty()) {
      throw PostingFailure(what + "; it cannot be taken back: " + take_back_failure_);
    }
    throw PostingFailure(what + NotPutBack());
  }

  std::string path_;
  platform::File file_;  // closed by its destructor: once flushed, a close can lose nothing
  int64_t length_ = 0;
  int64_t written_at_ = -1;  // where a take-back cuts to
  int64_t write_end_ = -1;   // where the post's write ends
  bool whole_ = false;       // whether the write itself went through
  std::string overwritten_;
  std::string written_;  // what was written into a file this post created
  bool stuck_ = false;
  std::string take_back_failure_;
  std::string not_put_back_;
};

void Note(const std::string& line) {
  LogError("Main", kProgramVersion, "modStartup", line, kErrorLogFile);
}

// Takes back the text of a message whose header is gone. When that fails the bytes stay at the end
// of <db>.BIN, where no header points; the log says so.
void TakeBackText(PendingAppend* text, const std::string& bin) {
  if (!text->TakeBack()) {
    const std::string& why = text->take_back_failure();
    Note("Cannot take the text back from " + bin + (why.empty() ? "" : ": " + why) +
         "; its bytes stay there as unreferenced text");
  }
}

}  // namespace

TextPlacement PlaceText(const MessagePaths& files, int32_t text_length) {
  TextPlacement placement;
  placement.bin_length = MeasuredLength(files.bin);
  int64_t start = placement.bin_length;  // 0-based
  const DatEnd dat = ReadDatEnd(files.dat);
  placement.dat_length = dat.length;
  placement.header_at = dat.header_at;
  if (dat.length > dat.header_at) {
    placement.dat_note =
        files.dat + " ends in a torn header record: " + std::to_string(dat.length - dat.header_at) +
        " bytes from byte " + std::to_string(dat.header_at + 1) +
        " (no message's header); the new header is written over them";
  }
  if (const auto& claim = dat.claim) {
    const std::string claimed = "text at offset " + std::to_string(claim->offset) + " of length " +
                                std::to_string(claim->length);
    if (claim->offset < 1 || claim->length < 0) {
      placement.note = "The last header of " + files.dat + " claims " + claimed +
                       ", which cannot be; the new text goes at the end of " + files.bin;
    } else if (const int64_t end = claim->offset - int64_t{1} + claim->length; end > start) {
      // The base was cut: text written at its end would lie inside what that header claims.
      placement.gap = end - start;
      const std::string shorter = files.bin + " is " + std::to_string(placement.gap) +
                                  " bytes shorter than the last header of " + files.dat +
                                  " claims (" + claimed + ")";
      // A gap longer than any text means a badly damaged base.
      if (placement.gap > static_cast<int64_t>(kMaxTextLength))
        throw PostingFailure(shorter + ": check the base");
      placement.note = shorter + "; " + std::to_string(placement.gap) +
                       " NUL bytes fill the gap before the new text";
      start = end;
    }
  }
  RequireWithinLimit(start + 1, files.bin);
  RequireWithinLimit(start + text_length, files.bin);
  RequireWithinLimit(dat.length / kHeaderSize * kHeaderSize + kHeaderSize, files.dat);
  RequireWithinLimit(MeasuredLength(files.spool) + kHeaderSize + text_length, files.spool);
  placement.position = static_cast<int32_t>(start + 1);
  return placement;
}

void AppendMessage(const MessagePaths& files, const TextPlacement& placement,
                   const spool::Plan& spool_plan, const MessageHeaderRecord& header,
                   const std::string& body, const spool::Timing& timing) {
  if (!placement.note.empty()) Note(placement.note);
  // The text first, on the disk before any header points at it.
  PendingAppend text;
  text.Open(files.bin);
  if (text.length() != placement.bin_length) {
    TakeBackText(&text, files.bin);
    throw PostingFailure(files.bin + " is not as long as when the text position was taken");
  }
  text.Write(placement.bin_length, std::string(static_cast<size_t>(placement.gap), '\0') + body);

  // A trailing partial record is overwritten: the header starts at the last whole boundary.
  PendingAppend dat;
  try {
    dat.Open(files.dat);
    // Over the torn tail measured, unless the file has changed since; then after its last whole
    // record.
    int64_t at = dat.length() / kHeaderSize * kHeaderSize;
    if (dat.length() == placement.dat_length) {
      at = placement.header_at;
      if (!placement.dat_note.empty()) Note(placement.dat_note);
    }
    dat.Write(at, Bytes(header));
  } catch (const PostingFailure& failure) {
    // A header that could not be taken back may point at the text: the text stays with it.
    if (dat.stuck()) {
      throw PostingFailure(std::string(failure.what()) + "; the message stays in " + files.dat,
                           OutcomeKind::kPostedWithError);
    }
    TakeBackText(&text, files.bin);
    throw;
  }

  PendingAppend queue;
  try {
    const spool::EntryWrite entry = spool::PlaceEntry(
        spool_plan,
        [&]() -> const platform::File& {
          queue.Open(files.spool);
          return queue.file();
        },
        timing);
    if (entry.at < 0) throw PostingFailure("Cannot measure " + files.spool);
    if (!entry.note.empty()) Note(entry.note);
    if (entry.remeasure) queue.Remeasure();
    if (entry.cut) queue.Cut(entry.at);
    queue.Write(entry.at, entry.restored + Bytes(header) + body,
                static_cast<int64_t>(entry.restored.size()));
  } catch (const PostingFailure& failure) {
    // Header before text: a header never points at text that is gone. A spool entry that stays
    // keeps its header too, so the network never carries a message the base lacks.
    if (queue.stuck()) {
      throw PostingFailure(std::string(failure.what()) + "; the message stays in " + files.dat,
                           OutcomeKind::kPostedWithError);
    }
    if (!dat.TakeBack()) {
      const std::string& why = dat.take_back_failure();
      throw PostingFailure(
          std::string(failure.what()) +
              (why.empty() ? "" : "; " + files.dat + " cannot be taken back: " + why) +
              "; the message stays in " + files.dat,
          OutcomeKind::kPostedWithError);
    }
    TakeBackText(&text, files.bin);
    if (const std::string more = dat.NotPutBack(); !more.empty()) {
      throw PostingFailure(failure.what() + more, failure.kind());
    }
    throw;
  }
}

}  // namespace tovak
