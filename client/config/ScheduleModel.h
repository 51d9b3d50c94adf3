// What the Schedule Command dialog decides: which replies add or remove an item, which days of
// the month shown carry a mark, which items the selected day lists and with which texts, where
// "<<" and ">>" page to, and the delete request. The dialog keeps the items (CScheduleItem) and
// maps its controls onto these functions.
//
// Day marks: one byte per day of the month shown, indexed by the day (1..31; place 0 unused);
// bit 1 an operating-system shutdown falls on the day, bit 2 a UPS action.
// Weeks of the month: the week of a day is (day - 1) / 7, 0 to 4; a monthly action falls on the
// day of its weekday in the same week, or, written in the fifth week, on the last such weekday
// of a month that has no fifth.
// Pure functions; no Qt; any thread.
#pragma once

#include "client/config/ScheduleItem.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

// The fields of a schedule reply or notice body: "{date},{time},{frequency},{action}".
struct ScheduleFields {
  std::string date;
  std::string time;
  std::int32_t frequency = 0;
  std::int32_t action = 0;
};

// All four fields, the last two decimal integers; nullopt when a field is missing or is no
// number (such a text neither adds nor removes anything).
std::optional<ScheduleFields> ReadScheduleReply(std::string_view body);

// Whether `item` is the action the fields describe: the same calendar day (the date read as
// numbers, so "2/5/2027" is "02/05/2027"), the same time text, frequency and action.
bool IsSameAction(const CScheduleItem& item, const ScheduleFields& fields);

// The fields of an operating-system shutdown as the client lists it, from the stored moment the
// server's scheduler names when it drops one: five minutes later on the calendar. nullopt for
// another action or a date or time that cannot be read.
std::optional<ScheduleFields> ListedShutdownOf(const ScheduleFields& stored);

// The day marks of the month shown.
using DayMarks = std::array<std::uint8_t, 32>;
inline constexpr std::uint8_t kShutdownMark = 1;
inline constexpr std::uint8_t kUpsActionMark = 2;
// Adds the days on which `item` falls in `month` of `year` to `marks`.
void MarkItemDays(const CScheduleItem& item, int month, int year, DayMarks& marks);
// The style key of a mark byte: "Style1", "Style2", "Style3", else "StyleClr".
const char* StyleKeyOfMark(std::uint8_t mark);

// The week of the month (0..4) of a day.
inline int WeekOfMonth(int day) { return (day - 1) / 7; }

// Whether the list of day `day` of `month` of `year` shows `item`. A day past the month's last
// counts as that many days into the month after.
bool ListsOnDay(const CScheduleItem& item, int day, int month, int year);

// The list's texts: the frequency column ("%-s (%s)", "%-s", "%-s (%s)", "%-8.8s (%s %s)") with
// `shownDate` the item's date in the user's layout for a one-time action.
std::string FrequencyColumnText(const CScheduleItem& item, const std::string& shownDate);
// "1st", "2nd", "3rd", "4th" or "Last" for weeks 0 to 4.
const char* WeekWord(int week);
// The first `count` characters of UTF-8 `text`, padded with blanks to `count`.
std::string FixedWidthText(const std::string& text, std::size_t count);

// The month "<<" (-1) or ">>" (+1) pages to; nullopt beyond January 1990 and December 2037.
struct ShownMonth {
  int month = 1;
  int year = 1990;
  bool operator==(const ShownMonth&) const = default;
};
std::optional<ShownMonth> PageMonth(ShownMonth shown, int step);
// "MM/01/YYYY", the first day of a month as the calendar takes it.
std::string FirstDayText(ShownMonth shown);

// "703,{date},{time},{frequency},{action}" for `item`.
std::string DeleteRequest(const CScheduleItem& item);

// The list's column widths in pixels for a viewport `viewportWidth` wide on a screen
// `screenWidth` wide: action, time, frequency. The time column is `timeWidth` wide, the widest
// time of day on the user's clock in the list's font, and never narrower than
// kScheduleTimeWidth; the text columns share what is left, half each, but the action column
// takes what its longest name needs (`actionNeeds`) from what the frequency column has beyond
// its own widest text (`frequencyNeeds`).
struct ScheduleColumnWidths {
  int action = 0;
  int time = 0;
  int frequency = 0;
  bool operator==(const ScheduleColumnWidths&) const = default;
};
inline constexpr int kScheduleTimeWidth = 75;
ScheduleColumnWidths ScheduleColumns(int viewportWidth, int screenWidth, int timeWidth, int actionNeeds = 0,
                                     int frequencyNeeds = 0);

}  // namespace gw
