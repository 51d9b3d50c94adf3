// Timer intervals from seconds that come from settings files and clients.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

// Milliseconds of `seconds`, within 0 .. the largest 32-bit interval (about 24.8 days), so no
// value a file holds can overflow a timer's interval.
inline std::int32_t SecondsToTimerInterval(std::int64_t seconds) {
  const std::int64_t limit = INT32_MAX / 1000;
  if (seconds > limit) return INT32_MAX;
  return static_cast<std::int32_t>(std::max<std::int64_t>(seconds, 0) * 1000);
}
