// How the client's language writes what is not a word of its language file: the short names of
// the weekdays and the decimal mark, from the language's locale. Any thread.
#pragma once

#include <string>

namespace gw {

// The short name of a weekday, 1 (Sunday) to 7, in the client's language ("Di." in German,
// "Tue" in English); "" outside 1 to 7.
std::string ClientShortDayName(int weekday);
// The mark between a number's whole part and its decimals in the client's language.
char ClientDecimalMark();

}  // namespace gw
