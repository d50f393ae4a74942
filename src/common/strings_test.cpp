// Tests of trimming, splitting into 1-based arrays, trailing line ends, padding and replacing.
#include "common/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovak {
namespace {

using Parts = std::vector<std::string>;

// Only the space counts as trimmable: tabs stay, and a NUL inside the text is kept as a byte
// ("x\0").
TEST(TrimTest, RemovesSpacesOnlyAtTheEnds) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("     "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\t a \t"), "\t a \t");
  EXPECT_EQ(Trim(std::string(" x\0 ", 4)), std::string("x\0", 2));
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(TrimRight("   "), "");
}

// The expected vector includes the empty element 0, so each row states the whole array
// SplitToArray leaves.
struct SplitCase {
  const char* name;
  std::string delimiter;
  std::string text;
  int32_t limit;
  int32_t min_count;
  Parts expected;  // element 0 included
};

// The rows cover limit 2 as used for key=value lines, min_count padding, delimiters at the edges
// giving empty pieces, lone CR and LF not splitting, and a negative limit acting as no limit.
TEST(SplitToArrayTest, Table) {
  const SplitCase cases[] = {
      {"key and value", "=", "a=b=c", 2, 2, {"", "a", "b=c"}},
      {"key alone", "=", "key", 2, 2, {"", "key", ""}},
      {"empty text", "\r\n", "", 0, 0, {"", ""}},
      {"empty text, minimum 2", ":", "", 2, 2, {"", "", ""}},
      {"trailing line end", "\r\n", "x\r\ny\r\n", 0, 0, {"", "x", "y", ""}},
      {"no delimiter", "\r\n", "whole", 0, 0, {"", "whole"}},
      {"no delimiter, minimum 2", ":", "whole", 0, 2, {"", "whole", ""}},
      {"adjacent and edge delimiters", ",", ",a,,b,", 0, 0, {"", "", "a", "", "b", ""}},
      {"lone CR and LF stay", "\r\n", "a\rb\nc\r\n", 0, 0, {"", "a\rb\nc", ""}},
      {"limit 1 keeps everything", ":", "1:2:3", 1, 0, {"", "1:2:3"}},
      {"limit 2 keeps the rest", ":", "1:2:3", 2, 2, {"", "1", "2:3"}},
      {"minimum above the count", ":", "1:2", 0, 4, {"", "1", "2", "", ""}},
      {"negative limit is no limit", ":", "1:2:3", -1, 0, {"", "1", "2", "3"}},
      {"multi-character delimiter", "ab", "1ab2aab3", 0, 0, {"", "1", "2a", "3"}},
      {"empty delimiter", "", "a:b", 0, 0, {"", "a:b"}},
  };
  for (const SplitCase& c : cases) {
    // Each call starts from seven stale elements, so a result shorter than seven shows that the
    // old content was discarded.
    Parts parts = {"old", "content", "discarded", "here", "too", "and", "more"};
    EXPECT_TRUE(SplitToArray(c.delimiter, c.text, &parts, c.limit, c.min_count)) << c.name;
    EXPECT_EQ(parts, c.expected) << c.name;
  }
}

// A lone CR after a pair, a lone LF, a lone CR or a tab stops the strip; leading spaces and a CR
// LF inside the text stay.
TEST(StripTrailingLineEndsTest, Table) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"abc \r\n  \r\n", "abc"},
      {"abc\r\n\r\n\r\n", "abc"},
      {"abc\r\n\r", "abc\r\n\r"},
      {"abc\n", "abc\n"},
      {"abc\r", "abc\r"},
      {"abc\t\r\n", "abc\t"},
      {"  abc", "  abc"},
      {"\r\n  \r\n", ""},
      {"", ""},
      {"line 1\r\nline 2", "line 1\r\nline 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTrailingLineEnds(c.text), c.expected) << c.text;
}

// Padding uses only the first fill character ("xy" gives "xx7"); widths 0 and -1 both give an
// empty text.
TEST(PadTextTest, Table) {
  const struct {
    std::string text;
    int32_t width;
    std::string fill;
    std::string expected;
  } cases[] = {
      {"7", 2, "0", "07"},   {"123", 2, "0", "12"}, {"", 2, "0", "00"},  {"42", 2, "0", "42"},
      {"7", 3, "xy", "xx7"}, {"7", 3, "", "  7"},   {"abc", 0, "0", ""}, {"abc", -1, "0", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PadText(c.text, c.width, c.fill), c.expected) << c.text << " " << c.width;
  }
}

// The match is case-sensitive ("$DATE" stays); a replacement that contains the searched text is
// not searched again, so "x$timex" grows only once.
TEST(ReplaceTextTest, Table) {
  const struct {
    std::string text;
    std::string find;
    std::string replacement;
    std::string expected;
  } cases[] = {
      {"News $date and $date", "$date", "06/28/2013", "News 06/28/2013 and 06/28/2013"},
      {"At $DATE", "$date", "x", "At $DATE"},
      {"same $date", "$date", "$date", "same $date"},
      {"abc", "", "x", "abc"},
      {"aaaa", "aa", "a", "aa"},  // no rescan of replaced text
      {"aaa", "aa", "b", "ba"},   // left to right, no overlap
      {"$date$date", "$date", "", ""},
      {"x$timex", "$time", "$time$time", "x$time$timex"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tovak
