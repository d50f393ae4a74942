// Windows-1252 to UTF-8 through a table of all 256 bytes: no iconv and no locale, so the result
// is the same on every machine and never depends on what the system has installed.
#include "dump/windows_1252.h"

#include <array>
#include <cstdint>

namespace tovak::dump {
namespace {

// The code points of 0x80 to 0x9F; every other byte is the code point of its own number
// (ASCII below, Latin-1 above). The undefined bytes keep their own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

constexpr std::array<char16_t, 256> MakeTable() {
  std::array<char16_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    table[b] = b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
  }
  return table;
}

constexpr std::array<char16_t, 256> kCodePoints = MakeTable();

}  // namespace

void AppendWindows1252AsUtf8(std::string_view bytes, std::string* out) {
  // Room for the longest result (three bytes a character), cut to what was written.
  const size_t start = out->size();
  out->resize(start + 3 * bytes.size());
  char* p = out->data() + start;
  for (const char c : bytes) {
    const char16_t u = kCodePoints[static_cast<uint8_t>(c)];
    if (u < 0x80) {
      *p++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *p++ = static_cast<char>(0xC0 | (u >> 6));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | (u >> 12));
      *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  out->resize(static_cast<size_t>(p - out->data()));
}

}  // namespace tovak::dump
