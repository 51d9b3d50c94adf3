/*
 * Turns the server's date and time texts into checked numbers and builds schedule items from them,
 * handing out item numbers from one counter kept in this file. MakeScheduleItem takes a number
 * first and then runs ParseScheduleDate and ParseScheduleTime, so an entry that fails still uses
 * up its number. The naming methods look English words up by index and pass them through
 * TranslateText. Action names come from the caller's control table, with -1 kept apart for the
 * shutdown.
 */
#include "ScheduleItem.h"

#include "common/TranslateText.h"

#include <chrono>
#include <cstdio>

namespace gw {

namespace {

// The second argument TranslateText gets for the client's own words; kDriverTextKind is used only
// for a control's name.
constexpr int kClientTextKind = 0;
constexpr int kDriverTextKind = 1;

// One counter for the client's run: the dialog finds its items by number, across openings.
std::int32_t g_lastItemNumber = 0;

// Indexed by weekday minus one in WeekdayEnglishName, and by frequency value in
// FrequencyEnglishName.
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kFrequencies[] = {"One-Time", "Daily", "Weekly", "Monthly"};

// Leading decimal digits of `text` (at most 9 read); false when there are none or anything follows.
bool ReadWholeNumber(std::string_view text, int& value) {
  // Nine digits at most keeps the value inside an int, since 999999999 is the largest it can read.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

bool ParseScheduleDate(std::string_view text, int& month, int& day, int& year) {
  const std::size_t first = text.find('/');
  if (first == std::string_view::npos) return false;
  const std::size_t second = text.find('/', first + 1);
  if (second == std::string_view::npos) return false;
  // Everything after the second slash is the year, so a third slash leaves a non-digit in it and
  // the date fails.
  const std::string_view yearText = text.substr(second + 1);
  // A two-digit year would be a guess at the century.
  if (yearText.size() <= 2) return false;
  int m = 0, d = 0, y = 0;
  if (!ReadWholeNumber(text.substr(0, first), m) || !ReadWholeNumber(text.substr(first + 1, second - first - 1), d) ||
      !ReadWholeNumber(yearText, y)) {
    return false;
  }
  // The calendar types keep only the low bits of a day or month beyond their range.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  // ok() rejects a day the month lacks, so "2/29/2023" fails and "2/29/2024" passes. The outputs
  // are written only after every check has passed.
  if (!date.ok()) return false;
  month = m;
  day = d;
  year = y;
  return true;
}

bool ParseScheduleTime(std::string_view text, int& hours, int& minutes) {
  // The exact length makes "9:05" and "09:5" fail, so no single digits or spaces get through.
  if (text.size() != 5 || text[2] != ':') return false;
  int h = 0, m = 0;
  for (const std::size_t i : {0u, 1u, 3u, 4u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  h = (text[0] - '0') * 10 + (text[1] - '0');
  m = (text[3] - '0') * 10 + (text[4] - '0');
  if (h > 23 || m > 59) return false;
  hours = h;
  minutes = m;
  return true;
}

std::unique_ptr<CScheduleItem> MakeScheduleItem(std::string_view date, std::string_view time, std::uint32_t frequency,
                                                std::int32_t action) {
  // The number is taken before parsing, so a rejected entry still consumes one; the first item
  // gets 1.
  const std::int32_t number = ++g_lastItemNumber;
  int month = 0, day = 0, year = 0, hours = 0, minutes = 0;
  if (!ParseScheduleDate(date, month, day, year) || !ParseScheduleTime(time, hours, minutes)) return nullptr;
  std::unique_ptr<CScheduleItem> item(new CScheduleItem());
  item->m_itemNumber = number;
  item->m_month = month;
  item->m_day = day;
  item->m_year = year;
  item->m_time = std::string(time);
  item->m_hours = hours;
  item->m_minutes = minutes;
  item->m_frequency = frequency;
  item->m_action = action;
  return item;
}

// Reads the counter without advancing it.
std::int32_t NextScheduleItemNumber() { return g_lastItemNumber + 1; }

const char* FrequencyEnglishName(std::uint32_t frequency) {
  return frequency < std::size(kFrequencies) ? kFrequencies[frequency] : "Unknown";
}

const char* WeekdayEnglishName(int weekday) { return weekday >= 1 && weekday <= 7 ? kWeekdays[weekday - 1] : ""; }

std::string CScheduleItem::GetDateText() const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", m_month, m_day, m_year);
  return text;
}

std::string CScheduleItem::GetFrequencyName() const {
  return TranslateText(FrequencyEnglishName(m_frequency), kClientTextKind);
}

std::string CScheduleItem::GetWeekdayName() const {
  const std::chrono::weekday weekday{std::chrono::sys_days(std::chrono::year_month_day{
      std::chrono::year(m_year), std::chrono::month(static_cast<unsigned>(m_month)),
      std::chrono::day(static_cast<unsigned>(m_day))})};
  // c_encoding counts Sunday as 0, one below the 1-based index WeekdayEnglishName takes, so a
  // Sunday gives 0 + 1 = 1, "Sunday".
  return TranslateText(WeekdayEnglishName(static_cast<int>(weekday.c_encoding()) + 1), kClientTextKind);
}

std::string CScheduleItem::GetActionName(std::span<const CUserControl> controls) const {
  return ScheduleActionName(m_action, controls);
}

std::string ScheduleActionName(std::int32_t action, std::span<const CUserControl> controls) {
  if (action == kScheduleShutdownAction) return TranslateText("Operating System Shutdown", kClientTextKind);
  // Any other negative action, and any index past the end of the table, gives an empty name.
  if (action < 0 || static_cast<std::size_t>(action) >= controls.size()) return {};
  // A control's name is a driver text, shown as the Add Action dialog's list shows it.
  return TranslateText(controls[static_cast<std::size_t>(action)].Name, kDriverTextKind);
}

}  // namespace gw
