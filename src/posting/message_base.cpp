// Appending one message to <db>.BIN, <db>.DAT and the spool file, whole or not at all.
#include "posting/message_base.h"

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

// Reads the claim of the last whole record of `dat` (a torn record after it is not one); none
// for a missing file or one without a whole record. `*length` receives the file's length.
std::optional<Claim> LastClaim(const std::string& dat, int64_t* length) {
  *length = 0;
  platform::File file;
  if (!file.Open(dat, platform::OpenMode::kRead)) return std::nullopt;
  const auto size = file.SizeAtOpen();
  if (!size) throw PostingFailure("Cannot measure " + dat);
  *length = *size;
  if (*size < kHeaderSize) return std::nullopt;
  const int64_t record = (*size / kHeaderSize - 1) * kHeaderSize;
  uint8_t bytes[8];
  size_t got = 0;
  static_assert(message_header::kTextLength.offset == message_header::kTextOffset.offset + 4);
  if (!file.ReadAt(record + message_header::kTextOffset.offset, bytes, sizeof bytes, &got) ||
      got != sizeof bytes) {
    throw PostingFailure("Cannot read " + dat);
  }
  return Claim{DecodeInt32(bytes), DecodeInt32(bytes + 4)};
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
    if (!file_.Flush() || (file_.created() && !platform::SyncFolderOf(path_))) {
      Fail("Cannot flush " + path_);
    }
  }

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

}  // namespace

TextPlacement PlaceText(const MessagePaths& files, int32_t text_length) {
  TextPlacement placement;
  placement.bin_length = MeasuredLength(files.bin);
  int64_t start = placement.bin_length;  // 0-based
  int64_t dat_length = 0;
  if (const auto claim = LastClaim(files.dat, &dat_length)) {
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
  RequireWithinLimit(dat_length / kHeaderSize * kHeaderSize + kHeaderSize, files.dat);
  RequireWithinLimit(MeasuredLength(files.spool) + kHeaderSize + text_length, files.spool);
  placement.position = static_cast<int32_t>(start + 1);
  return placement;
}

void AppendMessage(const MessagePaths& files, const TextPlacement& placement,
                   const MessageHeaderRecord& header, const std::string& body) {
  if (!placement.note.empty()) {
    LogError("Main", kProgramVersion, "modStartup", placement.note, kErrorLogFile);
  }
  // The text first, on the disk before any header points at it.
  PendingAppend text;
  text.Open(files.bin);
  if (text.length() != placement.bin_length) {
    text.TakeBack();
    throw PostingFailure(files.bin + " is not as long as when the text position was taken");
  }
  text.Write(placement.bin_length, std::string(static_cast<size_t>(placement.gap), '\0') + body);

  // A trailing partial record is overwritten: the header starts at the last whole boundary.
  PendingAppend dat;
  try {
    dat.Open(files.dat);
    dat.Write(dat.length() / kHeaderSize * kHeaderSize, Bytes(header));
  } catch (const PostingFailure&) {
    text.TakeBack();
    throw;
  }

  PendingAppend spool;
  try {
    spool.Open(files.spool);
    spool.Write(spool.length(), Bytes(header) + body);
  } catch (const PostingFailure& failure) {
    // Header before text: a header never points at text that is gone. A spool entry that stays
    // keeps its header too, so the network never carries a message the base lacks.
    if (spool.stuck() || !dat.TakeBack()) {
      throw PostingFailure(std::string(failure.what()) + "; the message stays in " + files.dat);
    }
    text.TakeBack();
    throw;
  }
}

}  // namespace tovak
