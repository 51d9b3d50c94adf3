// A delay spin button's position and the seconds it stands for: positions 1..19 are 15 to 285
// seconds in steps of 15, positions 20..75 are 5 to 60 minutes in steps of one minute. The
// logging setup's interval and the event manager's delays use the same scale. Pure; any thread.
#pragma once

#include <cstdint>

namespace gw {

inline constexpr std::int32_t kFirstDelayPosition = 1;
inline constexpr std::int32_t kLastDelayPosition = 75;

// Below position 20: 15 x p; from 20 on: 60 x p - 900 (held within 32 bits).
std::int32_t DelayPositionToSeconds(std::int32_t position);
// Below 300 seconds: s / 15; from 300 on: s / 60 + 15 (integer division, towards zero).
std::int32_t DelaySecondsToPosition(std::int32_t seconds);

}  // namespace gw
