// tovak-dump's plain listing: each message's named header fields and its text, for an operator
// reading what was posted, followed by the findings of the check.
#ifndef TOVAK_DUMP_TEXT_LISTING_H_
#define TOVAK_DUMP_TEXT_LISTING_H_

#include <string>
#include <string_view>

#include "dump/output.h"

namespace tovak::dump {

// Makes the board's text safe to show, piece by piece: CR LF and LF end lines, TAB stays, every
// other control byte and DEL show as \xNN, so no text can send the terminal a control sequence.
// With `utf8` the other bytes are turned from Windows-1252 into UTF-8 (the five the code page
// leaves undefined show as \xNN); without, they pass as they are, but for 0x80 to 0x9F where
// `c1_controls` says the terminal takes them as controls (a POSIX terminal in a single-byte
// locale; the Windows console shows them as the code page's letters). A CR at the end of one
// piece waits for the next.
class PrintableText {
 public:
  PrintableText(const Output& out, bool utf8, bool c1_controls = false)
      : out_(out), utf8_(utf8), c1_controls_(c1_controls) {}
  void Add(std::string_view text);
  void Finish();
  // Whether a line of the text so far ended in LF alone, which the board shows run together.
  bool lone_lf() const { return lone_lf_; }

 private:
  const Output& out_;
  bool utf8_;
  bool c1_controls_;
  bool pending_cr_ = false;
  bool lone_lf_ = false;
};

// Lists the messages of `path` to `out`, then the check's findings and its summary line. Answers
// the exit status as WriteJsonDocument does.
int WriteTextListing(const std::string& path, const Output& out, std::string* error);

// "YYYY-MM-DD hh:mm:ss UTC" for seconds since 1970.
std::string UtcText(int32_t seconds);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_TEXT_LISTING_H_
