// Windows-1252 and UTF-8 through one table of all 256 bytes, read both ways: no iconv and no
// locale, so the result is the same on every machine and never depends on what it has installed.
#include "platform/windows_1252.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tovak::platform {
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

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at the start of `text` (not empty), with its code
// point in `*u`; 0 for an overlong form, a surrogate, anything above U+10FFFF or a character cut
// short.
size_t DecodeOne(std::string_view text, char32_t* u) {
  const auto lead = static_cast<uint8_t>(text[0]);
  size_t length = 0;
  uint8_t low = 0x80;  // the bounds of the second byte, narrower after some leads
  uint8_t high = 0xBF;
  if (lead < 0x80) {
    *u = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    *u = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    *u = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    *u = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<uint8_t>(text[k]);
    if (!IsContinuation(b) || (k == 1 && (b < low || b > high))) return 0;
    *u = (*u << 6) | (b & 0x3Fu);
  }
  return length;
}

// The code points of `text` when it is well-formed UTF-8.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>* code_points) {
  for (size_t i = 0; i < text.size();) {
    char32_t u = 0;
    const size_t length = DecodeOne(text.substr(i), &u);
    if (length == 0) return false;
    code_points->push_back(u);
    i += length;
  }
  return true;
}

// The first byte over 127 at or after `from`, or text.size(): eight bytes at a time, since a text
// to post is mostly ASCII.
size_t NextHighByte(std::string_view text, size_t from) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = from;
  for (; text.size() - i >= sizeof(uint64_t); i += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  while (i < text.size() && static_cast<uint8_t>(text[i]) < 0x80) ++i;
  return i;
}

// Whether `text` is well-formed UTF-8, with `*beyond_ascii` telling whether it holds a byte over
// 127. Only the characters that begin with such a byte are decoded.
bool ScanUtf8(std::string_view text, bool* beyond_ascii) {
  *beyond_ascii = false;
  for (size_t i = NextHighByte(text, 0); i < text.size(); i = NextHighByte(text, i)) {
    char32_t u = 0;
    const size_t length = DecodeOne(text.substr(i), &u);
    if (length == 0) return false;
    *beyond_ascii = true;
    i += length;
  }
  return true;
}

// The code page's byte for code point `u`, or "?" when it has none.
char ByteFor(char32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (unsigned b = 0x80; b < 0xA0; ++b) {
    if (kCodePoints[b] == u) return static_cast<char>(b);
  }
  return '?';
}

bool HasByteFor(char32_t u) { return u == '?' || ByteFor(u) != '?'; }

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

bool IsUtf8BeyondAscii(std::string_view text) {
  // A cut may leave up to three bytes of the last character.
  for (size_t cut = 0; cut <= 3 && cut <= text.size(); ++cut) {
    const std::string_view kept = text.substr(0, text.size() - cut);
    if (cut > 0 && !IsContinuation(static_cast<uint8_t>(text[text.size() - cut])) &&
        static_cast<uint8_t>(text[text.size() - cut]) < 0xC2) {
      return false;
    }
    bool beyond_ascii = false;
    if (ScanUtf8(kept, &beyond_ascii)) return beyond_ascii;
  }
  return false;
}

std::string Windows1252FromUtf8(std::string_view text) {
  // Plain ASCII, or bytes that are not UTF-8: nothing to turn, and nothing decoded into a list.
  bool beyond_ascii = false;
  if (!ScanUtf8(text, &beyond_ascii) || !beyond_ascii) return std::string(text);
  std::vector<char32_t> code_points;
  DecodeUtf8(text, &code_points);
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t u : code_points) out.push_back(ByteFor(u));
  return out;
}

bool Windows1252FromUtf8Exactly(std::string_view text, std::string* out) {
  std::vector<char32_t> code_points;
  if (!DecodeUtf8(text, &code_points)) return false;
  out->clear();
  out->reserve(code_points.size());
  for (const char32_t u : code_points) {
    if (!HasByteFor(u)) return false;
    out->push_back(ByteFor(u));
  }
  return true;
}

}  // namespace tovak::platform
