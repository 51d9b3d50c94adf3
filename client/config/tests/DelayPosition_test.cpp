// The delay scale both ways: positions to seconds and back, at the ends and the step change.
#include "client/config/DelayPosition.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

// Positions and seconds must convert exactly both ways on every step of the scale.
TEST(DelayPosition, PositionsAndSecondsMapAsTheScaleSays) {
  struct Case {
    std::int32_t position, seconds;
  };
  // Up to position 20 each step is 15 seconds (4 → 60, 20 → 300); after that each step is 60
  // seconds, so 21 → 360 and 75 → 300 + 55 × 60 = 3600.
  for (const Case& c : {Case{1, 15}, Case{4, 60}, Case{19, 285}, Case{20, 300}, Case{21, 360}, Case{75, 3600}}) {
    EXPECT_EQ(DelayPositionToSeconds(c.position), c.seconds) << c.position;
    EXPECT_EQ(DelaySecondsToPosition(c.seconds), c.position) << c.seconds;
  }
}

TEST(DelayPosition, SecondsBetweenStepsFallToTheLowerPosition) {
  struct Case {
    std::int32_t seconds, position;
  };
  // Seconds between two steps round down to the lower position: 400 lies between 360 (position 21)
  // and 420, so it gives 21. 10 seconds is below the first step and gives 0.
  for (const Case& c : {Case{10, 0}, Case{0, 0}, Case{299, 19}, Case{400, 21}, Case{3659, 75}, Case{7200, 135}}) {
    EXPECT_EQ(DelaySecondsToPosition(c.seconds), c.position) << c.seconds;
  }
}

TEST(DelayPosition, ExtremesDoNotOverflow) {
  // Above 300 seconds the position is seconds / 60 + 15, because 300 seconds is position 20 and
  // 300 / 60 + 15 = 20.
  EXPECT_EQ(DelaySecondsToPosition(2147483647), 2147483647 / 60 + 15);
  // The largest position is expected to come back as the int32 maximum, not as a wrapped value; a
  // negative position stays on the 15-second steps.
  EXPECT_EQ(DelayPositionToSeconds(2147483647), 2147483647);
  EXPECT_EQ(DelayPositionToSeconds(-5), -75);
}

}  // namespace
}  // namespace gw
