// The code page table both ways: the characters that differ from Latin-1, the undefined bytes,
// and what UTF-8 typed on a command line becomes in the board's text.
#include "platform/windows_1252.h"

#include <gtest/gtest.h>

#include <string>

namespace tovak::platform {
namespace {

TEST(Windows1252Test, MapsEachByteToItsCharacter) {
  const struct {
    std::string in;
    std::string utf8;
  } cases[] = {
      {"Hello\r\n", "Hello\r\n"},
      {std::string(1, '\0'), std::string(1, '\0')},
      {"\x80", "\xE2\x82\xAC"},                  // euro sign
      {"\x85", "\xE2\x80\xA6"},                  // ellipsis
      {"\x93\x94", "\xE2\x80\x9C\xE2\x80\x9D"},  // curly quotes
      {"\x9F", "\xC5\xB8"},                      // Y with diaeresis
      {"\xA0", "\xC2\xA0"},                      // no-break space, as in Latin-1
      {"\xE9", "\xC3\xA9"},                      // e acute
      {"\xFF", "\xC3\xBF"},
      // Undefined in the code page: the control character of the same number.
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.in), c.utf8) << c.in;
}

TEST(Windows1252Test, AppendsPieceByPieceToTheSameResultAsWhole) {
  std::string out;
  AppendWindows1252AsUtf8("caf", &out);
  AppendWindows1252AsUtf8("\xE9 \x80", &out);
  EXPECT_EQ(out, Windows1252ToUtf8("caf\xE9 \x80"));
}

TEST(Windows1252Test, EveryByteComesBackFromItsUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // The ASCII half alone is returned as it is; with the high half it is turned back byte for byte.
  EXPECT_EQ(Windows1252FromUtf8(Windows1252ToUtf8(all)), all);
}

TEST(Windows1252Test, TurnsValidUtf8AndKeepsEverythingElseAsGiven) {
  const struct {
    std::string in;
    std::string out;
    const char* why;
    bool exact;  // every character has its byte: the exact conversion takes it too
  } cases[] = {
      {"\xC3\x89lodie", "\xC9lodie", "UTF-8 accent", true},
      {"Caf\xC3\xA9 \xE2\x82\xAC\xE2\x80\x9C", "Caf\xE9 \x80\x93",
       "Latin-1 and 0x80-0x9F characters", true},
      {"\xC9lodie", "\xC9lodie", "already the code page: not UTF-8, kept", false},
      {"Caf\xE9 \xC3\xA9", "Caf\xE9 \xC3\xA9", "a mix is not valid UTF-8: kept", false},
      {"plain ASCII", "plain ASCII", "nothing to turn", true},
      {"\xE4\xB8\xAD\xE6\x96\x87 x", "?? x", "characters the code page lacks, one ? each", false},
      {"\xF0\x9F\x98\x80", "?", "outside the BMP", false},
      {"\xC2\x81\xC2\x80", "\x81?", "undefined byte back to itself; U+0080 has no byte", false},
      {"\xC0\xAF", "\xC0\xAF", "overlong form: not UTF-8", false},
      {"\xED\xA0\x80", "\xED\xA0\x80", "surrogate: not UTF-8", false},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "above U+10FFFF: not UTF-8", false},
      {"ab\xC3", "ab\xC3", "cut short: not UTF-8", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Windows1252FromUtf8(c.in), c.out) << c.why;
    std::string exact = "unchanged";
    EXPECT_EQ(Windows1252FromUtf8Exactly(c.in, &exact), c.exact) << c.why;
    if (c.exact) {
      EXPECT_EQ(exact, c.out) << c.why;
    }
  }
  std::string question;
  EXPECT_TRUE(Windows1252FromUtf8Exactly("?", &question));  // a real "?" is no lacking character
  EXPECT_EQ(question, "?");
}

}  // namespace
TEST(Windows1252Test, FindsUtf8BeyondAsciiWhereverItsFirstHighByteFalls) {
  // The scan passes over ASCII eight bytes at a time: the high byte lands at every place in a
  // word and in the bytes after the last whole word.
  const std::string tail(9, 'b');
  for (size_t at = 0; at <= 17; ++at) {
    const std::string ascii(at, 'a');
    EXPECT_TRUE(IsUtf8BeyondAscii(ascii + "\xC3\xA9" + tail)) << at;
    EXPECT_TRUE(IsUtf8BeyondAscii(ascii + "\xE2\x82\xAC")) << at;
    EXPECT_FALSE(IsUtf8BeyondAscii(ascii + tail)) << at;
    EXPECT_FALSE(IsUtf8BeyondAscii(ascii + "\xE9" + tail)) << at << ": a code page byte";
    EXPECT_FALSE(IsUtf8BeyondAscii(ascii + "\xC3\xA9" + tail + "\xE9" + tail))
        << at << ": UTF-8 first, a code page byte later";
  }
}

}  // namespace tovak::platform
