// Small text operations: trimming spaces, 1-based splitting, trailing line ends, padding,
// replacing, and the number readers. Texts are byte strings, one char per character.
#ifndef TOVAK_COMMON_STRINGS_H_
#define TOVAK_COMMON_STRINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovak {

// Removes spaces (only spaces, never tabs or NULs) at both ends.
std::string Trim(std::string_view text);
std::string TrimRight(std::string_view text);

// Splits `text` at every `delimiter` into `*parts`: element 0 empty, pieces from index 1. With
// `limit` >= 1 at most `limit` pieces are made, the last holding the rest. The upper bound is
// `min_count` when fewer pieces were made, else the piece count, and never below 1.
bool SplitToArray(std::string_view delimiter, std::string_view text,
                  std::vector<std::string>* parts, int32_t limit, int32_t min_count);

// The length a text of `length` bytes keeps once its trailing spaces and trailing CR LF pairs are
// removed, repeatedly; a lone trailing CR or LF stays. `byte_at(i)` gives byte i; only the
// trailing run and the byte before it are asked for, from the end backwards.
template <typename ByteAt>
int64_t StrippedLength(int64_t length, ByteAt byte_at) {
  int64_t end = length;
  for (;;) {
    while (end > 0 && byte_at(end - 1) == ' ') --end;
    if (end < 2 || byte_at(end - 1) != '\n' || byte_at(end - 2) != '\r') return end;
    end -= 2;
  }
}

// The text with its trailing spaces and CR LF pairs removed, as StrippedLength counts them.
std::string StripTrailingLineEnds(std::string_view text);

// Cuts `text` to `width` characters, or pads it on the left with the first character of `fill`
// (a space when `fill` is empty).
std::string PadText(std::string_view text, int32_t width, std::string_view fill);

// Replaces every occurrence of `find`, left to right, without overlap and without rescanning.
std::string ReplaceText(std::string_view text, std::string_view find, std::string_view replacement);

// The leading number of the text as LeadingValue reads it, clamped to -2147483647..2147483647
// (an overflow clamps by its sign) and rounded half to even. A text without a leading number
// gives 0.
int32_t TextToInt32(std::string_view text);

// The numeric value at the start of a text, as the board's configuration tools read it: spaces,
// tabs and line feeds are ignored wherever they stand; "&H" and "&O" introduce hexadecimal and
// octal numbers; reading stops at the first character that does not fit; no number gives 0.
// An exponent may be written with E or D. "&H"/"&O" numbers are 16-bit two's complement while
// they fit in 16 bits ("&HFFFF" is -1), 32-bit while they fit in 32 ("&H10000" is 65536).
// Nullopt when the value cannot be held (beyond a double, or an "&H"/"&O" beyond 32 bits).
std::optional<double> LeadingValue(std::string_view text);

// The decimal text of a value: no leading zeros, no zero before a decimal point (0.5 gives ".5",
// 7.5 gives "7.5", 0 gives "0"). Fifteen significant digits at most; from 1E+15 up and below
// 1E-04 the exponent form ("1E+15", "1E-05"). Empty for infinity and NaN.
std::string DecimalText(double value);

// Reads a whole text as a number: optional spaces, sign, digits with an optional point and
// fraction (digits may start after the point), an optional exponent, optional spaces. A comma
// among the digits before the point ends the value there ("1,000" gives 1, "1,000.5" too).
// Nullopt when the text is not such a number. A number too large for a double gives +-infinity,
// which every range check rejects.
std::optional<double> ReadNumber(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double value);

}  // namespace tovak

#endif  // TOVAK_COMMON_STRINGS_H_
