#include "setup/PollRate.h"

#include "common/TranslateText.h"

#include <algorithm>
#include <cstdio>

namespace gw::setup {

int PollStepsFromMilliseconds(std::int32_t milliseconds) {
  return std::clamp<std::int32_t>(milliseconds / kPollStepMilliseconds, kMinPollSteps, kMaxPollSteps);
}

std::int32_t PollIntervalFromSteps(long steps) {
  return static_cast<std::int32_t>(std::clamp<long>(steps, kMinPollSteps, kMaxPollSteps)) * kPollStepMilliseconds;
}

std::string PollRateText(int steps) {
  const double seconds = steps * 0.25;
  const std::string unit = TranslateText(steps == 4 ? "second" : "seconds", TRANSLATE_SERVER);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f ", seconds);
  return text + unit;
}

}  // namespace gw::setup
