// tovak-dump: prints the messages of a message base (<db>.DAT with <db>.BIN beside it) or of a
// spool file (SPOOL.NET, VALIDATE.0): each header's named fields and the text, for an operator
// checking what was posted.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bbsdata/message_header.h"

namespace {

namespace mh = tovak::message_header;
using tovak::MessageHeaderRecord;

// Binary mode keeps CR LF and NUL bytes as they are. Reaching the end of the file is not a
// failure; only a file that cannot be opened or a read error (badbit) returns false.
bool ReadAll(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Bytes an operator can read: CR LF and LF end lines, other control bytes show as \xNN.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A CR just before an LF is dropped, so CR LF prints as one line end. A lone CR shows as \x0D.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\t' || c >= 32) {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, the x, two hex digits and the closing NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string UtcText(int32_t seconds) {
  // Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
  int64_t t = seconds;
  // This is floor division, so a negative time lands on the day before. For example, -1 gives days
  // -1 and rem 86399, which prints 1969-12-31 23:59:59.
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  const int64_t rem = t - days * 86400;
  // Shifting by 719468 days counts from 0000-03-01, so each leap day falls at the end of its year.
  // An era is one 400-year cycle of 146097 days.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March (mp 0). Tracing 0 seconds: days 719468, era 4, doe 135080, yoe
  // 369, doy 306, mp 10, so d 1, m 1 and y 369+1600+1 = 1970.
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

void PrintMessage(int number, const MessageHeaderRecord& h, const std::string* text) {
  // Text fields without their space padding; NULs and other control bytes stay visible.
  auto quoted = [&](const tovak::Field& f) {
    std::string value = h.Text(f);
    // When the value is all spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, which
    // erases the whole value.
    value.erase(value.find_last_not_of(' ') + 1);
    return "\"" + Printable(value) + "\"";
  };
  std::printf("Message %d\n", number);
  std::printf("  UserNumber      %d\n", h.Int32(mh::kUserNumber));
  std::printf("  PosterName      %s\n", quoted(mh::kPosterName).c_str());
  std::printf("  SystemId        %s\n", quoted(mh::kSystemId).c_str());
  std::printf("  Timestamp       %d (%s)\n", h.Int32(mh::kTimestamp),
              UtcText(h.Int32(mh::kTimestamp)).c_str());
  std::printf("  SequenceNumber  %d\n", h.Int32(mh::kSequenceNumber));
  std::printf("  Subject         %s\n", quoted(mh::kSubject).c_str());
  std::printf("  DateText        %s\n", quoted(mh::kDateText).c_str());
  std::printf("  DatabaseName    %s\n", quoted(mh::kDatabaseName).c_str());
  std::printf("  TextOffset      %d\n", h.Int32(mh::kTextOffset));
  std::printf("  TextLength      %d\n", h.Int32(mh::kTextLength));
  if (text == nullptr) {
    std::printf("  Text            (not in the file: offset and length lie outside it)\n\n");
    return;
  }
  std::printf("  Text:\n%s\n\n", Printable(*text).c_str());
}

// The caller must make sure at + kSize fits in bytes, since nothing is checked here. Both callers
// do.
MessageHeaderRecord HeaderAt(const std::string& bytes, size_t at) {
  MessageHeaderRecord h;
  for (size_t i = 0; i < h.bytes.size(); ++i) h.bytes[i] = static_cast<uint8_t>(bytes[at + i]);
  return h;
}

int DumpBase(const std::string& dat_path) {
  std::string dat, bin;
  // The last four characters, which EndsWithDat guarantees are the extension, are replaced with
  // ".bin" or ".BIN" depending on the last letter. For example, main.dat gives main.bin, while
  // MAIN.Dat gives MAIN.BIN.
  const std::string bin_path =
      dat_path.substr(0, dat_path.size() - 4) + (dat_path.back() == 't' ? ".bin" : ".BIN");
  if (!ReadAll(dat_path, &dat)) {
    std::fprintf(stderr, "tovak-dump: cannot read %s\n", dat_path.c_str());
    return 1;
  }
  // A missing BIN file is not an error; every message then reports that its text lies outside the
  // file.
  if (!ReadAll(bin_path, &bin)) bin.clear();
  const size_t count = dat.size() / MessageHeaderRecord::kSize;
  std::printf("%s: %zu message(s); %s: %zu byte(s)\n\n", dat_path.c_str(), count, bin_path.c_str(),
              bin.size());
  for (size_t n = 0; n < count; ++n) {
    const MessageHeaderRecord h = HeaderAt(dat, n * MessageHeaderRecord::kSize);
    // The values are widened to 64 bits, so offset - 1 + length cannot overflow the 32-bit fields.
    const int64_t offset = h.Int32(mh::kTextOffset);
    const int64_t length = h.Int32(mh::kTextLength);
    // TextOffset counts from 1. Offset 1 with length 10 takes bytes 0 to 9 and needs a BIN file of
    // at least 10 bytes.
    if (offset >= 1 && length >= 0 && offset - 1 + length <= static_cast<int64_t>(bin.size())) {
      const std::string text =
          bin.substr(static_cast<size_t>(offset - 1), static_cast<size_t>(length));
      PrintMessage(static_cast<int>(n + 1), h, &text);
    } else {
      PrintMessage(static_cast<int>(n + 1), h, nullptr);
    }
  }
  if (dat.size() % MessageHeaderRecord::kSize != 0) {
    std::printf("(%zu trailing byte(s) of an incomplete header)\n",
                dat.size() % MessageHeaderRecord::kSize);
  }
  return 0;
}

// Each spool entry is a header followed directly by TextLength bytes of text. TextOffset is
// printed but not used to find the text.
int DumpSpool(const std::string& path) {
  std::string spool;
  if (!ReadAll(path, &spool)) {
    std::fprintf(stderr, "tovak-dump: cannot read %s\n", path.c_str());
    return 1;
  }
  std::printf("%s: %zu byte(s)\n\n", path.c_str(), spool.size());
  size_t at = 0;
  int number = 0;
  while (at + MessageHeaderRecord::kSize <= spool.size()) {
    const MessageHeaderRecord h = HeaderAt(spool, at);
    at += MessageHeaderRecord::kSize;
    const int64_t length = h.Int32(mh::kTextLength);
    // A bad length ends the walk, since the next header's position is then unknown.
    if (length < 0 || at + static_cast<size_t>(length) > spool.size()) {
      PrintMessage(++number, h, nullptr);
      std::printf("(the entry's text runs past the end of the file)\n");
      return 0;
    }
    const std::string text = spool.substr(at, static_cast<size_t>(length));
    at += static_cast<size_t>(length);
    PrintMessage(++number, h, &text);
  }
  // Fewer bytes remain than one header needs.
  if (at != spool.size())
    std::printf("(%zu trailing byte(s) of an incomplete entry)\n", spool.size() - at);
  return 0;
}

// Only these three spellings count. ".dAt", for example, is dumped as a spool file.
bool EndsWithDat(const std::string& path) {
  if (path.size() < 4) return false;
  const std::string ext = path.substr(path.size() - 4);
  return ext == ".DAT" || ext == ".dat" || ext == ".Dat";
}

}  // namespace

// The exit status is 2 for wrong usage, 1 for a file that cannot be read, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: tovak-dump <db>.DAT     messages of a message base (text from <db>.BIN)\n"
                 "       tovak-dump SPOOL.NET    entries of a spool file (also VALIDATE.0)\n");
    return 2;
  }
  const std::string path = argv[1];
  return EndsWithDat(path) ? DumpBase(path) : DumpSpool(path);
}
