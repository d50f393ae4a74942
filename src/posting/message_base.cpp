// Appending one message to <db>.BIN, <db>.DAT and the spool file, whole or not at all.
#include "posting/message_base.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "bbsdata/coding.h"
#include "bbsdata/pending_append.h"
#include "common/error_log.h"
#include "common/program_version.h"
#include "platform/file_system.h"
#include "posting/posting_failure.h"
#include "spool/spool_survey.h"

namespace tovak {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

// The length of <db>.BIN, 0 for a new base. Measured on an open handle, so that a failed query is
// told from a missing file. The file is opened for reading and writing, never created: the text is
// appended later through the same handle, left open in `*file`. One that can only be read is
// measured and closed, and the append opens it again and says why it cannot.
int64_t MeasureBin(const std::string& path, platform::File* file) {
  platform::Status s = file->Open(path, platform::OpenMode::kReadWriteExisting);
  if (s.cause() == platform::Cause::kFileNotFound) return 0;
  platform::File read_only;
  platform::File& measuring = s.ok() ? *file : read_only;
  if (!s.ok()) s = read_only.Open(path, platform::OpenMode::kRead);
  int64_t size = 0;
  if (s.ok()) s = measuring.SizeAtOpen(&size);
  if (!s.ok()) throw PostingFailure(s.Of("measure", path).Message());
  if (size > kMaxPosition) throw PostingFailure("File too large: " + path);
  return size;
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
  std::optional<platform::FileStamp> stamp;
};

bool AllNul(const uint8_t* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

// Reads the claim of the last whole record of `dat` that is not only NUL bytes; a torn record
// after it is not one. No claim for a missing file or one without such a record. The file is opened
// for reading and writing, never created: the header is written later through the same handle,
// left open in `*file`. One that can only be read is read and closed, and the write opens it again
// and says why it cannot.
DatEnd ReadDatEnd(const std::string& dat, platform::File* file) {
  DatEnd end;
  const platform::Status s = file->Open(dat, platform::OpenMode::kReadWriteExisting);
  if (s.cause() == platform::Cause::kFileNotFound || s.cause() == platform::Cause::kPathNotFound) {
    return end;
  }
  platform::File read_only;
  platform::File& reading = s.ok() ? *file : read_only;
  if (!s.ok() && !read_only.Open(dat, platform::OpenMode::kRead)) return end;
  int64_t size = 0;
  if (const platform::Status measured = reading.SizeAtOpen(&size); !measured.ok()) {
    throw PostingFailure(measured.Of("measure", dat).Message());
  }
  end.length = size;
  end.stamp = reading.StampAtOpen();
  MessageHeaderRecord record;
  for (int64_t at = size / kHeaderSize * kHeaderSize; at > 0; at -= kHeaderSize) {
    size_t got = 0;
    if (const platform::Status read =
            reading.ReadAt(at - kHeaderSize, record.bytes.data(), record.bytes.size(), &got);
        !read.ok() || got != record.bytes.size()) {
      throw PostingFailure(read.Of("read", dat).Message());  // a short read names no cause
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

void Note(const std::string& line) {
  LogError("Main", kProgramVersion, "modStartup", line, kErrorLogFile);
}

// Takes back the text of a message whose header is gone. When that cannot be done the bytes stay at
// the end of <db>.BIN, where no header points; the log says so.
void TakeBackText(PendingAppend* text) {
  if (!text->TakeBack()) {
    Note("Cannot take the text back from " + text->path() + ": " + text->why_kept() +
         "; its bytes stay there as unreferenced text");
  }
}

}  // namespace

TextPlacement PlaceText(const MessagePaths& files) {
  TextPlacement placement;
  placement.bin_length = MeasureBin(files.bin, &placement.bin_file);
  int64_t start = placement.bin_length;  // 0-based
  const DatEnd dat = ReadDatEnd(files.dat, &placement.dat_file);
  placement.dat_length = dat.length;
  placement.dat_stamp = dat.stamp;
  placement.header_at = dat.header_at;
  // A torn last record whose header the spool holds whole is completed from there before the new
  // header, which then goes after it (spool::CompleteTornRecord).
  const int64_t torn = dat.length - dat.header_at;
  if (torn > 0 && torn < kHeaderSize && placement.dat_file.IsOpen() &&
      placement.bin_file.IsOpen()) {
    placement.dat_completion = spool::CompleteTornRecord(
        files.spool, spool::ReaderOf(placement.dat_file, &files.dat), dat.length, dat.header_at,
        spool::ReaderOf(placement.bin_file, &files.bin), placement.bin_length);
  }
  if (!placement.dat_completion.empty()) {
    placement.dat_note =
        files.dat + " ends in a torn header record: " + std::to_string(dat.length - dat.header_at) +
        " bytes from byte " + std::to_string(dat.header_at + 1) +
        "; the spool holds its header whole, so it was completed from there and "
        "the new header written after it";
  } else if (dat.length > dat.header_at) {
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
  placement.position = static_cast<int32_t>(start + 1);
  return placement;
}

void AppendMessage(const MessagePaths& files, TextPlacement placement,
                   const spool::Plan& spool_plan, const MessageHeaderRecord& header_values,
                   const std::string& body, const spool::Timing& timing) {
  if (!placement.note.empty()) Note(placement.note);
  // The text first, on the disk before any header points at it, where <db>.BIN ends at the write.
  PendingAppend text;
  if (placement.bin_file.IsOpen()) {
    text.Adopt(files.bin, std::move(placement.bin_file));
  } else if (!text.Open(files.bin).ok()) {
    throw PostingFailure(text.failure());
  }
  int64_t landed = 0;
  if (!text.Append(std::string(static_cast<size_t>(placement.gap), '\0') + body, &landed).ok()) {
    if (text.HoldsOwnBytes()) TakeBackText(&text);
    throw PostingFailure(text.failure());
  }
  // A <db>.BIN cut since it was measured would put the text inside what the last header claims.
  if (landed < placement.bin_length) {
    TakeBackText(&text);
    throw PostingFailure(files.bin + " was cut while the post wrote to it");
  }
  const int64_t text_at = landed + placement.gap;  // 0-based
  if (text_at + 1 > kMaxPosition) {
    TakeBackText(&text);
    throw PostingFailure("Overflow: " + files.bin + " would pass 2 GiB");
  }
  MessageHeaderRecord header = header_values;
  header.SetInt32(message_header::kTextOffset, static_cast<int32_t>(text_at + 1));

  PendingAppend dat;
  platform::Status wrote;
  if (placement.dat_file.IsOpen()) {
    dat.Adopt(files.dat, std::move(placement.dat_file));
  } else {
    wrote = dat.Open(files.dat);
  }
  bool whole_record = true;  // the header landed on a record boundary
  if (!wrote.ok()) {
    // Nothing written to <db>.DAT: only the text goes back.
  } else if (placement.header_at == placement.dat_length) {
    int64_t at = 0;
    wrote = dat.Append(Bytes(header), &at);
    whole_record = !wrote.ok() || at % kHeaderSize == 0;
  } else {
    // Over the torn or NUL records measured, and only while the file is still as measured.
    bool written = false;
    // A torn record completed from the spool stays: the new header goes after it.
    const std::string& completion = placement.dat_completion;
    wrote = placement.dat_stamp
                ? dat.WriteOver(completion.empty() ? placement.header_at : placement.dat_length,
                                completion + Bytes(header), std::ssize(completion), false,
                                *placement.dat_stamp, false, &written)
                : platform::Status();
    if (wrote.ok() && !written) {
      TakeBackText(&text);
      throw PostingFailure(files.dat + " changed while the post wrote to it");
    }
    if (wrote.ok()) Note(placement.dat_note);
  }
  if (!wrote.ok() || !whole_record) {
    // A failed write has taken back what it could already.
    const bool taken = whole_record ? !dat.HoldsOwnBytes() : dat.TakeBack();
    const std::string what =
        wrote.ok() ? files.dat + " does not end on a whole record" : dat.failure();
    // A header that could not be taken back may point at the text: the text stays with it.
    if (!taken) {
      throw PostingFailure(what + "; it cannot be taken back: " + dat.why_kept() +
                               "; the message stays in " + files.dat,
                           OutcomeKind::kPostedWithError);
    }
    TakeBackText(&text);
    throw PostingFailure(what + dat.NotPutBack());
  }

  PendingAppend queue;
  spool::EntryWrite entry;
  entry.status = queue.Open(files.spool);
  if (entry.status.ok())
    entry = spool::WriteEntry(spool_plan, &queue, Bytes(header) + body, timing);
  if (const std::string note = spool::Describe(entry.decision); !note.empty()) Note(note);
  if (entry.status.ok()) return;
  // Header before text: a header never points at text that is gone. A spool entry that stays
  // keeps its header too, so the network never carries a message the base lacks.
  if (queue.HoldsOwnBytes() && !queue.TakeBack()) {
    throw PostingFailure(queue.failure() + "; it cannot be taken back: " + queue.why_kept() +
                             "; the message stays in " + files.dat,
                         OutcomeKind::kPostedWithError);
  }
  if (!dat.TakeBack()) {
    throw PostingFailure(queue.failure() + "; " + files.dat + " cannot be taken back: " +
                             dat.why_kept() + "; the message stays in " + files.dat,
                         OutcomeKind::kPostedWithError);
  }
  TakeBackText(&text);
  throw PostingFailure(queue.failure() + dat.NotPutBack());
}

}  // namespace tovak
