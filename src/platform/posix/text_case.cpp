// Letter case in the Windows Western code page (1252), the character set of the board's files:
// A-Z, the accented capitals 0xC0-0xDE (but 0xD7, the multiplication sign) and the pairs
// 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E and 0x9F/0xFF pair with their small letters.
#include "platform/text_case.h"

#include <array>
#include <cstdint>

namespace tovak::platform {
namespace {

struct CaseTables {
  std::array<uint8_t, 256> upper;
  std::array<uint8_t, 256> lower;
};

constexpr CaseTables MakeCaseTables() {
  CaseTables t{};
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = static_cast<uint8_t>(c);
    t.lower[c] = static_cast<uint8_t>(c);
  }
  auto pair = [&t](int capital, int small) {
    t.upper[small] = static_cast<uint8_t>(capital);
    t.lower[capital] = static_cast<uint8_t>(small);
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) pair(c, c + 32);
  }
  pair(0x8A, 0x9A);  // S with caron
  pair(0x8C, 0x9C);  // OE ligature
  pair(0x8E, 0x9E);  // Z with caron
  pair(0x9F, 0xFF);  // Y with diaeresis
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

}  // namespace

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(kCase.upper[static_cast<uint8_t>(c)]);
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(kCase.lower[static_cast<uint8_t>(c)]);
  return text;
}

}  // namespace tovak::platform
