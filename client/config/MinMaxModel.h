// What the meter range dialog decides: the range it opens with, the checks of OK and how the
// meter's settings change. A limit is a whole number -32768..32767; the minimum must lie below
// the maximum. Messages are English; the dialog translates them. Pure; any thread.
#pragma once

#include "client/config/ClientSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

inline constexpr int kMinimumField = 510;
inline constexpr int kMaximumField = 513;

struct MeterLimits {
  std::int32_t minimum = 0;
  std::int32_t maximum = 100;
  bool operator==(const MeterLimits&) const = default;
};

// The limits the dialog opens with: the range the meter shows (its own, the server's or 0..100),
// each end rounded to a whole limit; 0 and 100 when that leaves no range.
MeterLimits StartingRange(double shownMinimum, double shownMaximum);

// A field's text as a limit: optional blanks around an optional sign and digits, within
// -32768..32767; nullopt for anything else.
std::optional<std::int32_t> ReadMeterLimit(std::string_view text);

// What OK decides: the range to store, or the field at fault with its message.
struct MinMaxVerdict {
  std::optional<MeterLimits> range;
  int field = 0;
  std::string message;
};
MinMaxVerdict CheckMeterRange(std::string_view minimumText, std::string_view maximumText);

// OK: the meter takes the range as its own limits. "Default" (`range` null): the meter drops its
// own limits, keeping the stored values.
void StoreMeterRange(CMeterSettings& meter, const MeterLimits* range);

}  // namespace gw
