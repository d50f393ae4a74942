// Adding one message to the board: the text to <db>.BIN, the header to <db>.DAT, and header and
// text together to the spool file. A post is whole or absent, whatever stops it:
// - data before the pointer to it: the text is on the disk before its header goes into <db>.DAT,
//   and <db>.DAT and the spool are on the disk before the run says the message is posted;
// - a new text never starts inside text that the last header claims, even when <db>.BIN was cut;
// - a failed append takes back what the post appended, header before text, so a failure means
//   that no message was posted.
// Every file the message goes to is opened for writing before the first byte, so a file the run
// may not write refuses the post with nothing written. Nothing already stored in the base is
// changed, except that a trailing partial header record in <db>.DAT is overwritten by the new one,
// under a hold; what may happen to the spool's tail is the spool unit's (src/spool).
#ifndef TOVAK_POSTING_MESSAGE_BASE_H_
#define TOVAK_POSTING_MESSAGE_BASE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "bbsdata/message_base_files.h"
#include "bbsdata/message_header.h"
#include "bbsdata/pending_append.h"
#include "platform/file_system.h"
#include "spool/spool_judge.h"
#include "spool/spool_writer.h"

namespace tovak {

// Where the next text goes in <db>.BIN, as measured before anything is written, and the files the
// message goes to, each open for writing through the handle that will write it. The text itself
// goes where <db>.BIN ends at the write, after the gap; its header's TextOffset is where it landed.
struct TextPlacement {
  int32_t position = 1;    // 1-based: where the text lands unless <db>.BIN grows meanwhile
  int64_t bin_length = 0;  // <db>.BIN as measured: the text may land no earlier
  int64_t gap = 0;         // NUL bytes written before the text, up to what the last header claims
  std::string note;        // a line for the error log about the last header, or empty
  int64_t dat_length = 0;  // <db>.DAT as measured
  std::optional<platform::FileStamp> dat_stamp;  // the same, whole
  int64_t header_at = 0;  // where the new header goes: after the last record that is not torn
  std::string dat_note;   // a line for the error log about a torn tail the header goes over
  std::string dat_completion;  // the rest of a torn last record the spool holds whole (below)
  // <db>.BIN, <db>.DAT and the spool, open for reading and writing (created when missing).
  // <db>.DAT is held where the header goes over a torn tail, and the spool wherever a hold can
  // be had, from here until the message is whole.
  PendingAppend bin;
  PendingAppend dat;
  PendingAppend spool;
  bool settled = false;  // AppendMessage wrote the message: the files stay as they are

  TextPlacement() = default;
  TextPlacement(TextPlacement&&) = default;
  TextPlacement& operator=(TextPlacement&&) = default;
  // A post that did not get as far as its message leaves no file it created empty behind.
  ~TextPlacement();
};

// Opens the files the message goes to for writing, after the spool's judgement and before anything
// is written, and measures the base. Refuses the post with a PostingFailure, nothing written (a
// file this call created removed again):
// - a file that cannot be opened for reading and writing, with its reason;
// - a <db>.DAT whose last 582 bytes are a whole header after a torn record (its text claim lies
//   inside <db>.BIN): the tear is old and a tool appended after it, so nothing is written over;
// - a torn record at the end of <db>.DAT on which no hold can be had: asked first whether a writer
//   has the file open (a read-only look that only writers disturb), given one wait of
//   `timing.settle_ms` where one has, then held; kBusy while another program keeps it open,
//   kFailed where no hold can be had at all (another owner's file, a file system without holds);
// - a spool held open by a writer through the same wait, where a hold can be had but is refused
//   (kBusy); a reader only lets the entry be appended without a hold, and where no hold can be had
//   at all it is appended as ever.
// The new text goes at the end of <db>.BIN, or at the end of the text that the last whole header of
// <db>.DAT claims when that lies further (the base was cut). A torn record at the end of <db>.DAT,
// and whole records made only of NUL bytes before it (a power cut can keep an append's length but
// not its bytes), are no headers: the new header goes at the first of them, and the claim is the
// record's before. A claim with an offset below 1 or a negative length is ignored, with a note.
// Refuses a gap of more than kMaxTextLength bytes.
TextPlacement PlaceText(const MessagePaths& files, const spool::Timing& timing = {});

// Appends the message: text (after the gap), flushed; header, flushed; spool entry, flushed,
// through the placement's open files. Each is one write where its file ends at that moment, so it
// covers no byte another writer added, except a header that goes over torn records of <db>.DAT
// (under the hold PlaceText took, while the file is as measured) and a spool entry that cuts or
// restores a torn tail (spool::WriteEntry). The text must land at or past the measured end of
// <db>.BIN and the header on a whole record. Every write over and take-back under a hold first
// asks that the hold still stands: a header whose hold was broken is not written (the text is
// taken back; kBusy). Logs the placement's notes. A failure throws PostingFailure after taking
// back what was appended, spool entry first, then the header, then the text, each only under a
// hold and while the post's bytes are its file's last ones; a header that stays is named in the
// failure (posted with an error), its text then left in place.
void AppendMessage(const MessagePaths& files, TextPlacement placement,
                   const spool::Plan& spool_plan, const MessageHeaderRecord& header,
                   const std::string& body, const spool::Timing& timing = {});

}  // namespace tovak

#endif  // TOVAK_POSTING_MESSAGE_BASE_H_
