/*
 * Decides what the schedule dialog shows from schedule items: which days of a shown month get a
 * mark, which items list under a selected day, the texts of the list's columns, how far paging may
 * go and how wide the columns are. ReadScheduleReply splits a reply body into ScheduleFields, and
 * ListedShutdownOf moves a stored shutdown to the time it is listed at. Days are std::chrono
 * sys_days, so dates compare and step by whole days. A month's marks are indexed by day number,
 * from 1 to the month's last day.
 */
#include "ScheduleModel.h"

#include <algorithm>

#include "common/ControlParameters.h"
#include "common/LenientNumbers.h"

#include <chrono>
#include <cstdio>

namespace gw {

namespace {

namespace chrono = std::chrono;

// Example: a shutdown stored at 12/31/2023 23:57 is listed as 01/01/2024 00:02.
constexpr int kShutdownLeadSeconds = 300;  // the server keeps a scheduled shutdown this much earlier
constexpr ShownMonth kFirstMonth{1, 1990};
constexpr ShownMonth kLastMonth{12, 2037};

// Example: DayOf(32, 1, 2024) is February 1, 2024.
chrono::sys_days DayOf(int day, int month, int year) {
  // A day past the month's last runs on into the next month.
  return chrono::sys_days(chrono::year(year) / chrono::month(static_cast<unsigned>(month)) / chrono::day(1)) +
         chrono::days(day - 1);
}

chrono::sys_days ItemDay(const CScheduleItem& item) { return DayOf(item.GetDay(), item.GetMonth(), item.GetYear()); }

// Example: February 2024 gives 29, and February 2023 gives 28.
int LastDayOf(int month, int year) {
  const chrono::year_month_day_last last{chrono::year(year),
                                         chrono::month_day_last(chrono::month(static_cast<unsigned>(month)))};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

chrono::weekday WeekdayOf(chrono::sys_days day) { return chrono::weekday(day); }

// Months are counted from year 0, so paging is plain addition: January 1990 is 23880 and December
// 2037 is 24455.
int Index(ShownMonth shown) { return shown.year * 12 + shown.month - 1; }

}  // namespace

// The body is a date, time, frequency and action separated by commas, and fewer than three commas
// gives nothing. The date and time stay unchecked text here and are left to MakeScheduleItem.
// Example: "01/15/2024,08:30,1,2" gives frequency 1 and action 2.
std::optional<ScheduleFields> ReadScheduleReply(std::string_view body) {
  std::string_view rest = body;
  std::string_view parts[3];
  for (std::string_view& part : parts) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    part = rest.substr(0, comma);
    rest = rest.substr(comma + 1);
  }
  // Whatever follows the third comma is the action text, and both numbers must pass
  // IsDecimalInteger before LenientInt reads them.
  if (!IsDecimalInteger(parts[2]) || !IsDecimalInteger(rest)) return std::nullopt;
  ScheduleFields fields;
  fields.date = std::string(parts[0]);
  fields.time = std::string(parts[1]);
  fields.frequency = LenientInt(parts[2]);
  fields.action = LenientInt(rest);
  return fields;
}

bool IsSameAction(const CScheduleItem& item, const ScheduleFields& fields) {
  int month = 0, day = 0, year = 0;
  // Dates compare as numbers, so "1/5/2024" matches an item of 01/05/2024, while the time must
  // match as text.
  if (!ParseScheduleDate(fields.date, month, day, year)) return false;
  return month == item.GetMonth() && day == item.GetDay() && year == item.GetYear() &&
         fields.time == item.GetTimeText() && static_cast<std::uint32_t>(fields.frequency) == item.GetFrequency() &&
         fields.action == item.GetAction();
}

std::optional<ScheduleFields> ListedShutdownOf(const ScheduleFields& stored) {
  if (stored.action != kScheduleShutdownAction) return std::nullopt;
  int month = 0, day = 0, year = 0, hours = 0, minutes = 0;
  if (!ParseScheduleDate(stored.date, month, day, year) || !ParseScheduleTime(stored.time, hours, minutes)) {
    return std::nullopt;
  }
  const chrono::sys_seconds moment =
      DayOf(day, month, year) + chrono::hours(hours) + chrono::minutes(minutes) + chrono::seconds(kShutdownLeadSeconds);
  // The remainder past midnight of the new day gives its clock time, because the shift can carry
  // the date across a day, month or year.
  const chrono::sys_days listedDay = chrono::floor<chrono::days>(moment);
  const chrono::year_month_day date(listedDay);
  const chrono::hh_mm_ss<chrono::seconds> clock(moment - listedDay);
  // The years past 9999 have no four-digit date text.
  if (static_cast<int>(date.year()) > 9999) return std::nullopt;
  ScheduleFields listed = stored;
  char text[32];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  listed.date = text;
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()));
  listed.time = text;
  return listed;
}

void MarkItemDays(const CScheduleItem& item, int month, int year, DayMarks& marks) {
  const int last = LastDayOf(month, year);
  const chrono::sys_days first = DayOf(1, month, year);
  const chrono::sys_days end = DayOf(last, month, year);
  const chrono::sys_days date = ItemDay(item);
  // An item that starts after this month marks nothing in it.
  if (date > end) return;
  const std::uint8_t bit = item.GetAction() == kScheduleShutdownAction ? kShutdownMark : kUpsActionMark;
  // start is the first day of this month on or after the item's date, so an item from an earlier
  // month starts at 1.
  const int start = date >= first ? static_cast<int>((date - first).count()) + 1 : 1;
  const chrono::weekday weekday = WeekdayOf(date);
  switch (item.GetFrequency()) {
    case kFrequencyOneTime:
      // start is also 1 for an earlier date, so the date itself is checked, and a one-time item is
      // marked only inside this month.
      if (date >= first) marks[static_cast<std::size_t>(start)] |= bit;
      break;
    case kFrequencyDaily:
      for (int d = start; d <= last; ++d) marks[static_cast<std::size_t>(d)] |= bit;
      break;
    case kFrequencyWeekly:
      for (int d = start; d <= last; ++d) {
        if (WeekdayOf(DayOf(d, month, year)) == weekday) marks[static_cast<std::size_t>(d)] |= bit;
      }
      break;
    case kFrequencyMonthly: {
      // Subtracting chrono weekdays gives 0 to 6 days forward. For a Monday item in a month that
      // begins on a Wednesday, Mon - Wed is 5, so the first Monday is day 6.
      const int firstOfWeekday = 1 + static_cast<int>((weekday - WeekdayOf(first)).count());
      int target = firstOfWeekday + 7 * WeekOfMonth(item.GetDay());
      // Written in the fifth week: the last such weekday of a month that has no fifth.
      if (target > last) target -= 7;
      marks[static_cast<std::size_t>(target)] |= bit;
      break;
    }
    default:
      break;
  }
}

// Any mark other than 1 to 3, 0 included, gives StyleClr.
const char* StyleKeyOfMark(std::uint8_t mark) {
  switch (mark) {
    case 1: return "Style1";
    case 2: return "Style2";
    case 3: return "Style3";
    default: return "StyleClr";
  }
}

// Checks one selected day for the list: the day must be on or after the item's date and, for
// weekly and monthly items, fall on the item's weekday.
bool ListsOnDay(const CScheduleItem& item, int day, int month, int year) {
  const int last = LastDayOf(month, year);
  const chrono::sys_days end = DayOf(last, month, year);
  const chrono::sys_days date = ItemDay(item);
  const chrono::sys_days selected = DayOf(day, month, year);
  if (date > end) return false;
  switch (item.GetFrequency()) {
    case kFrequencyOneTime:
      return date == selected;
    case kFrequencyDaily:
      return date <= selected;
    case kFrequencyWeekly:
      return date <= selected && WeekdayOf(date) == WeekdayOf(selected);
    case kFrequencyMonthly: {
      if (date > selected || WeekdayOf(date) != WeekdayOf(selected)) return false;
      const int week = WeekOfMonth(item.GetDay());
      if (WeekOfMonth(day) == week) return true;
      // The fifth week of a month that has none is its last such weekday.
      return week == 4 && WeekOfMonth(day) == 3 && selected + chrono::days(7) > end;
    }
    default:
      return false;
  }
}

const char* WeekWord(int week) {
  static const char* const kWords[] = {"1st", "2nd", "3rd", "4th", "Last"};
  // Any index outside 0 to 4 gives "".
  return week >= 0 && week <= 4 ? kWords[week] : "";
}

// Cuts or pads to count characters, counting only UTF-8 lead bytes, so a multi-byte character is
// never split. Example: "Monthly" with 8 gives "Monthly" plus one space.
std::string FixedWidthText(const std::string& text, std::size_t count) {
  std::size_t characters = 0;
  std::size_t end = 0;
  while (end < text.size() && characters < count) {
    ++end;
    // Continuation bytes belong to the character before them.
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++characters;
  }
  return text.substr(0, end) + std::string(count - characters, ' ');
}

std::string FrequencyColumnText(const CScheduleItem& item, const std::string& shownDate) {
  const std::string name = item.GetFrequencyName();
  switch (item.GetFrequency()) {
    case kFrequencyOneTime:
      return name + " (" + shownDate + ")";
    case kFrequencyWeekly:
      return name + " (" + item.GetWeekdayName() + ")";
    case kFrequencyMonthly:
      // The padding lines up the parenthesis: "Monthly  (2nd Tuesday)" when WeekOfMonth gives 1.
      return FixedWidthText(name, 8) + " (" + WeekWord(WeekOfMonth(item.GetDay())) + " " + item.GetWeekdayName() +
             ")";
    default:
      // Daily and unknown frequencies show the name alone.
      return name;
  }
}

std::optional<ShownMonth> PageMonth(ShownMonth shown, int step) {
  const int index = Index(shown) + step;
  if (index < Index(kFirstMonth) || index > Index(kLastMonth)) return std::nullopt;
  // Example: December 2023 plus one is index 24288, giving month 24288 % 12 + 1 = 1 and year 2024.
  // A step below January 1990 or past December 2037 gives nothing.
  return ShownMonth{index % 12 + 1, index / 12};
}

std::string FirstDayText(ShownMonth shown) {
  char text[32];
  // Example: March 2024 gives "03/01/2024".
  std::snprintf(text, sizeof text, "%02i/01/%04i", shown.month, shown.year);
  return text;
}

std::string DeleteRequest(const CScheduleItem& item) {
  char text[96];
  // The date is written zero-padded, as in "703,03/05/2024,08:30,2,-1".
  std::snprintf(text, sizeof text, "%i,%s,%s,%i,%i", 703, item.GetDateText().c_str(), item.GetTimeText().c_str(),
                static_cast<int>(item.GetFrequency()), item.GetAction());
  return text;
}

ScheduleColumnWidths ScheduleColumns(int viewportWidth, int screenWidth, int timeWidth, int actionNeeds,
                                     int frequencyNeeds) {
  timeWidth = std::max(timeWidth, kScheduleTimeWidth);
  int room = viewportWidth - 51 - timeWidth;
  // A screen at most 800 pixels wide gives the two text columns 18 pixels more.
  if (screenWidth <= 800) room += 18;
  // A floor of 2 keeps both widths non-negative: 2 gives action 1 and frequency 0.
  if (room < 2) room = 2;
  // The action gets the lower half and the frequency the rest less one. Example: viewport 500,
  // screen 1024 and a time width of 60 not below kScheduleTimeWidth give room 389, action 194 and
  // frequency 194. An action needing 220, with frequencies needing 150, then takes 26 of the 44
  // spare pixels, leaving 220 and 168.
  ScheduleColumnWidths widths{room / 2, timeWidth, room - room / 2 - 1};
  // A long action name (a translated "Operating System Shutdown") takes what the frequencies
  // leave over; neither column is cut for the other.
  if (widths.action < actionNeeds) {
    const int spare = std::max(0, widths.frequency - std::max(frequencyNeeds, 0));
    const int taken = std::min(actionNeeds - widths.action, spare);
    widths.action += taken;
    widths.frequency -= taken;
  }
  return widths;
}

}  // namespace gw
