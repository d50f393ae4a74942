// Appending one message to <db>.BIN, <db>.DAT and the spool file, whole or not at all.
#include "posting/message_base.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "bbsdata/coding.h"
#include "bbsdata/spool.h"
#include "common/error_log.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "platform/clock.h"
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

bool AllNul(const uint8_t* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

// Reads the claim of the last whole record of `dat` that is not only NUL bytes; a torn record
// after it is not one. No claim for a missing file or one without such a record.
DatEnd ReadDatEnd(const std::string& dat) {
  DatEnd end;
  platform::File file;
  if (!file.Open(dat, platform::OpenMode::kRead)) return end;
  const auto size = file.SizeAtOpen();
  if (!size) throw PostingFailure("Cannot measure " + dat);
  end.length = *size;
  MessageHeaderRecord record;
  for (int64_t at = *size / kHeaderSize * kHeaderSize; at > 0; at -= kHeaderSize) {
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
// appended can be taken back through the same handle.
class PendingAppend {
 public:
  // Opens `path`, created when missing, and measures it.
  void Open(const std::string& path) {
    path_ = path;
    if (!file_.Open(path, platform::OpenMode::kReadWrite))
      throw PostingFailure("Cannot open " + path);
    const auto size = file_.SizeAtOpen();
    if (!size) Fail("Cannot measure " + path);
    length_ = *size;
  }

  // The file's length before the append.
  int64_t length() const { return length_; }

  // Writes `bytes` at `at` (no further than the former end) and puts them on the disk, with the
  // folder entry of a file this post created. A failure takes the file back first.
  void Write(int64_t at, const std::string& bytes) {
    if (at + static_cast<int64_t>(bytes.size()) > kMaxPosition) {
      Fail("Overflow: " + path_ + " would pass 2 GiB");
    }
    // What the write covers of the old file (a partial record) is kept for the take-back.
    written_at_ = at;
    overwritten_.resize(static_cast<size_t>(length_ - at));
    size_t got = 0;
    if (!overwritten_.empty() &&
        (!file_.ReadAt(at, overwritten_.data(), overwritten_.size(), &got) ||
         got != overwritten_.size())) {
      overwritten_.clear();
      written_at_ = -1;
      Fail("Cannot read " + path_);
    }
    if (!file_.WriteAt(at, bytes.data(), bytes.size())) Fail("Cannot write " + path_);
    // A torn tail longer than what goes over it is cut, so the file ends with the new bytes.
    const int64_t end = at + static_cast<int64_t>(bytes.size());
    if (end < length_ && !file_.Truncate(end)) Fail("Cannot cut " + path_);
    if (!file_.Flush() || (file_.created() && !platform::SyncFolderOf(path_))) {
      Fail("Cannot flush " + path_);
    }
  }

  // Cuts the file to `end` (before anything is written) and puts the cut on the disk; a later
  // take-back returns there.
  void Cut(int64_t end) {
    if (!file_.Truncate(end) || !file_.Flush()) throw PostingFailure("Cannot cut " + path_);
    length_ = end;
  }

  // Measures the file again, for one that others append to.
  void Remeasure() {
    const auto size = file_.Size();
    if (!size) throw PostingFailure("Cannot measure " + path_);
    length_ = *size;
  }

  const platform::File& file() const { return file_; }

  // Puts the file back as it was and on the disk: removed when this post created it, otherwise cut
  // back with any partial record it overwrote restored. True on success.
  bool TakeBack() {
    if (file_.created()) {
      file_.Close();
      return platform::RemoveFile(path_) && platform::SyncFolderOf(path_);
    }
    if (written_at_ < 0) return true;  // nothing was written
    // Cut to the record boundary first, so a run stopped in between leaves whole records.
    bool ok = file_.Truncate(written_at_);
    if (ok && !overwritten_.empty()) {
      ok = file_.WriteAt(written_at_, overwritten_.data(), overwritten_.size());
    }
    return ok && file_.Flush();
  }

  // Whether a failed Write could not take the file back.
  bool stuck() const { return stuck_; }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    stuck_ = !TakeBack();
    throw PostingFailure(what);
  }

  std::string path_;
  platform::File file_;  // closed by its destructor: once flushed, a close can lose nothing
  int64_t length_ = 0;
  int64_t written_at_ = -1;
  std::string overwritten_;
  bool stuck_ = false;
};

void Note(const std::string& line) {
  LogError("Main", kProgramVersion, "modStartup", line, kErrorLogFile);
}

spool::Walk Walk(const platform::File& file, int64_t size) {
  return spool::WalkSpool(size, [&file](int64_t at, char* out, size_t n, size_t* got) {
    return file.ReadAt(at, out, n, got);
  });
}

// Whether the spool has stood unchanged for settle_ms, waiting up to max_wait_ms for that.
bool Settled(const platform::File& file, const SettleTimes& settle) {
  for (int waited = 0;;) {
    const auto unchanged = file.UnchangedForMs();
    if (!unchanged) return false;
    if (*unchanged >= settle.settle_ms) return true;
    if (waited >= settle.max_wait_ms) return false;
    const int step = static_cast<int>(std::min<int64_t>(
        {settle.settle_ms - *unchanged, settle.max_wait_ms - waited, int64_t{1000}}));
    platform::SleepMs(step);
    waited += step;
  }
}

// Where the spool entry goes: after the last whole entry, the torn tail after it cut, when that
// tail is surely torn and the file has settled; at the end otherwise. Logs what it finds.
int64_t SpoolEntryStart(PendingAppend* spool, const std::string& path, const SettleTimes& settle) {
  const int64_t length = spool->length();
  if (length == 0) return 0;
  const spool::Walk walk = Walk(spool->file(), length);
  if (walk.tail == spool::Tail::kNone) return length;
  const std::string tail = spool::DescribeTail(path, walk);
  if (walk.tail != spool::Tail::kTorn) {
    Note(tail +
         "; nothing was cut, the new entry goes at the end: check the spool with "
         "tovak-dump --check");
    return length;
  }
  // Read again once settled: only a tail that has stayed as it was is cut.
  const auto size = spool->file().Size();
  if (!Settled(spool->file(), settle) || !size || *size != length ||
      Walk(spool->file(), length).whole_end != walk.whole_end) {
    Note(tail +
         "; the spool is still changing, so nothing was cut and the new entry goes at the "
         "end: check the spool with tovak-dump --check");
    spool->Remeasure();
    return spool->length();
  }
  spool->Cut(walk.whole_end);
  Note(tail + "; they were cut" + (walk.header_whole ? ": post that message again" : ""));
  return walk.whole_end;
}

// Takes back the text of a message whose header is gone. When that fails the bytes stay at the end
// of <db>.BIN, where no header points; the log says so.
void TakeBackText(PendingAppend* text, const std::string& bin) {
  if (!text->TakeBack()) {
    Note("Cannot take the text back from " + bin + "; its bytes stay there as unreferenced text");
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
                   const MessageHeaderRecord& header, const std::string& body,
                   const SettleTimes& settle) {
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

  PendingAppend spool;
  try {
    spool.Open(files.spool);
    spool.Write(SpoolEntryStart(&spool, files.spool, settle), Bytes(header) + body);
  } catch (const PostingFailure& failure) {
    // Header before text: a header never points at text that is gone. A spool entry that stays
    // keeps its header too, so the network never carries a message the base lacks.
    if (spool.stuck() || !dat.TakeBack()) {
      throw PostingFailure(std::string(failure.what()) + "; the message stays in " + files.dat,
                           OutcomeKind::kPostedWithError);
    }
    TakeBackText(&text, files.bin);
    throw;
  }
}

}  // namespace tovak
