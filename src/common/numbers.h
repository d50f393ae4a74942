// The number readers and writers: the leading value of a text as the board's tools read it, the
// clamped 32-bit reader, the whole-text reader of /FROM, decimal texts and half-even rounding.
#ifndef TOVAK_COMMON_NUMBERS_H_
#define TOVAK_COMMON_NUMBERS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovak {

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

#endif  // TOVAK_COMMON_NUMBERS_H_
