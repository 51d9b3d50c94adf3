/*
 * Works out everything the Add Action dialog decides without any widgets: the title, whether a day
 * is past, the hour range, reading typed fields, the action list, the check of a one-time moment
 * and the text of request 702. Every moment is a local wall-clock time in whole seconds, and the
 * present comes from ScheduleNow. A test can swap that present in through SetScheduleClock, and an
 * empty clock falls back to the system's local time. The functions take the present as an
 * argument, so they read no clock of their own.
 */
#include "AddActionModel.h"

#include "common/LongDate.h"

#include "common/LenientNumbers.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace gw {

namespace {

namespace chrono = std::chrono;

// A function-local static, so the installed test clock lives for the whole program; a
// default-constructed (empty) function means no test clock.
ScheduleClock& Clock() {
  static ScheduleClock clock;
  return clock;
}

chrono::local_seconds LocalClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const chrono::year_month_day day{chrono::year(local.tm_year + 1900),
                                   chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                   chrono::day(static_cast<unsigned>(local.tm_mday))};
  // tm_sec may be 60 on a leap second, so it is held at 59 to keep the moment inside its minute.
  return chrono::local_days(day) + chrono::hours(local.tm_hour) + chrono::minutes(local.tm_min) +
         chrono::seconds(std::min(local.tm_sec, 59));
}

chrono::local_days LocalDay(int day, int month, int year) {
  // Adds day - 1 days to the first of the month, so an out-of-range day rolls over: day 32 of
  // January gives February 1.
  return chrono::local_days(chrono::year(year) / chrono::month(static_cast<unsigned>(month)) / chrono::day(1)) +
         chrono::days(day - 1);
}

constexpr chrono::seconds kShutdownLeeway{360};

}  // namespace

void SetScheduleClock(ScheduleClock clock) { Clock() = std::move(clock); }

chrono::local_seconds ScheduleNow() { return Clock() ? Clock()() : LocalClockNow(); }

std::string AddActionTitle(const std::string& addAction, const std::string& weekdayName, const std::string& monthName,
                           int day, int year, std::string_view language) {
  return addAction + " - " + weekdayName + ", " + LongDateText(language, monthName, day, year, DayPadding::None);
}

bool IsBeforeToday(int day, int month, int year, chrono::local_seconds now) {
  // Both sides are whole days, so any time on the given day counts as today, not as before it.
  return LocalDay(day, month, year) < chrono::floor<chrono::days>(now);
}

HourRange HoursOf(bool twentyFourHour) { return twentyFourHour ? HourRange{0, 23} : HourRange{1, 12}; }

int ClampToRange(long value, int lowest, int highest) {
  return static_cast<int>(std::clamp<long>(value, lowest, highest));
}

int ReadClampedField(std::string_view text, int lowest, int highest) {
  return ClampToRange(LenientInt(text), lowest, highest);
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02i", value);
  return text;
}

int DayHour(int hour, bool twentyFourHour, bool pm) {
  if (twentyFourHour) return hour;
  // 12-hour examples: 12 PM stays 12, 3 PM gives 15, 12 AM gives 0 and 3 AM stays 3.
  if (pm) return hour == 12 ? 12 : hour + 12;
  return hour == 12 ? 0 : hour;
}

std::vector<ActionEntry> ActionEntries(std::span<const CUserControl> controls,
                                       const std::function<std::string(const std::string&, bool)>& translate) {
  std::vector<ActionEntry> entries;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // The handle is the control's index in the table passed in, which the server request carries
    // as the action.
    if (controls[i].Schedule == 1) entries.push_back({translate(controls[i].Name, true), static_cast<std::int32_t>(i)});
  }
  entries.push_back({translate("Operating System Shutdown", false), -1});
  // A stable sort on std::string's operator<, so the order is by bytes and entries with equal
  // names keep their order, controls before the shutdown.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ActionEntry& a, const ActionEntry& b) { return a.text < b.text; });
  return entries;
}

std::optional<std::string> CheckOneTimeMoment(int day, int month, int year, int hour, int minute, std::int32_t action,
                                              chrono::local_seconds now) {
  // The target takes the present's second, so each comparison works in whole minutes. At 10:00:30,
  // a shutdown at 10:06 gives 10:06:30, which is not later than now + 360 s and is refused, while
  // 10:07 passes.
  const chrono::seconds second = now - chrono::floor<chrono::minutes>(now);
  const chrono::local_seconds target = LocalDay(day, month, year) + chrono::hours(hour) + chrono::minutes(minute) + second;
  if (action == -1) {
    // The server keeps the shutdown five minutes earlier and drops one whose moment has
    // passed: seven minutes leave it at least one ahead.
    if (target <= now + kShutdownLeeway) {
      return std::string("The sheduled time for an operating system shutdown must be at least 7 minutes from now");
    }
    return std::nullopt;
  }
  // The server drops a one-time action whose minute has begun at its next schedule restart,
  // before it could run.
  if (target <= now) return std::string("One-time actions can not be scheduled in the past");
  return std::nullopt;
}

std::string AddActionRequest(int day, int month, int year, int hour, int minute, int frequency, std::int32_t action) {
  char text[96];
  // The date goes out as month/day/year, with zero-padded two-digit fields and a four-digit year.
  std::snprintf(text, sizeof text, "702,%02i/%02i/%04i,%02i:%02i,%i,%i", month, day, year, hour, minute, frequency,
                action);
  return text;
}

}  // namespace gw
