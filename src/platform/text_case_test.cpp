// Letter case in the Windows Western code page: every letter pair converts both ways, and nothing
// else changes.
#include "platform/text_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovak::platform {
namespace {

struct Pair {
  unsigned char capital;
  unsigned char small;
};

std::vector<Pair> LetterPairs() {
  std::vector<Pair> pairs;
  auto add = [&pairs](int capital, int small) {
    pairs.push_back({static_cast<unsigned char>(capital), static_cast<unsigned char>(small)});
  };
  for (int c = 'A'; c <= 'Z'; ++c) add(c, c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) add(c, c + 32);  // 0xD7/0xF7: multiplication and division signs
  }
  add(0x8A, 0x9A);  // S/s with caron
  add(0x8C, 0x9C);  // OE/oe
  add(0x8E, 0x9E);  // Z/z with caron
  add(0x9F, 0xFF);  // Y/y with diaeresis
  return pairs;
}

std::string Byte(unsigned char c) { return std::string(1, static_cast<char>(c)); }

TEST(TextCaseTest, EveryLetterPairConvertsBothWays) {
  for (const Pair& p : LetterPairs()) {
    EXPECT_EQ(UpperCase(Byte(p.small)), Byte(p.capital)) << std::hex << int{p.small};
    EXPECT_EQ(UpperCase(Byte(p.capital)), Byte(p.capital)) << std::hex << int{p.capital};
    EXPECT_EQ(LowerCase(Byte(p.capital)), Byte(p.small)) << std::hex << int{p.capital};
    EXPECT_EQ(LowerCase(Byte(p.small)), Byte(p.small)) << std::hex << int{p.small};
  }
}

TEST(TextCaseTest, NonLettersAndUnpairedLettersStay) {
  // Digits, punctuation, controls, the multiplication and division signs, sharp s, and signs
  // of the upper half without a case partner in the code page.
  const char kOthers[] =
      "0129 !\"#@[\\]^_`{|}~\t\r\n\0\x01"
      "\xD7\xF7\xDF\x80\x85\x99\xA3\xA9\xB0\xBF";
  const std::string others(kOthers, sizeof kOthers - 1);
  EXPECT_EQ(UpperCase(others), others);
  EXPECT_EQ(LowerCase(others), others);
}

TEST(TextCaseTest, WholeTextsKeepLengthAndEmbeddedNul) {
  const char kMixed[] =
      "Gr\xFC\xDF"
      "e\0zo\xEB";
  const char kUpper[] =
      "GR\xDC\xDF"
      "E\0ZO\xCB";
  EXPECT_EQ(UpperCase(std::string(kMixed, sizeof kMixed - 1)),
            std::string(kUpper, sizeof kUpper - 1));
  EXPECT_EQ(LowerCase("SYSOP \xC9t\xC9"), "sysop \xE9t\xE9");
  EXPECT_EQ(UpperCase(""), "");
  EXPECT_EQ(LowerCase(""), "");
}

}  // namespace
}  // namespace tovak::platform
