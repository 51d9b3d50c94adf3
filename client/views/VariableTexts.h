// How one UPS variable reads on the client's pages: its value with units, and the lamp of its
// state on the summary readings. Pure functions of the record (and of the current language).
#pragma once

#include "client/app/ClientTables.h"

#include <string>

namespace gw {

// The value as the pages show it: the display text (an enumerated value's name, a formatted
// date) alone for an enumerated or date variable and for a reading not given ("NA");
// otherwise the display text, one blank and the units.
std::string VariableValueText(const CVariable& variable);

// The lamp bitmaps of the summary readings (10 x 10 in the page's resources).
inline constexpr int kRedLampBitmap = 116;
inline constexpr int kYellowLampBitmap = 120;
inline constexpr int kGreyLampBitmap = 128;
// A variable's state as a reading lamp: 1 red, 2 yellow, anything else grey.
int ReadingLampBitmap(std::int32_t state);

}  // namespace gw
