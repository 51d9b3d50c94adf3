/*
 * Converts between delay spin positions and seconds on a two-step scale; Held clamps the 64-bit
 * products into int32.
 */
#include "DelayPosition.h"

#include <algorithm>
#include <limits>

namespace gw {

namespace {
std::int32_t Held(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

std::int32_t DelayPositionToSeconds(std::int32_t position) {
  if (position < 20) return Held(std::int64_t{15} * position);
  // Position 20 gives 60*20-900 = 300 seconds, one step after position 19's 285.
  return Held(std::int64_t{60} * position - 900);
}

std::int32_t DelaySecondsToPosition(std::int32_t seconds) {
  if (seconds < 300) return seconds / 15;
  return Held(std::int64_t{seconds} / 60 + 15);
}

}  // namespace gw
