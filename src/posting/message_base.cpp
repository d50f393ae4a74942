// Appending one message to <db>.BIN, <db>.DAT and the spool file, whole or not at all.
#include "posting/message_base.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "bbsdata/coding.h"
#include "bbsdata/pending_append.h"
#include "common/error_log.h"
#include "common/program_version.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "posting/posting_failure.h"
#include "spool/spool_format.h"
#include "spool/spool_survey.h"

namespace tovak {
namespace {

constexpr int64_t kMaxPosition = std::numeric_limits<int32_t>::max();
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;
constexpr int kPollMs = 100;
using HoldAnswer = platform::File::HoldAnswer;

// Opens `path` for reading and writing, created when missing, through `*file`; refuses the post
// with the reason when it cannot be.
void OpenForWriting(const std::string& path, PendingAppend* file) {
  if (!file->Open(path).ok()) throw PostingFailure(file->failure());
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
  platform::FileStamp stamp;
};

bool AllNul(const uint8_t* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

void ReadRecord(const platform::File& file, const std::string& path, int64_t at,
                MessageHeaderRecord* record) {
  size_t got = 0;
  if (const platform::Status read =
          file.ReadAt(at, record->bytes.data(), record->bytes.size(), &got);
      !read.ok() || got != record->bytes.size()) {
    throw PostingFailure(read.Of("read", path).Message());  // a short read names no cause
  }
}

// Reads the claim of the last whole record of `dat` (open in `file`, as `stamp` measured it) that
// is not only NUL bytes; a torn record after it is not one.
DatEnd ReadDatEnd(const platform::File& file, const std::string& dat,
                  const std::optional<platform::FileStamp>& stamp) {
  if (!stamp) {
    int64_t size = 0;
    throw PostingFailure(file.Size(&size).Of("measure", dat).Message());
  }
  DatEnd end;
  end.length = stamp->size;
  end.stamp = *stamp;
  MessageHeaderRecord record;
  for (int64_t at = end.length / kHeaderSize * kHeaderSize; at > 0; at -= kHeaderSize) {
    ReadRecord(file, dat, at - kHeaderSize, &record);
    if (!AllNul(record.bytes.data(), record.bytes.size())) {
      end.header_at = at;
      end.claim = Claim{record.Int32(message_header::kTextOffset),
                        record.Int32(message_header::kTextLength)};
      break;
    }
  }
  return end;
}

// A <db>.DAT that ends off a record boundary in a whole header (one that can start an entry and
// whose text lies inside <db>.BIN) has an old tear before it: what a tool that appends left. Its
// last bytes are no torn record, and writing over them would lose that header. A later message's
// text starts where the last whole record's claim ends or further on; the last 582 bytes of a
// base torn by a few bytes are that record shifted, whose "text" starts inside its claim (at its
// TextLength), so they do not pass.
void RefuseWholeHeaderAfterTear(const platform::File& file, const std::string& dat,
                                const DatEnd& end, int64_t bin_length) {
  if (end.length % kHeaderSize == 0 || end.length < kHeaderSize) return;
  MessageHeaderRecord last;
  ReadRecord(file, dat, end.length - kHeaderSize, &last);
  const int64_t start = int64_t{last.Int32(message_header::kTextOffset)} - 1;
  if (!spool::PlausibleHeader(last) ||
      start + last.Int32(message_header::kTextLength) > bin_length) {
    return;
  }
  if (const auto& claim = end.claim; claim && claim->offset >= 1 && claim->length >= 0 &&
                                     start < int64_t{claim->offset} - 1 + claim->length) {
    return;
  }
  throw PostingFailure(dat + " ends in a whole header from byte " +
                       std::to_string(end.length - kHeaderSize + 1) + " after " +
                       std::to_string(end.length % kHeaderSize) +
                       " bytes of a torn record; nothing was written: mend the base with "
                       "tovak-dump --repair");
}

[[noreturn]] void NoHoldOnTornRecord(const std::string& dat, bool busy) {
  const std::string what = dat +
                           " ends in a torn header record, which is written over only while " +
                           "no other program can write the file, and ";
  if (busy) {
    throw PostingFailure(what + "another program kept it open; nothing was written: try again, " +
                             "or mend the base with tovak-dump --repair",
                         OutcomeKind::kBusy);
  }
  throw PostingFailure(what + "no other program can be held off it here; nothing was written: " +
                       "mend the base with tovak-dump --repair");
}

// A torn record of <db>.DAT is written over only under a hold, taken here on the handle that will
// write it (`*dat`, at `path`) and kept until the header is on the disk. Whether a writer has the
// file open is asked first, as the spool's judgement asks it, with the post's own handle closed
// (it counts as one): a read-only look that only a handle open for writing disturbs. A writer there
// gets one wait of `settle_ms`; readers keep the hold off too, and are given the same wait.
void HoldTornDat(const std::string& path, int settle_ms, PendingAppend* dat) {
  const int64_t start = platform::MonotonicMs();
  for (;;) {
    dat->Close();
    platform::File look;
    const platform::WriterState writers = look.OpenDenyingWriters(path);
    look.Close();
    if (writers == platform::WriterState::kUnknown) NoHoldOnTornRecord(path, false);
    if (writers == platform::WriterState::kNone) {
      OpenForWriting(path, dat);
      const HoldAnswer answer = dat->TakeHold();
      if (answer == HoldAnswer::kHeld) return;
      if (answer == HoldAnswer::kUnavailable) NoHoldOnTornRecord(path, false);
    }
    if (platform::MonotonicMs() - start >= settle_ms) {
      dat->Close();
      NoHoldOnTornRecord(path, true);
    }
    platform::SleepMs(kPollMs);
  }
}

// The spool is held from here until its entry is on the disk, so that no writer opens it between
// the post's last look and its write, and no entry lands between another writer's two pieces (the
// board writes an entry as two writes on one open file). A hold refused while another handle has
// the file open is waited for once; at the end of the wait the entry goes without a hold only
// where no process has the file open for writing (a reader splits no entry), else the post is
// refused. Where no hold can be had at all, the entry is appended without one.
void OpenSpool(const std::string& path, int settle_ms, PendingAppend* spool) {
  OpenForWriting(path, spool);
  const int64_t start = platform::MonotonicMs();
  HoldAnswer answer = spool->TakeHold();
  while (answer == HoldAnswer::kOpenElsewhere && platform::MonotonicMs() - start < settle_ms) {
    platform::SleepMs(kPollMs);
    answer = spool->TakeHold();
  }
  if (answer != HoldAnswer::kOpenElsewhere) return;
  // The post's own handle counts as a writer: the look is made without it.
  spool->Close();
  platform::File look;
  const platform::WriterState writers = look.OpenDenyingWriters(path);
  look.Close();
  if (writers == platform::WriterState::kWriting) {
    throw PostingFailure(path + " is kept open by another program writing to it, and the entry " +
                             "would go between its pieces; nothing was written: try again",
                         OutcomeKind::kBusy);
  }
  OpenForWriting(path, spool);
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

// Puts what was read of <db>.DAT's end into `placement`.
void TakeDatEnd(const std::string& dat_path, const DatEnd& dat, TextPlacement* placement) {
  placement->dat_length = dat.length;
  placement->dat_stamp = dat.stamp;
  placement->header_at = dat.header_at;
  placement->dat_note.clear();
  if (dat.length > dat.header_at) {
    placement->dat_note =
        dat_path + " ends in a torn header record: " + std::to_string(dat.length - dat.header_at) +
        " bytes from byte " + std::to_string(dat.header_at + 1) +
        " (no message's header); the new header is written over them";
  }
}

// A torn last record whose header the spool holds whole, with the text <db>.BIN holds at its
// place, is completed from there before the new header, which then goes after it
// (spool::CompleteTornRecord). Read under the hold the torn record takes.
void CompleteFromSpool(const MessagePaths& files, TextPlacement* placement) {
  placement->dat_completion.clear();
  const int64_t torn = placement->dat_length - placement->header_at;
  if (torn <= 0 || torn >= kHeaderSize) return;
  // <db>.BIN is open for appending only: its texts are read through a handle of their own.
  platform::File bin;
  int64_t bin_length = 0;
  if (!bin.Open(files.bin, platform::OpenMode::kRead).ok() || !bin.Size(&bin_length).ok()) return;
  placement->dat_completion = spool::CompleteTornRecord(
      placement->spool.file(), spool::ReaderOf(placement->dat.file(), &files.dat),
      placement->dat_length, placement->header_at, spool::ReaderOf(bin, &files.bin), bin_length);
  if (placement->dat_completion.empty()) return;
  placement->dat_note = files.dat + " ends in a torn header record: " + std::to_string(torn) +
                        " bytes from byte " + std::to_string(placement->header_at + 1) +
                        "; the spool holds its header whole, so it was completed from there and "
                        "the new header written after it";
}

// <db>.DAT measured again just before a header goes in at its end: a writer that began a record
// since the look (the board writes one in pieces, the file held open) leaves the end torn, and an
// append would land off the record boundary, between that writer's pieces. The end is then read
// again under the hold a torn record needs, after the one wait (HoldTornDat, which refuses the
// post where none is had).
void LookAgainBeforeTheHeader(const MessagePaths& files, int settle_ms, TextPlacement* placement) {
  int64_t size = 0;
  if (!placement->dat.file().Size(&size).ok() || size % kHeaderSize == 0) return;
  HoldTornDat(files.dat, settle_ms, &placement->dat);
  const DatEnd dat = ReadDatEnd(placement->dat.file(), files.dat, placement->dat.file().Stamp());
  int64_t bin_length = 0;
  if (!placement->bin.file().Size(&bin_length).ok()) bin_length = placement->bin_length;
  RefuseWholeHeaderAfterTear(placement->dat.file(), files.dat, dat, bin_length);
  if (dat.length == dat.header_at) placement->dat.ReleaseHold();  // finished meanwhile
  TakeDatEnd(files.dat, dat, placement);
  CompleteFromSpool(files, placement);
}

}  // namespace

TextPlacement::~TextPlacement() {
  if (settled) return;
  spool.RemoveIfCreatedEmpty();
  dat.RemoveIfCreatedEmpty();
  bin.RemoveIfCreatedEmpty();
}

TextPlacement PlaceText(const MessagePaths& files, const spool::Timing& timing) {
  TextPlacement placement;
  // The spool first: a wait for its writer comes while nothing of the base is held.
  OpenSpool(files.spool, timing.settle_ms, &placement.spool);
  OpenForWriting(files.bin, &placement.bin);
  if (const platform::Status measured = placement.bin.file().SizeAtOpen(&placement.bin_length);
      !measured.ok()) {
    throw PostingFailure(measured.Of("measure", files.bin).Message());
  }
  if (placement.bin_length > kMaxPosition) throw PostingFailure("File too large: " + files.bin);
  int64_t start = placement.bin_length;  // 0-based
  OpenForWriting(files.dat, &placement.dat);
  DatEnd dat = ReadDatEnd(placement.dat.file(), files.dat, placement.dat.file().StampAtOpen());
  if (dat.length > dat.header_at) {
    RefuseWholeHeaderAfterTear(placement.dat.file(), files.dat, dat, placement.bin_length);
    HoldTornDat(files.dat, timing.settle_ms, &placement.dat);
    // The last look, under the hold: what is written over is what is read now.
    dat = ReadDatEnd(placement.dat.file(), files.dat, placement.dat.file().Stamp());
    RefuseWholeHeaderAfterTear(placement.dat.file(), files.dat, dat, placement.bin_length);
    if (dat.length == dat.header_at) placement.dat.ReleaseHold();  // finished meanwhile
  }
  TakeDatEnd(files.dat, dat, &placement);
  CompleteFromSpool(files, &placement);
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
  PendingAppend& text = placement.bin;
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

  PendingAppend& dat = placement.dat;
  if (placement.header_at == placement.dat_length) {
    try {
      LookAgainBeforeTheHeader(files, timing.settle_ms, &placement);
    } catch (const PostingFailure&) {
      TakeBackText(&text);
      throw;
    }
  }
  platform::Status wrote;
  bool whole_record = true;  // the header landed on a record boundary
  if (placement.header_at == placement.dat_length) {
    int64_t at = 0;
    wrote = dat.Append(Bytes(header), &at);
    whole_record = !wrote.ok() || at % kHeaderSize == 0;
  } else {
    // Over the torn or NUL records measured, under the hold PlaceText took, and only while the
    // file is still as measured.
    bool written = false;
    // A torn record completed from the spool stays: the new header goes after it.
    const std::string& completion = placement.dat_completion;
    wrote = dat.WriteOver(completion.empty() ? placement.header_at : placement.dat_length,
                          completion + Bytes(header), std::ssize(completion), false,
                          *placement.dat_stamp, true, &written);
    if (wrote.ok() && !written) {
      // Never appended instead: off its record boundary the board would not find it.
      TakeBackText(&text);
      if (dat.hold_broken()) {
        throw PostingFailure(
            files.dat + " was opened by another program while the post held it, " +
                "before its torn record was written over; nothing was posted: " + "try again",
            OutcomeKind::kBusy);
      }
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
  // The header is whole on the disk: <db>.DAT's hold is done with.
  dat.ReleaseHold();

  PendingAppend& queue = placement.spool;
  const spool::EntryWrite entry =
      spool::WriteEntry(spool_plan, &queue, Bytes(header) + body, timing);
  if (const std::string note = spool::Describe(entry.decision); !note.empty()) Note(note);
  if (entry.status.ok()) {
    queue.ReleaseHold();
    placement.settled = true;
    return;
  }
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
