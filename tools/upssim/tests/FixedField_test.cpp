/*
 * Checks the text FixedField gives for a value at a given width and number of decimals.
 */
#include "FixedField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FixedField, PadsRoundsAndClampsToTheWidth) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  };
  // Values too wide clamp to all nines: 1234 at width 3 gives "999", and 999.96 gives "999.9", not
  // a rounded 1000.0. Negatives and NaN give zeros, and infinity gives nines.
  const Case cases[] = {
      {230.46, 5, 1, "230.5"}, {7, 3, 0, "007"},     {0, 5, 1, "000.0"},      {1234, 3, 0, "999"},
      {999.96, 5, 1, "999.9"}, {-0.4, 4, 1, "00.0"}, {27.87, 5, 2, "27.87"},   {99.5, 5, 1, "099.5"},
      {327, 4, 0, "0327"},     {1e300, 4, 1, "99.9"}, {std::nan(""), 5, 1, "000.0"},
      {std::numeric_limits<double>::infinity(), 5, 2, "99.99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedField(c.value, c.width, c.decimals), c.text) << c.value;
  }
}

}  // namespace
