// What one address's budget of refusal lines (RefusalLog.h) may let through while a test runs.
#pragma once

#include "server/service/RefusalLog.h"

#include <chrono>
#include <cstddef>

namespace gw::test {

// The most refusal lines one address may have written in `elapsed` (measured around everything
// that could write them): its burst, and one for each refill period that passed meanwhile, so
// that a slow machine earns the lines of the time it took.
inline std::size_t MostRefusalLinesWithin(std::chrono::steady_clock::duration elapsed) {
  return static_cast<std::size_t>(kRefusalBurst + elapsed / kRefusalRefill);
}

}  // namespace gw::test
