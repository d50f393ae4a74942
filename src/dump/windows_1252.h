// The board's text is in the Windows Western code page (1252); JSON wants UTF-8.
#ifndef TOVAK_DUMP_WINDOWS_1252_H_
#define TOVAK_DUMP_WINDOWS_1252_H_

#include <string>
#include <string_view>

namespace tovak::dump {

// `bytes` read as Windows-1252, written as UTF-8. Every byte maps to one character, so the result
// is always valid UTF-8: the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the control characters of the same number, as Windows itself converts them.
// Appends to `out`, so a long text converts piece by piece.
void AppendWindows1252AsUtf8(std::string_view bytes, std::string* out);

inline std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  AppendWindows1252AsUtf8(bytes, &out);
  return out;
}

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_WINDOWS_1252_H_
