// Adding one message to the board: the text to <db>.BIN, the header to <db>.DAT, and header and
// text together to the spool file. A post is whole or absent, whatever stops it:
// - data before the pointer to it: the text is on the disk before its header goes into <db>.DAT,
//   and <db>.DAT and the spool are on the disk before the run says the message is posted;
// - a new text never starts inside text that the last header claims, even when <db>.BIN was cut;
// - a failed append takes back what the post appended, header before text, so a failure means
//   that no message was posted.
// Nothing already stored in the base is changed, except that a trailing partial header record in
// <db>.DAT is overwritten by the new one; what may happen to the spool's tail is the spool unit's
// (src/spool).
#ifndef TOVAK_POSTING_MESSAGE_BASE_H_
#define TOVAK_POSTING_MESSAGE_BASE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "bbsdata/message_base_files.h"
#include "bbsdata/message_header.h"
#include "platform/file_system.h"
#include "spool/spool_writer.h"

namespace tovak {

// Where the next text goes in <db>.BIN, as measured before anything is written. The text itself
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
  // <db>.BIN and <db>.DAT as they were measured, open for reading and writing: AppendMessage
  // appends the text and writes the header through them. Not open where the file is missing or
  // may only be read.
  platform::File bin_file;
  platform::File dat_file;
};

// The end of <db>.BIN, or the end of the text that the last whole header of <db>.DAT claims when
// that lies further (the base was cut). A torn record at the end of <db>.DAT, and whole records
// made only of NUL bytes before it (a power cut can keep an append's length but not its bytes),
// are no headers: the new header goes at the first of them, and the claim is the record's before. A
// claim with an offset below 1 or a negative length is ignored, with a note. Refuses, with a
// PostingFailure and before anything is written, a gap of more than kMaxTextLength bytes.
TextPlacement PlaceText(const MessagePaths& files);

// Appends the message: text (after the gap), flushed; header, flushed; spool entry, flushed. The
// text and the header go through the placement's open <db>.BIN and <db>.DAT where it has them. Each
// is one write where its file ends at that moment, so it covers no byte another writer added,
// except a header that goes over torn records of <db>.DAT (only while the file is as measured,
// under a hold where one can be had) and a spool entry that cuts or restores a torn tail
// (spool::WriteEntry). The text must land at or past the measured end of <db>.BIN and the header
// on a whole record. Logs the placement's notes. A failure throws PostingFailure after taking
// back what was appended, spool entry first, then the header, then the text, each only under a
// hold and while the post's bytes are its file's last ones; a header that stays is named in the
// failure (posted with an error), its text then left in place.
void AppendMessage(const MessagePaths& files, TextPlacement placement,
                   const spool::Plan& spool_plan, const MessageHeaderRecord& header,
                   const std::string& body, const spool::Timing& timing = {});

}  // namespace tovak

#endif  // TOVAK_POSTING_MESSAGE_BASE_H_
