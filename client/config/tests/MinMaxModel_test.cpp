// The meter range dialog's decisions: the range it opens with, the checks of OK, and how the
// meter's settings change for OK and for "Default".
#include "client/config/MinMaxModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gw {
namespace {

// Variable 3 is a marker that StoreMeterRange must leave as it is.
CMeterSettings Meter(bool minSet, std::int32_t minimum, bool maxSet, std::int32_t maximum) {
  CMeterSettings m;
  m.m_nVariable = 3;
  m.m_bMinimumSet = minSet;
  m.m_nMinimum = minimum;
  m.m_bMaximumSet = maxSet;
  m.m_nMaximum = maximum;
  return m;
}

// The shown limits are rounded (40.4 to 40, 69.6 to 70) and clamped to -32768..32767. A range that
// is not rising after rounding, such as 0.2 to 0.4 (both 0), 50 to 50 or 90 to 20, falls back to 0
// to 100, and so does a NaN limit.
TEST(MinMaxModel, TheStartingRangeIsTheRangeTheMeterShows) {
  struct Case {
    double minimum, maximum;
    MeterLimits range;
  };
  const Case cases[] = {
      {0, 100, {0, 100}},          {160, 280, {160, 280}},   {-10, 10, {-10, 10}},
      {40.4, 69.6, {40, 70}},      {-1e9, 1e9, {-32768, 32767}},
      {50, 50, {0, 100}},          {90, 20, {0, 100}},       {0.2, 0.4, {0, 100}},
      {std::nan(""), 10, {0, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(StartingRange(c.minimum, c.maximum), c.range) << c.minimum << " " << c.maximum;
}

TEST(MinMaxModel, LimitsAreWholeSixteenBitNumbers) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Spaces around the number and a leading plus are accepted. Trailing text, a fraction, a lone
  // sign, an empty entry and values outside the 16-bit range are not.
  const Case cases[] = {{"0", 0},          {"-32768", -32768}, {"32767", 32767}, {" 12 ", 12}, {"+7", 7},
                        {"32768", {}},     {"-32769", {}},     {"", {}},         {"abc", {}},  {"12abc", {}},
                        {"1.5", {}},       {"99999999999", {}}, {"-", {}}};
  for (const Case& c : cases) EXPECT_EQ(ReadMeterLimit(c.text), c.value) << c.text;
}

TEST(MinMaxModel, OkAcceptsARisingRangeAndRefusesTheRest) {
  struct Case {
    const char* minimum;
    const char* maximum;
    int field;
    const char* message;
  };
  // Field 510 is the minimum's entry and 513 the maximum's. The minimum is checked first, so two
  // empty entries blame 510, and an equal pair fails as not rising.
  const Case cases[] = {
      {"-10", "10", 0, nullptr},
      {"50", "50", 513, "The maximum value must be greater than the minimum value"},
      {"60", "50", 513, "The maximum value must be greater than the minimum value"},
      {"x", "50", 510, "The minimum value must be a whole number from -32768 to 32767"},
      {"0", "40000", 513, "The maximum value must be a whole number from -32768 to 32767"},
      {"", "", 510, "The minimum value must be a whole number from -32768 to 32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + " " + c.maximum);
    const MinMaxVerdict verdict = CheckMeterRange(c.minimum, c.maximum);
    if (!c.message) {
      ASSERT_TRUE(verdict.range.has_value());
      EXPECT_EQ(*verdict.range, (MeterLimits{-10, 10}));
      continue;
    }
    EXPECT_FALSE(verdict.range.has_value());
    EXPECT_EQ(verdict.field, c.field);
    EXPECT_EQ(verdict.message, c.message);
  }
}

TEST(MinMaxModel, StoringSetsOrDropsTheOwnRange) {
  // Both flags start clear, so the store has to set them itself.
  CMeterSettings meter = Meter(false, 1, false, 2);
  const MeterLimits range{-10, 10};
  StoreMeterRange(meter, &range);
  EXPECT_TRUE(meter.m_bMinimumSet && meter.m_bMaximumSet);
  EXPECT_EQ(meter.m_nMinimum, -10);
  EXPECT_EQ(meter.m_nMaximum, 10);
  // A null range clears both flags but keeps the numbers stored last.
  StoreMeterRange(meter, nullptr);
  EXPECT_FALSE(meter.m_bMinimumSet || meter.m_bMaximumSet);
  EXPECT_EQ(meter.m_nMinimum, -10) << "the stored values stay";
  EXPECT_EQ(meter.m_nVariable, 3);
}

}  // namespace
}  // namespace gw
