// The board's single-byte character set, the Windows Western code page (1252), and UTF-8: to show
// the board's text where UTF-8 is wanted (JSON, the names wine stores on Linux), and to take text
// typed in UTF-8 into the board.
#ifndef TOVAK_PLATFORM_WINDOWS_1252_H_
#define TOVAK_PLATFORM_WINDOWS_1252_H_

#include <string>
#include <string_view>

namespace tovak::platform {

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

// `text` turned from UTF-8 into Windows-1252 when it is valid UTF-8 holding a byte over 127, with
// "?" for each character the code page lacks; any other text (plain ASCII, or bytes that are not
// UTF-8, such as text already in the code page) is returned byte for byte.
std::string Windows1252FromUtf8(std::string_view text);

// Whether `text` is UTF-8 holding a byte over 127: valid UTF-8 throughout, where the last
// character may be cut short (a text cut at a length limit).
bool IsUtf8BeyondAscii(std::string_view text);

// `text` in Windows-1252 when it is valid UTF-8 whose every character the code page has (plain
// ASCII included); false for any other text, which then names no text of the board's exactly.
bool Windows1252FromUtf8Exactly(std::string_view text, std::string* out);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_WINDOWS_1252_H_
