// A date written out with its month's name, in the order and with the small words each of the
// client's languages uses: "December 16, 2026", "16 décembre 2026", "16. Dezember 2026",
// "16 de diciembre de 2026". The month's name comes already in that language. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace gw {

// How English writes the day: as it is ("7"), padded to two places with a blank (" 7") or with a
// zero ("07").
enum class DayPadding { None, Blank, Zero };

// `language` is a language file's code ("EN", "FR", "GE", "SP"); any other code writes English.
// The other languages write the day as it is, without padding.
std::string LongDateText(std::string_view language, std::string_view monthName, int day, int year,
                         DayPadding englishDay = DayPadding::Blank);

}  // namespace gw
