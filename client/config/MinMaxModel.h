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

struct MeterRange {
  std::int32_t minimum = 0;
  std::int32_t maximum = 100;
  bool operator==(const MeterRange&) const = default;
};

// The meter's own limits where set (else 0); 0 and 100 when the two are equal.
MeterRange StartingRange(const CMeterSettings& meter);

// A field's text as a limit: optional blanks around an optional sign and digits, within
// -32768..32767; nullopt for anything else.
std::optional<std::int32_t> ReadMeterLimit(std::string_view text);

// What OK decides: the range to store, or the field at fault with its message.
struct MinMaxVerdict {
  std::optional<MeterRange> range;
  int field = 0;
  std::string message;
};
MinMaxVerdict CheckMeterRange(std::string_view minimumText, std::string_view maximumText);

// OK: the meter takes the range as its own limits. "Default" (`range` null): the meter drops its
// own limits, keeping the stored values.
void StoreMeterRange(CMeterSettings& meter, const MeterRange* range);

}  // namespace gw
