// The listing shows the board's bytes as they are (one char per byte, no conversion): CR LF and
// LF end lines, other control bytes show as \xNN so that an operator sees them.
#include "dump/text_listing.h"

#include <cstdio>

#include "dump/checks.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;

// Makes text printable piece by piece; a CR at the end of one piece waits for the next.
class PrintableText {
 public:
  explicit PrintableText(const Output& out) : out_(out) {}

  void Add(std::string_view text) {
    std::string printable;
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (pending_cr_) {
        pending_cr_ = false;
        if (c != '\n') printable += "\\x0D";
      }
      if (c == '\r') {
        pending_cr_ = true;
      } else if (c == '\n' || c == '\t' || c >= 32) {
        printable += ch;
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        printable += hex;
      }
    }
    out_(printable);
  }
  void Finish() {
    if (pending_cr_) out_("\\x0D");
    pending_cr_ = false;
  }

 private:
  const Output& out_;
  bool pending_cr_ = false;
};

std::string Quoted(const MessageHeaderRecord& h, const Field& f) {
  std::string value = h.Text(f);
  value.erase(value.find_last_not_of(' ') + 1);
  std::string shown;
  const Output collect = [&shown](std::string_view s) { shown += s; };
  PrintableText printable(collect);
  printable.Add(value);
  printable.Finish();
  return "\"" + shown + "\"";
}

std::string Line(const char* name, const std::string& value) {
  char label[20];
  std::snprintf(label, sizeof label, "  %-16s", name);
  return label + value + "\n";
}

std::string HeaderLines(const Message& m) {
  const MessageHeaderRecord& h = m.header;
  return "Message " + std::to_string(m.number) + "\n" +
         Line("UserNumber", std::to_string(h.Int32(mh::kUserNumber))) +
         Line("PosterName", Quoted(h, mh::kPosterName)) +
         Line("SystemId", Quoted(h, mh::kSystemId)) +
         Line("Timestamp", std::to_string(h.Int32(mh::kTimestamp)) + " (" +
                               UtcText(h.Int32(mh::kTimestamp)) + ")") +
         Line("SequenceNumber", std::to_string(h.Int32(mh::kSequenceNumber))) +
         Line("Subject", Quoted(h, mh::kSubject)) + Line("DateText", Quoted(h, mh::kDateText)) +
         Line("DatabaseName", Quoted(h, mh::kDatabaseName)) +
         Line("TextOffset", std::to_string(h.Int32(mh::kTextOffset))) +
         Line("TextLength", std::to_string(h.Int32(mh::kTextLength)));
}

}  // namespace

std::string UtcText(int32_t seconds) {
  // Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
  int64_t t = seconds;
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  const int64_t rem = t - days * 86400;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
                static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                static_cast<long long>(rem % 60));
  return buf;
}

int WriteTextListing(const std::string& path, const Output& out, std::string* error) {
  MessageReader listing;
  MessageReader checking;
  if (!listing.Open(path) || !checking.Open(path)) {
    *error = !listing.error().empty() ? listing.error() : checking.error();
    return kStatusUnreadable;
  }
  out(path + ": " + std::to_string(listing.file_size()) + " byte(s)");
  if (listing.kind() == FileKind::kBase) {
    out("; " + listing.text_path() + ": " + std::to_string(listing.text_file_size()) + " byte(s)" +
        (listing.text_file_exists() ? "" : " (missing)"));
  }
  out("\n\n");
  Message m;
  while (listing.Next(&m)) {
    out(HeaderLines(m));
    if (!m.text_inside) {
      out("  Text            (not in the file: see the problems below)\n\n");
      continue;
    }
    out("  Text:\n");
    PrintableText printable(out);
    if (!listing.ReadText(m, [&printable](std::string_view piece) { printable.Add(piece); })) {
      break;
    }
    printable.Finish();
    out("\n\n");
  }
  if (!listing.error().empty()) {
    *error = listing.error();
    return kStatusUnreadable;
  }
  CheckCounts counts;
  if (!CheckMessages(
          &checking, false, [&out](const Finding& f) { out(FindingLine(f) + "\n"); }, &counts)) {
    *error = checking.error();
    return kStatusUnreadable;
  }
  out(SummaryLine(path, counts) + "\n");
  return StatusOf(counts);
}

}  // namespace tovak::dump
