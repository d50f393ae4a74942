// The number readers and writers: the leading value of a text as the board's tools read it, the
// clamped 32-bit reader, the whole-text reader of /FROM, decimal texts and half-even rounding.
#include "common/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>

namespace tovak {
namespace {

constexpr double kInt32Limit = 2147483647.0;
// Exponents beyond this cannot change whether a value overflows or underflows a double, given
// that a mantissa is shorter than this many digits; capping keeps the exponent arithmetic in range.
constexpr int64_t kExponentCap = 1'000'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a decimal number whose syntax has already been checked.
struct DecimalParts {
  bool negative = false;
  std::string_view integer;   // digits before the point
  std::string_view fraction;  // digits after the point
  int64_t exponent = 0;       // capped to +-kExponentCap
};

// Reads an exponent's digits into a capped value, so that a long run of digits cannot overflow.
int64_t CappedExponent(std::string_view digits, bool negative) {
  int64_t value = 0;
  for (char c : digits) value = std::min(value * 10 + (c - '0'), kExponentCap);
  return negative ? -value : value;
}

// The double nearest to the number, +-infinity when it is too large for a double, 0 when it is
// too small.
double DecimalValue(const DecimalParts& parts) {
  // Leading zeros carry no value and would only lengthen the text handed to from_chars.
  std::string_view integer = parts.integer;
  while (!integer.empty() && integer.front() == '0') integer.remove_prefix(1);
  std::string_view fraction = parts.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (integer.empty() && fraction.empty()) return parts.negative ? -0.0 : 0.0;

  std::string text = integer.empty() ? std::string("0") : std::string(integer);
  if (!fraction.empty()) {
    text += '.';
    text += fraction;
  }
  text += 'e';
  text += std::to_string(parts.exponent);

  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike; the position of the first significant
    // digit tells them apart.
    int64_t magnitude = parts.exponent;
    if (!integer.empty()) {
      magnitude += static_cast<int64_t>(integer.size());
    } else {
      magnitude -= static_cast<int64_t>(fraction.find_first_not_of('0'));
    }
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    value = 0.0;
  }
  return parts.negative ? -value : value;
}

// Matches sign, digits, an optional point and digits, and an exponent whose letter is in
// `exponent_letters`, at the start of `text`. `*length` receives the characters matched, 0 when
// there is no mantissa digit. An exponent letter without digits is not part of the number.
DecimalParts ScanDecimal(std::string_view text, std::string_view exponent_letters, size_t* length) {
  DecimalParts parts;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.negative = text[i++] == '-';
  const size_t integer_start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  parts.integer = text.substr(integer_start, i - integer_start);
  if (i < text.size() && text[i] == '.') {
    const size_t fraction_start = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    parts.fraction = text.substr(fraction_start, i - fraction_start);
  }
  if (parts.integer.empty() && parts.fraction.empty()) {
    *length = 0;
    return parts;
  }
  if (i < text.size() && exponent_letters.find(text[i]) != std::string_view::npos) {
    size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    const size_t digits_start = j;
    while (j < text.size() && IsDigit(text[j])) ++j;
    if (j > digits_start) {
      parts.exponent = CappedExponent(text.substr(digits_start, j - digits_start), negative);
      i = j;
    }
  }
  *length = i;
  return parts;
}

// "&H" and "&O" numbers are 16-bit integers while they fit in 16 bits and 32-bit integers while
// they fit in 32, read in two's complement as the board's tools do: "&HFFFF" is -1, "&H10000" is
// 65536. Longer values overflow (infinity).
double PrefixedValue(std::string_view digits, int base) {
  uint64_t value = 0;
  for (char c : digits) {
    int digit = base;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::numeric_limits<double>::infinity();
  }
  if (value <= 0xFFFFu) return static_cast<int16_t>(static_cast<uint16_t>(value));
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The leading number of a text after its spaces, tabs and line feeds are removed; infinity with
// the value's sign when it is too large for a double.
double LeadingNumber(std::string_view text) {
  std::string packed;
  packed.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') packed += c;
  }
  if (packed.size() >= 2 && packed[0] == '&') {
    const char kind = static_cast<char>(packed[1] | 0x20);
    if (kind == 'h') return PrefixedValue(std::string_view(packed).substr(2), 16);
    if (kind == 'o') return PrefixedValue(std::string_view(packed).substr(2), 8);
  }
  size_t length = 0;
  // The board's tools also take "D" for a double's exponent.
  const DecimalParts parts = ScanDecimal(packed, "EeDd", &length);
  return length == 0 ? 0.0 : DecimalValue(parts);
}

}  // namespace

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  const double rest = value - floor;  // exact: both lie within one unit of each other
  if (rest < 0.5) return floor;
  if (rest > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int32_t TextToInt32(std::string_view text) {
  try {
    const double value = LeadingNumber(text);
    if (value >= kInt32Limit) return 2147483647;
    if (value <= -kInt32Limit) return -2147483647;
    return static_cast<int32_t>(RoundHalfEven(value));
  } catch (const std::exception&) {
    return 0;
  }
}

std::optional<double> LeadingValue(std::string_view text) {
  try {
    const double value = LeadingNumber(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string DecimalText(double value) {
  if (!std::isfinite(value)) return std::string();
  if (value == 0.0) return "0";  // -0 too
  // Whole numbers below 1E+15, the usual case, print as their digits without the general
  // formatting below, which gives the same text for them.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    return std::to_string(static_cast<int64_t>(value));
  }
  // Fifteen significant digits, the precision the board's tools print doubles with: 0.1 + 0.2
  // prints as .3, and from 1E+15 on the text takes the exponent form.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
  if (error != std::errc()) return std::string();
  std::string text(buffer, end);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  if (text.starts_with("0.")) {
    text.erase(0, 1);
  } else if (text.starts_with("-0.")) {
    text.erase(1, 1);
  }
  return text;
}

std::optional<double> ReadNumber(std::string_view text) {
  try {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t number_start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    // Digit grouping: a comma may follow any digit before the point.
    while (i < text.size() && (IsDigit(text[i]) || (text[i] == ',' && digits > 0))) {
      if (text[i] != ',') ++digits;
      ++i;
    }
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
      }
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      const size_t exponent_start = i;
      while (i < text.size() && IsDigit(text[i])) ++i;
      if (i == exponent_start) return std::nullopt;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return std::nullopt;

    // The value is that of the leading plain number, which a grouping comma ends: "1,000" is 1.
    size_t scanned = 0;
    return DecimalValue(ScanDecimal(text.substr(number_start), "Ee", &scanned));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tovak
