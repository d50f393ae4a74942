// Tests of the number readers and writers: TextToInt32, LeadingValue, ReadNumber, DecimalText and
// RoundHalfEven.
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tovak {
namespace {

// "2147483646.5" is a tie that rounds to even. "2147483648" reaches kInt32Limit and clamps to
// 2147483647. "-2147483648" clamps to -2147483647, not to the int32 minimum. "1 2" reads as 12
// because spaces are dropped before scanning. "--7" has no digit after its sign, so it gives 0.
TEST(TextToInt32Test, ReadsTheLeadingNumberClampedAndRoundedHalfToEven) {
  const struct {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"1372442709", 1372442709},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"2147483646.5", 2147483646},
      {"2147483646.50001", 2147483647},
      {"-2147483646", -2147483646},
      {"-2147483647", -2147483647},
      {"-2147483648", -2147483647},
      {"-2147483646.5", -2147483646},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"0.5", 0},
      {".51", 1},
      {"1.5", 2},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"--7", 0},
      {"+7", 7},
      {"  42  ", 42},
      {"1 2", 12},
      {"1.5e1", 15},
      {"1E3", 1000},
      {"25e-1", 2},
      {"1e", 1},
      {"1e+", 1},
      {"1.2.3", 1},
      {"&HFF", 255},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt32(c.text), c.expected) << c.text;
}

// Each text would overflow the exponent arithmetic or a double if read naively; clamping must
// still follow the sign.
TEST(TextToInt32Test, ExtremeTextsClampWithoutFailing) {
  EXPECT_EQ(TextToInt32("1e999999999999999999999999"), 2147483647);
  EXPECT_EQ(TextToInt32("-1e400"), -2147483647);
  // The exponent is capped at 1e9, and the magnitude 1e9 minus 6 stays positive, so the
  // out-of-range result is taken as infinity, not zero.
  EXPECT_EQ(TextToInt32(".0000001e99999999999"), 2147483647);
  // Magnitude -400 + 1 is not positive, so the out-of-range result is an underflow to 0.
  EXPECT_EQ(TextToInt32("1e-400"), 0);
  // A mantissa of zeros returns 0 before from_chars, whatever the exponent.
  EXPECT_EQ(TextToInt32("0e99999999999"), 0);
  EXPECT_EQ(TextToInt32(std::string(5000, '9')), 2147483647);
  EXPECT_EQ(TextToInt32(std::string("-").append(5000, '9')), -2147483647);
  EXPECT_EQ(TextToInt32(std::string("1").append(400, '0').append("e-400")), 1);
  // 15 times 10^-5002 times 10^5001 is 1.5, a tie rounded half-even to 2.
  EXPECT_EQ(TextToInt32(std::string("0.").append(5000, '0').append("15e5001")), 2);
  // Nine hex digits pass 0xFFFFFFFF, so PrefixedValue gives infinity, which clamps.
  EXPECT_EQ(TextToInt32("&H123456789"), 2147483647);
}

// "\r7" is 0 because only spaces, tabs and line feeds are dropped. "1 e 2" packs to "1e2".
TEST(LeadingValueTest, DecimalNumbers) {
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"7", 7},       {"7.5", 7.5},   {"-1", -1},
      {"+.5", 0.5},   {"23", 23},     {" 1 2 ", 12},
      {"\t8\n", 8},   {"1 e 2", 100}, {"5:30", 5},
      {"1.2.3", 1.2}, {"1e5x", 1e5},  {"1d2", 100},
      {"1D-1", 0.1},  {"ab", 0},      {"", 0},
      {"-", 0},       {".", 0},       {"\r7", 0},
      {"1e-400", 0},  {"0001", 1},    {std::string(5, '\0'), 0},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = LeadingValue(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

// Values up to 0xFFFF are reinterpreted as int16, so "&H8000" is -32768. Leading zeros do not
// widen a value: "&H0000FFFF" is -1. A non-digit ends the value: "&HFG" is 15. A sign before "&"
// is not a prefix, so "-&H10" gives 0.
TEST(LeadingValueTest, HexadecimalAndOctalAreSixteenOrThirtyTwoBitIntegers) {
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"&H10", 16},       {"&hff", 255},      {"&H7FFF", 32767},
      {"&H8000", -32768}, {"&HFFFF", -1},     {"&H10000", 65536},
      {"&H0000FFFF", -1}, {"&HFFFFFFFF", -1}, {"&H80000000", -2147483648.0},
      {"&HFG", 15},       {"&H", 0},          {"& H 1 0", 16},
      {"&O17", 15},       {"&o177777", -1},   {"&O200000", 65536},
      {"&O8", 0},         {"&", 0},           {"&X1", 0},
      {"-&H10", 0},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = LeadingValue(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

// 400 nines exceed the largest double, so they overflow like "1e400".
TEST(LeadingValueTest, ValuesBeyondTheirTypeOverflow) {
  const std::string texts[] = {"1e400",       "-1e400",        "1D999",
                               "&H100000000", "&O40000000000", std::string(400, '9')};
  for (const std::string& text : texts) {
    EXPECT_EQ(LeadingValue(text), std::nullopt) << text;
  }
}

// Whole numbers below 1e15 print by to_string. The rest print with 15 significant digits, where
// the exponent form starts at 1e15 and below 1e-4.
TEST(DecimalTextTest, Table) {
  const struct {
    double value;
    std::string expected;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {7, "7"},
      {7.5, "7.5"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {23, "23"},
      {-2147483647, "-2147483647"},
      {1372442709, "1372442709"},
      {123456789012345, "123456789012345"},
      {1e15, "1E+15"},
      {1.5e300, "1.5E+300"},
      {0.1 + 0.2, ".3"},
      {2.0 / 3.0, ".666666666666667"},
      {0.0001, ".0001"},
      {0.00001, "1E-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalText(c.value), c.expected) << c.expected;
  EXPECT_EQ(DecimalText(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(DecimalText(std::nan("")), "");
}

// The round trip is exact because whole numbers print as plain digits.
TEST(DecimalTextTest, IntegersRoundTripThroughTextToInt32) {
  for (int32_t value : {0, 1, -1, 59, 2147483647, -2147483647, 1000000}) {
    EXPECT_EQ(TextToInt32(DecimalText(value)), value);
  }
}

// The syntax check accepts grouping commas, but ScanDecimal stops at the first comma. So "1,000e5"
// passes as a whole and is worth 1.
TEST(ReadNumberTest, WholeTextNumbers) {
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"7", 7},
      {"007", 7},
      {" 42  ", 42},
      {"+5", 5},
      {"-5", -5},
      {"2.5", 2.5},
      {".5", 0.5},
      {"5.", 5},
      {"-.5", -0.5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"2.5e-1", 0.25},
      {"1,000", 1},
      {"1,000.5", 1},
      {"-1,5", -1},
      {"12,345,678", 12},
      {"1,", 1},
      {"1,000e5", 1},
      {"99999999999", 99999999999.0},
      {"1e-400", 0},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = ReadNumber(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
}

TEST(ReadNumberTest, TooLargeForADoubleIsInfiniteSoRangeChecksRejectIt) {
  EXPECT_EQ(ReadNumber("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ReadNumber("-1e400"), -std::numeric_limits<double>::infinity());
}

// Unlike LeadingValue, a tab is not skipped, "D" is no exponent letter, and a comma needs a digit
// before it and may not follow the point.
TEST(ReadNumberTest, TextsThatAreNotNumbers) {
  for (const char* text : {"",     " ",    "abc",  "7a",     "a7",  "1 2", ".",   "-",
                           "+",    "- 1",  "1e",   "1e+",    "e5",  ",5",  "--1", "1.2.3",
                           "1.,5", "0x10", "&H10", "1,000x", "\t7", "7\t", "1d2", "Sysop"}) {
    EXPECT_EQ(ReadNumber(text), std::nullopt) << text;
  }
}

// 4503599627370497 is 2^52 + 1, an odd whole number. Its rest is 0, so the floor comes back
// unchanged. For -2.5 the floor is -3 with a rest of 0.5; -3 is odd, so -2 is returned.
TEST(RoundHalfEvenTest, Table) {
  const struct {
    double value;
    double expected;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {1.4999, 1},
      {2.6, 3},
      {-2.6, -3},
      {-0.4, 0},
      {7, 7},
      {1e300, 1e300},
      {4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace tovak
