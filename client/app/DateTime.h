// The client's date and time texts in the user's layouts, and the reading of a typed date.
// Pure functions of their arguments and of the two display options below, which the
// user-interface thread sets from client.ini and the Display Options dialog; the log parsers'
// worker threads read them too, so they are atomic.
//
// Date layouts: 0 "MM/DD/YYYY" (also any unknown layout), 1 "MM-DD-YYYY", 2 "DD/MM/YYYY",
// 3 "DD-MM-YYYY", 4 "YYYY/MM/DD", 5 "YYYY-MM-DD", 6 the long form "April  7, 1998" (the month's
// name translated, the day right-aligned in two places), in another language in that language's
// order ("7. April 1998", "7 avril 1998", "7 de abril de 1998").
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// The user's date layout (0..5) and clock, as FormatDate (layout -1) and FormatTimeText use them.
void SetUserDateLayout(std::int32_t layout);
std::int32_t UserDateLayout();
void SetTwentyFourHourClock(bool on);
bool TwentyFourHourClock();

// Layout -1 is the user's layout.
std::string FormatDate(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t layout);
std::string FormatDateText(std::chrono::year_month_day date, std::int32_t layout);
// "YYYYMMDD" (as the log files name their days); fields that are not digits read as 0.
std::string FormatDateDigits(std::string_view digits, std::int32_t layout);

// A date typed in layout 0..5: two separators ("/" for 0, 2, 4; "-" for 1, 3, 5), the parts
// read as decimal numbers in the layout's order; refused unless the year lies in 1990..2037,
// the month in 1..12 and the day in the month.
std::optional<std::chrono::year_month_day> ParseDateText(std::string_view text, std::int32_t layout);

// A time of day (seconds since midnight, 0..86399) as "HH:MM:SS", or on the 12-hour clock as
// "hh:MM:SS AM" / "PM" with the translated word.
std::string FormatTimeText(std::chrono::seconds timeOfDay, bool twentyFourHour);
std::string FormatTimeText(std::chrono::seconds timeOfDay);  // by the user's clock
// The time of day hours:minutes:seconds, taken modulo one day.
std::string FormatTimestamp(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

// Today's date on this computer's clock.
std::chrono::year_month_day LocalToday();

// "January" .. "December" in English; "" for any other number.
std::string MonthName(std::int32_t month);

}  // namespace gw
