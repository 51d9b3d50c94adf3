// The checks a user control's parameter value passes before request 600 stores it. A value
// ends up in the command written to the UPS (in place of "[X]"), so it must be what its
// parameter says it is:
//   integer      a decimal integer ("-5", " 12"), within Minimum..Maximum
//   floating     a decimal number ("0.5", "-1e2"), within Minimum..Maximum
//   enumerated   a decimal integer that is a position in EnumValues (0 = the first item)
//   text, date   printable ASCII characters only
// A range applies only when Maximum is above Minimum (a driver that gives none sets both 0).
// Control characters never pass, whatever the type. Pure functions.
#pragma once

#include "common/UpsRecords.h"

#include <string>
#include <string_view>

// Whether `value` may be stored in parameter `slot` (0..4) of `control`. When not, `why` says
// what is wrong, for the log.
bool ParameterValueFits(const CUserControl& control, int slot, std::string_view value, std::string& why);

// Whether `text` is a decimal integer: optional leading blanks, an optional sign, digits, and
// nothing else.
bool IsDecimalInteger(std::string_view text);
