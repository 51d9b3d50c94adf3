// How the client's language writes what is not a word of its language file: the short names of
// the weekdays, from the language's locale (its decimal mark: client/framework/DecimalText.h).
// Any thread.
#pragma once

#include <string>

namespace gw {

// The short name of a weekday, 1 (Sunday) to 7, in the client's language ("Di." in German,
// "Tue" in English); "" outside 1 to 7.
std::string ClientShortDayName(int weekday);

}  // namespace gw
