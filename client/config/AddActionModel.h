// What the Add Action dialog decides: its title, whether "One-Time" may be chosen, the hour
// range of the user's clock, the entries of its action list, the reading of the typed hour and
// minute, the check of a one-time action's moment against the present, and request 702.
//
// The present comes from ScheduleNow, the local clock unless a test has set another with
// SetScheduleClock. Moments are local wall-clock times in whole seconds; a target time of day
// takes the present's second, so every comparison below works in whole minutes.
// No Qt. SetScheduleClock and ScheduleNow: GUI thread only; the rest is pure.
#pragma once

#include "common/UpsRecords.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

using ScheduleClock = std::function<std::chrono::local_seconds()>;
// An empty clock restores the local clock.
void SetScheduleClock(ScheduleClock clock);
std::chrono::local_seconds ScheduleNow();

// "Add Action - Friday, December 11, 2026", with the translated "Add Action", weekday and month
// given; the date in the order of `language` ("Freitag, 11. Dezember 2026").
std::string AddActionTitle(const std::string& addAction, const std::string& weekdayName, const std::string& monthName,
                           int day, int year, std::string_view language);

// Whether the day lies before the present's day (then it can take no one-time action).
bool IsBeforeToday(int day, int month, int year, std::chrono::local_seconds now);

struct HourRange {
  int lowest = 0;
  int highest = 23;
};
// 0 to 23 on the 24-hour clock, 1 to 12 on the 12-hour clock.
HourRange HoursOf(bool twentyFourHour);
inline constexpr int kLowestMinute = 0;
inline constexpr int kHighestMinute = 59;

// A typed number read as a decimal number (text that is none reads as 0), held within the range.
int ReadClampedField(std::string_view text, int lowest, int highest);
// A spin position held within the range.
int ClampToRange(long value, int lowest, int highest);
// "%02i".
std::string TwoDigits(int value);

// The hour of the day 0..23 of an hour of the user's clock: on the 12-hour clock 12 AM is 0,
// 12 PM stays 12 and 1 PM to 11 PM add 12.
int DayHour(int hour, bool twentyFourHour, bool pm);

// The entries of the action list: the schedulable controls (Schedule 1) by their table index
// and the operating-system shutdown (-1), each by its translated name, sorted ascending by
// that name (byte order). `translate(name, driverText)` gives a control's name (a driver text)
// or "Operating System Shutdown" (a client text) in the user's language.
struct ActionEntry {
  std::string text;
  std::int32_t handle = 0;
  bool operator==(const ActionEntry&) const = default;
};
std::vector<ActionEntry> ActionEntries(std::span<const CUserControl> controls,
                                       const std::function<std::string(const std::string&, bool)>& translate);

// The check of a one-time action at hour:minute (0..23, 0..59) of the day against the present;
// the English refusal text, or nullopt when it may be sent. The shutdown (-1) must lie more
// than six minutes after the present; any other action in a later minute than the present's.
std::optional<std::string> CheckOneTimeMoment(int day, int month, int year, int hour, int minute, std::int32_t action,
                                              std::chrono::local_seconds now);

// "702,MM/DD/YYYY,HH:MM,{frequency},{action}".
std::string AddActionRequest(int day, int month, int year, int hour, int minute, int frequency, std::int32_t action);

}  // namespace gw
