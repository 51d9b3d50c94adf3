/*
 * Holds the meter range decisions as plain functions. StartingRange turns the range a meter shows
 * into whole limits, and ReadMeterLimit parses one field. CheckMeterRange runs OK's checks in
 * field order and reports only the first fault it meets. StoreMeterRange applies the result to a
 * meter's settings.
 */
#include "MinMaxModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace gw {

MeterLimits StartingRange(double shownMinimum, double shownMaximum) {
  const auto limit = [](double end) {
    // Each end is clamped to -32768..32767 before rounding, so lround never sees a value beyond
    // int32. lround rounds halves away from zero: 40000.7 gives 32767 and -3.5 gives -4.
    return static_cast<std::int32_t>(std::lround(std::clamp(end, -32768.0, 32767.0)));
  };
  // NaN or infinite ends give 0..100 before the lambda sees them.
  if (!std::isfinite(shownMinimum) || !std::isfinite(shownMaximum)) return MeterLimits{0, 100};
  const MeterLimits range{limit(shownMinimum), limit(shownMaximum)};
  // Rounding can close or reverse a range: 10.2 and 10.4 both give 10, so 0..100 is returned.
  if (range.minimum >= range.maximum) return MeterLimits{0, 100};
  return range;
}

std::optional<std::int32_t> ReadMeterLimit(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars accepts a leading minus but not a plus, so one plus is removed here and "+12" reads
  // as 12.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Empty text, text that is not a number, anything after the digits (such as "12a" or "1 2") and
  // a value beyond int32 all give nullopt.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // -32769 fits int32 and parses, but it is refused here.
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

MinMaxVerdict CheckMeterRange(std::string_view minimumText, std::string_view maximumText) {
  MinMaxVerdict verdict;
  const auto minimum = ReadMeterLimit(minimumText);
  if (!minimum) {
    verdict.field = kMinimumField;
    verdict.message = "The minimum value must be a whole number from -32768 to 32767";
    return verdict;
  }
  const auto maximum = ReadMeterLimit(maximumText);
  if (!maximum) {
    verdict.field = kMaximumField;
    verdict.message = "The maximum value must be a whole number from -32768 to 32767";
    return verdict;
  }
  // Equal limits are refused too: 5 and 5 point at the maximum field.
  if (!(*minimum < *maximum)) {
    verdict.field = kMaximumField;
    verdict.message = "The maximum value must be greater than the minimum value";
    return verdict;
  }
  verdict.range = MeterLimits{*minimum, *maximum};
  return verdict;
}

void StoreMeterRange(CMeterSettings& meter, const MeterLimits* range) {
  // Only the flags are cleared; m_nMinimum and m_nMaximum keep their last values.
  if (!range) {
    meter.m_bMinimumSet = false;
    meter.m_bMaximumSet = false;
    return;
  }
  meter.m_nMinimum = range->minimum;
  meter.m_nMaximum = range->maximum;
  meter.m_bMinimumSet = true;
  meter.m_bMaximumSet = true;
}

}  // namespace gw
