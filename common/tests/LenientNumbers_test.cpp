/*
 * Tests the lenient number readers. Each skips leading blanks, takes one optional sign and then
 * the longest digit prefix, and gives 0 when no digit follows. Out-of-range values give the
 * nearest finite limit, never infinity.
 */
#include "common/LenientNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// LenientInt clamps to the int32 range; LenientIntLow32 keeps the low 32 bits in two's complement.
// Example: 10^32 - 1 = 2^32·5^32 - 1, so its low 32 bits are all ones, which is -1.
struct IntCase {
  const char* text;
  std::int32_t saturated;
  std::int32_t low32;
};

TEST(LenientNumbers, IntegersTakeBlanksSignAndLeadingDigits) {
  const IntCase cases[] = {
      {"42", 42, 42},
      {"  -17xyz", -17, -17},
      {"\t+8 9", 8, 8},
      {"abc", 0, 0},
      {"", 0, 0},
      {"-", 0, 0},
      {"+-3", 0, 0},
      {"12.9", 12, 12},
      {"2147483647", 2147483647, 2147483647},
      {"2147483648", 2147483647, -2147483647 - 1},
      {"-2147483648", -2147483647 - 1, -2147483647 - 1},
      {"-2147483649", -2147483647 - 1, 2147483647},
      {"4294967297", 2147483647, 1},
      {"99999999999999999999999999999999", 2147483647, -1},
      {"000000000000000000000000000000000007", 7, 7},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LenientInt(c.text), c.saturated);
    EXPECT_EQ(LenientIntLow32(c.text), c.low32);
  }
}

// 70000 - 65536 = 4464, and 32768 wraps to -32768: the low 16 bits in two's complement.
TEST(LenientNumbers, SixteenBitFieldsKeepTheLowBits) {
  EXPECT_EQ(LenientInt16("70000"), 4464);
  EXPECT_EQ(LenientInt16("32768"), -32768);
  EXPECT_EQ(LenientInt16("-5"), -5);
}

// An exponent with no digits ("5e", "6e+") is left unread. "inf", "nan" and hex are not numbers
// here: "0x10" reads only "0". "1e-400" underflows to 0.
TEST(LenientNumbers, FloatingPointReadsOnlyTheDecimalPrefix) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1.5", 1.5},     {"  -2.25V", -2.25}, {"+3e2", 300.0}, {"4E-1x", 0.4}, {"5e", 5.0},
      {"6e+", 6.0},     {".5", 0.5},         {"7.", 7.0},     {".", 0.0},     {"inf", 0.0},
      {"nan", 0.0},     {"0x10", 0.0},       {"", 0.0},       {"-0", 0.0},    {"1e-400", 0.0},
      {"0.000e999", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(LenientDouble(c.text), c.expected);
  }
}

// Overflow gives ±max of the target type. The last case has an exponent too large for any integer
// type, and the result must still be finite.
TEST(LenientNumbers, OutOfRangeGivesFiniteLimits) {
  EXPECT_EQ(LenientDouble("1e400"), std::numeric_limits<double>::max());
  EXPECT_EQ(LenientDouble("-1e400"), -std::numeric_limits<double>::max());
  EXPECT_EQ(LenientDouble(std::string(400, '9')), std::numeric_limits<double>::max());
  EXPECT_EQ(LenientDouble("0." + std::string(400, '0') + "1"), 0.0);
  EXPECT_EQ(LenientFloat("1e39"), std::numeric_limits<float>::max());
  EXPECT_EQ(LenientFloat("-1e39"), -std::numeric_limits<float>::max());
  EXPECT_FLOAT_EQ(LenientFloat("230.46"), 230.46f);
  EXPECT_TRUE(std::isfinite(LenientFloat("1e99999999999999999999")));
}

}  // namespace
