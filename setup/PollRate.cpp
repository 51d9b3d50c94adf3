#include "setup/PollRate.h"

#include "common/TranslateText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gw::setup {
namespace {

// How a language writes a period with two decimals, and which of them take the singular.
struct NumberForm {
  char decimalMark;
  bool singularAtOne;     // 1.00 alone takes the singular (English)
  bool singularBelowTwo;  // every period under 2 does (French: "0,50 seconde", "1,75 seconde")
};

// German and Spanish put a number with decimals in the plural, "1,00 Sekunden", "1,00 segundos".
NumberForm PeriodForm(const std::string& language) {
  if (language == "FR") return {',', false, true};
  if (language == "GE" || language == "SP") return {',', false, false};
  return {'.', true, false};
}

}  // namespace

int PollStepsFromMilliseconds(std::int32_t milliseconds) {
  return std::clamp<std::int32_t>(milliseconds / kPollStepMilliseconds, kMinPollSteps, kMaxPollSteps);
}

std::int32_t PollIntervalFromSteps(long steps) {
  return static_cast<std::int32_t>(std::clamp<long>(steps, kMinPollSteps, kMaxPollSteps)) * kPollStepMilliseconds;
}

std::string PollRateText(int steps) {
  const NumberForm form = PeriodForm(CurrentLanguage());
  const bool one = form.singularBelowTwo ? steps < 8 : steps == 4 && form.singularAtOne;
  const std::string unit = TranslateText(one ? "second" : "seconds", TRANSLATE_SERVER);
  // Whole hundredths, so that no C locale of the process decides the decimal mark.
  const long hundredths = std::labs(static_cast<long>(steps) * 25);
  char text[64];
  std::snprintf(text, sizeof text, "%s%ld%c%02ld ", steps < 0 ? "-" : "", hundredths / 100, form.decimalMark,
                hundredths % 100);
  return text + unit;
}

}  // namespace gw::setup
