// The letter pairs of the Windows Western code page (1252), the character set of the board's
// files, as tables: A-Z, the accented capitals 0xC0-0xDE (but 0xD7, the multiplication sign) and
// the pairs 0x8A/0x9A, 0x8C/0x9C, 0x8E/0x9E and 0x9F/0xFF. UpperCase and LowerCase use them, and
// so do the name matches of the file layer, a byte at a time, without a folded copy of each name.
#ifndef TOVAK_PLATFORM_POSIX_CASE_TABLE_H_
#define TOVAK_PLATFORM_POSIX_CASE_TABLE_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace tovak::platform {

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

inline constexpr CaseTables kCase = MakeCaseTables();

inline char UpperCaseOf(char c) { return static_cast<char>(kCase.upper[static_cast<uint8_t>(c)]); }

// Whether `a` and `b` are equal once both are in upper case.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCaseOf(a[i]) != UpperCaseOf(b[i])) return false;
  }
  return true;
}

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_CASE_TABLE_H_
