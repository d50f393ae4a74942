// The listing shows the board's text as an operator's terminal can show it: CR LF and LF end
// lines, control bytes show as \xNN so that an operator sees them and the terminal never acts on
// them, and on a UTF-8 terminal the code page's letters come out as letters.
#include "dump/text_listing.h"

#include <cstdio>

#include "console/console.h"
#include "dump/backup_name.h"
#include "dump/checks.h"
#include "dump/line_groups.h"
#include "platform/console_io.h"
#include "platform/windows_1252.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;

// A POSIX terminal in a single-byte locale takes 0x80 to 0x9F as controls (0x9B starts a
// sequence); the Windows console, which keeps the board's manners, shows them as letters.
bool TerminalTakesC1Controls() { return !platform::KeepsBoardConsole(); }

std::string Quoted(const MessageHeaderRecord& h, const Field& f) {
  std::string value = h.Text(f);
  value.erase(value.find_last_not_of(' ') + 1);
  std::string shown;
  const Output collect = [&shown](std::string_view s) { shown += s; };
  PrintableText printable(collect, platform::OutputTakesUtf8(), TerminalTakesC1Controls());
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

void AppendHex(unsigned char c, std::string* out) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", c);
  *out += hex;
}

}  // namespace

void PrintableText::Add(std::string_view text) {
  std::string printable;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (pending_cr_) {
      pending_cr_ = false;
      if (c != '\n') printable += "\\x0D";
    } else if (c == '\n') {
      lone_lf_ = true;
    }
    if (c == '\r') {
      pending_cr_ = true;
    } else if (c == '\n' || c == '\t' || (c >= 32 && c < 127)) {
      printable += ch;
    } else if (c < 128) {
      AppendHex(c, &printable);  // C0 controls and DEL
    } else if (!utf8_) {
      if (c1_controls_ && c < 0xA0) {
        AppendHex(c, &printable);
      } else {
        printable += ch;
      }
    } else {
      // Through the code page's table; what comes out as a C1 control (U+0080 to U+009F, the
      // bytes the code page leaves undefined) is shown as the byte instead.
      const std::string utf8 = platform::Windows1252ToUtf8(std::string_view(&ch, 1));
      if (utf8.size() == 2 && utf8[0] == '\xC2' && static_cast<unsigned char>(utf8[1]) < 0xA0) {
        AppendHex(c, &printable);
      } else {
        printable += utf8;
      }
    }
  }
  out_(printable);
}

void PrintableText::Finish() {
  if (pending_cr_) out_("\\x0D");
  pending_cr_ = false;
}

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
  if (!listing.Open(path).ok() || !checking.Open(path).ok()) {
    *error = listing.failed() ? listing.FailureLine() : checking.FailureLine();
    return kStatusUnreadable;
  }
  out(path + ": " + std::to_string(listing.file_size()) + " byte(s)");
  if (listing.kind() == FileKind::kBase) {
    out("; " + listing.text_path() + ": " + std::to_string(listing.text_file_size()) + " byte(s)" +
        (listing.text_file_exists() ? "" : " (missing)"));
  }
  out("\n");
  if (listing.kind() == FileKind::kBase) {
    if (const std::string line = BackupReadLine(path, listing.text_path()); !line.empty()) {
      out(line + "\n");
    }
  }
  out("\n");
  Message m;
  while (listing.Next(&m)) {
    out(HeaderLines(m));
    if (!m.text_inside) {
      out("  Text            (not in the file: see the problems below)\n\n");
      continue;
    }
    out("  Text:\n");
    PrintableText printable(out, platform::OutputTakesUtf8(), TerminalTakesC1Controls());
    if (!listing.ReadText(m, [&printable](std::string_view piece) { printable.Add(piece); })) {
      break;
    }
    printable.Finish();
    out("\n");
    if (printable.lone_lf()) {
      out("  (lines of this text end in LF only: the board shows them run together)\n");
    }
    out("\n");
  }
  if (listing.failed()) {
    *error = listing.FailureLine();
    return kStatusUnreadable;
  }
  CheckCounts counts;
  LineGroups groups([&out](const std::string& line) { out(InOutputCode(line) + "\n"); });
  if (!CheckMessages(
          &checking, false, [&groups](const Finding& f) { groups.Add(FindingLine(f)); }, &counts)) {
    groups.Finish();
    *error = checking.FailureLine();
    return kStatusUnreadable;
  }
  groups.Finish();
  out(SummaryLine(path, counts) + "\n");
  return StatusOf(counts);
}

}  // namespace tovak::dump
