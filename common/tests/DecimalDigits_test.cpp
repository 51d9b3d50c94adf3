#include "common/DecimalDigits.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct RoundCase {
  const char* whole;
  const char* fraction;
  std::size_t decimals;
  const char* digits;
};

TEST(DecimalDigits, RoundsHalfUpOnTheDigitsAndPadsTheFraction) {
  const RoundCase cases[] = {
      {"27", "875", 2, "2788"},    // a binary double would give 27.87
      {"12", "25", 1, "123"},      // and 12.2
      {"12", "24", 1, "122"},
      {"025", "000", 1, "0250"},   // leading zeros stay: the caller decides
      {"99", "96", 1, "1000"},     // the carry runs through every digit
      {"9", "5", 0, "10"},
      {"3", "", 2, "300"},         // a shorter fraction is padded, never rounded
      {"3", "4", 2, "340"},
      {"", "05", 1, "1"},          // no whole digits
      {"7", "49999", 0, "7"},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(RoundedDecimalDigits(c.whole, c.fraction, c.decimals), c.digits)
        << c.whole << "." << c.fraction << " to " << c.decimals;
  }
}

}  // namespace
