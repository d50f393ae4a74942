// The code page table: the characters that differ from Latin-1, the undefined bytes, and that
// every byte gives text the JSON library accepts.
#include "dump/windows_1252.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tovak::dump {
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

TEST(Windows1252Test, EveryByteGivesTextTheJsonLibraryWritesWithoutComplaint) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Windows1252ToUtf8(all);
  // dump() throws on bytes that are not UTF-8; with the strict handler that is the check.
  const std::string dumped = nlohmann::json(utf8).dump(-1, ' ', false);
  EXPECT_EQ(nlohmann::json::parse(dumped).get<std::string>(), utf8);
}

TEST(Windows1252Test, AppendsPieceByPieceToTheSameResultAsWhole) {
  std::string out;
  AppendWindows1252AsUtf8("caf", &out);
  AppendWindows1252AsUtf8("\xE9 \x80", &out);
  EXPECT_EQ(out, Windows1252ToUtf8("caf\xE9 \x80"));
}

}  // namespace
}  // namespace tovak::dump
