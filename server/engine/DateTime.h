// CDateTime: a local date and time of day in whole seconds, with the calendar arithmetic the
// scheduler and the log-file names need. The date is a day number that counts days
// continuously (day 0 is 1 January 1970, earlier days are negative), so adding days and taking
// the difference of two dates are plain integer operations.
//
// A plain value: copied freely, owns nothing, no clock of its own. The current time comes from
// a CCalendarClock (CalendarClock.h), so that tests can move it. Any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

class CCalendarClock;

class CDateTime {
 public:
  // Midnight at the start of day 0 (1 January 1970).
  CDateTime() = default;
  // That moment. Values outside their ranges carry into the next larger part, as a calendar
  // does: month 13 is January of the next year, day 0 the last day of the month before,
  // hour 24 midnight of the next day, negative values count back.
  CDateTime(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
            std::int64_t minute, std::int64_t second);

  // Sets the value to the clock's current local date and time.
  void Now(const CCalendarClock& clock);

  // This value minus `other`, in seconds.
  std::int64_t SecondsSince(const CDateTime& other) const;
  // Moves the date by `days` (negative moves back); the time of day stays.
  void AddDays(std::int64_t days);
  // Adds `seconds` to the time of day, carrying whole days into the date (or borrowing them).
  void AddSeconds(std::int64_t seconds);

  // The date decides; on the same date the time of day decides.
  auto operator<=>(const CDateTime&) const = default;
  bool operator==(const CDateTime&) const = default;

  std::int64_t Year() const;
  int Month() const;  // 1..12
  int Day() const;    // 1..31
  int Hour() const { return m_timeOfDay / 3600; }
  int Minute() const { return m_timeOfDay / 60 % 60; }
  int Second() const { return m_timeOfDay % 60; }
  // 0 Monday, 1 Tuesday, ... 6 Sunday.
  int Weekday() const;

  std::int64_t DayNumber() const { return m_day; }
  std::int32_t TimeOfDay() const { return m_timeOfDay; }  // 0..86399

 private:
  struct CivilDate {
    std::int64_t year;
    int month;
    int day;
  };
  CivilDate Civil() const;

  std::int64_t m_day = 0;         // days since 1 January 1970
  std::int32_t m_timeOfDay = 0;   // seconds since midnight, 0..86399
};

// The written moment of a scheduled action: `date` "MM/DD/YYYY" and `time` "HH:MM", seconds 0.
// Each part is read leniently as a decimal number; a missing part (no separator) reads 0, and
// the calendar carries what is out of range.
CDateTime ScheduledMoment(std::string_view date, std::string_view time);
