// The number readers on arbitrary texts: ReadNumber and RoundHalfEven as the /FROM option uses
// them, LeadingValue and DecimalText as the time of day normalisation uses them, TextToInt32.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "common/numbers.h"
#include "fuzz/fuzz_check.h"

namespace {

using tovak::DecimalText;
using tovak::LeadingValue;
using tovak::ReadNumber;
using tovak::RoundHalfEven;
using tovak::TextToInt32;

// The /FROM user number of a numeric text, as the posting run reads it; nullopt on overflow.
std::optional<int32_t> FromUserNumber(double number) {
  const double rounded = RoundHalfEven(number);
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int32_t>(rounded);
}

void CheckRounding(double value) {
  const double rounded = RoundHalfEven(value);
  if (!std::isfinite(value)) {
    FUZZ_CHECK(rounded == value || (std::isnan(rounded) && std::isnan(value)));
    return;
  }
  FUZZ_CHECK(std::floor(rounded) == rounded);
  FUZZ_CHECK(std::fabs(rounded - value) <= 0.5);
  if (std::fabs(rounded - value) == 0.5) FUZZ_CHECK(std::fmod(rounded, 2.0) == 0.0);
  FUZZ_CHECK(RoundHalfEven(rounded) == rounded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // /FROM: a whole-text number, rounded, or a handle.
  const std::optional<double> number = ReadNumber(text);
  if (number) {
    FUZZ_CHECK(!std::isnan(*number));
    CheckRounding(*number);
    const std::optional<int32_t> user = FromUserNumber(*number);
    if (user) FUZZ_CHECK(static_cast<double>(*user) == RoundHalfEven(*number));
    // Without a grouping comma the same characters are a leading number too, of the same value.
    if (text.find(',') == std::string_view::npos) {
      const std::optional<double> leading = LeadingValue(text);
      if (std::isfinite(*number)) {
        FUZZ_CHECK(leading && *leading == *number);
      } else {
        FUZZ_CHECK(!leading);
      }
    }
  }

  // The leading value and its decimal text.
  const std::optional<double> leading = LeadingValue(text);
  if (leading) {
    FUZZ_CHECK(std::isfinite(*leading));
    CheckRounding(*leading);
    const std::string decimal = DecimalText(*leading);
    FUZZ_CHECK(!decimal.empty());
    FUZZ_CHECK(decimal == "0" || !decimal.starts_with("0"));
    FUZZ_CHECK(!decimal.starts_with("-0"));
    // Fifteen significant digits read back within their precision, and print the same again.
    const std::optional<double> back = LeadingValue(decimal);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(std::fabs(*back - *leading) <= 1e-14 * std::fabs(*leading) ||
               std::fabs(*leading) < 1e-290);
    FUZZ_CHECK(DecimalText(*back) == decimal);
  }

  // The clamped 32-bit reader agrees with the leading value.
  const int32_t clamped = TextToInt32(text);
  FUZZ_CHECK(clamped >= -2147483647 && clamped <= 2147483647);
  if (leading) {
    if (*leading >= 2147483647.0) {
      FUZZ_CHECK(clamped == 2147483647);
    } else if (*leading <= -2147483647.0) {
      FUZZ_CHECK(clamped == -2147483647);
    } else {
      FUZZ_CHECK(static_cast<double>(clamped) == RoundHalfEven(*leading));
    }
  } else {
    FUZZ_CHECK(clamped == 2147483647 || clamped == -2147483647);
  }
  return 0;
}
