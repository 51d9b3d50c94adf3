// Dates in the order and with the small words and separators each of the client's languages
// uses: written out with the month's name ("December 16, 2026", "16 décembre 2026",
// "16. Dezember 2026", "16 de diciembre de 2026"; the name comes already in that language), and
// the short day and month of a time axis ("12/16", "16/12", "16.12."). Pure; any thread.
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

// The day and month in two digits each, in `language`'s order with its separator: English
// "12/16", French and Spanish "16/12", German "16.12."; any other code writes English.
std::string DayMonthText(std::string_view language, int month, int day);

}  // namespace gw
