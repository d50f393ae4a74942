// The listing's time stamps (seconds since 1970 as a UTC date, before 1970 too), and the text as a
// terminal may be given it.
#include "dump/text_listing.h"

#include <gtest/gtest.h>

namespace tovak::dump {
namespace {

TEST(TextListingTest, UtcText) {
  EXPECT_EQ(UtcText(0), "1970-01-01 00:00:00 UTC");
  EXPECT_EQ(UtcText(1372442709), "2013-06-28 18:05:09 UTC");
  EXPECT_EQ(UtcText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(UtcText(-1), "1969-12-31 23:59:59 UTC");
  EXPECT_EQ(UtcText(2147483647), "2038-01-19 03:14:07 UTC");
}

// No byte of a stored text reaches the terminal as a control: C0 controls, DEL, a lone CR and,
// where the output is UTF-8, the code page's undefined bytes show as \xNN. 0x9B (CSI on terminals
// that take 8-bit controls) becomes the letter it stands for, or \x9B on a POSIX terminal in a
// single-byte locale, which takes 0x80 to 0x9F as controls.
TEST(TextListingTest, ControlBytesShowAsHex) {
  const struct {
    std::string bytes;
    const char* utf8;
    const char* code_page;    // what the Windows console is given
    const char* single_byte;  // what a POSIX terminal in a single-byte locale is given
    bool lone_lf;             // a line ends in LF alone, which the listing marks
  } cases[] = {
      {"a\tb\r\nc\nd", "a\tb\nc\nd", "a\tb\nc\nd", "a\tb\nc\nd", true},  // a line end is a line end
      {"a\r\nb\r\n", "a\nb\n", "a\nb\n", "a\nb\n", false},
      {"a\r\r\n", "a\\x0D\n", "a\\x0D\n", "a\\x0D\n", false},
      {std::string("\x1B[2J\x00\x7F", 6), "\\x1B[2J\\x00\\x7F", "\\x1B[2J\\x00\\x7F",
       "\\x1B[2J\\x00\\x7F", false},
      {"lone\rcr\r", "lone\\x0Dcr\\x0D", "lone\\x0Dcr\\x0D", "lone\\x0Dcr\\x0D", false},
      {"\x9B"
       "31m",
       "\xE2\x80\xBA"
       "31m",
       "\x9B"
       "31m",
       "\\x9B31m", false},
      {"\x80\xE9\xFF", "\xE2\x82\xAC\xC3\xA9\xC3\xBF", "\x80\xE9\xFF", "\\x80\xE9\xFF", false},
      {"\x81\x8D\x8F\x90\x9D", "\\x81\\x8D\\x8F\\x90\\x9D", "\x81\x8D\x8F\x90\x9D",
       "\\x81\\x8D\\x8F\\x90\\x9D", false},
  };
  for (const auto& c : cases) {
    for (const int mode : {0, 1, 2}) {
      const bool utf8 = mode == 0;
      std::string shown;
      const Output collect = [&shown](std::string_view s) { shown += s; };
      PrintableText printable(collect, utf8, mode == 2);
      // In two pieces, so a CR at the end of the first waits for the next.
      const size_t half = c.bytes.size() / 2;
      printable.Add(std::string_view(c.bytes).substr(0, half));
      printable.Add(std::string_view(c.bytes).substr(half));
      printable.Finish();
      EXPECT_EQ(shown, mode == 0 ? c.utf8 : mode == 1 ? c.code_page : c.single_byte) << c.bytes;
      EXPECT_EQ(printable.lone_lf(), c.lone_lf) << c.bytes;
    }
  }
}

}  // namespace
}  // namespace tovak::dump
