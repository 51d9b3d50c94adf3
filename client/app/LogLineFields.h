// Reading the lines of the server's log files. A line is fields separated by ","; its first
// four are the date and time ("1998,04,07,13:05:09"); the last field of an event line is a text
// that may itself hold ",". Numbers are read leniently (leading blanks and a sign, digits up to
// the first other character, no digits give 0), so a damaged field reads as a number all the
// same and never stops the reading. Pure functions and plain values: any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

// Takes a line apart field by field.
class LogFields {
 public:
  explicit LogFields(std::string_view line) : m_rest(line) {}

  // The text up to the next "," (the whole rest when there is none); afterwards the rest
  // starts behind that ",". A line with no field left gives "".
  std::string_view Next();
  // What is left of the line, commas included.
  std::string_view Rest() const { return m_rest; }
  // Whether a "," ended the field taken last (so that more of the line follows).
  bool Ended() const { return m_ended; }

 private:
  std::string_view m_rest;
  bool m_ended = true;
};

// The date and time fields of a log line.
struct LogTime {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;

  // year x 10000 + month x 100 + day, the number "%04d%02d%02d" gives, when each field fits its
  // places (year 0..9999, month and day 0..99); -1, below every range, for a line whose fields
  // do not (a damaged line, whose digits could otherwise run together into another date).
  std::int64_t DateKey() const;
  // hours x 3600 + minutes x 60 + seconds brought into 0..86399 (a negative sum counts back
  // from 86400).
  std::int32_t SecondsOfDay() const;
  // Whether year/month/day is a day of the calendar.
  bool IsCalendarDate() const;
};

// Reads the first four fields of `fields` as a date and a time: hours are the value of the time
// field, minutes its value from the fourth character, seconds from the seventh ("13:05:09").
LogTime ReadLogTime(LogFields& fields, std::string_view* timeText = nullptr);

// "%04d%02d%02d" of the date followed by "%02d%02d%02d" of the time: a key that sorts the
// entries of a log in time order.
std::string LogSortKey(const LogTime& time);

// "%04d%02d%02d" of the date.
std::string LogDateDigits(const LogTime& time);

// A logged time of day ("HH:MM:SS") as a viewer shows it: as logged on the 24-hour clock, else
// on the 12-hour clock ("01:05:00 PM", the word translated).
std::string LogClockText(std::string_view logged, bool twentyFourHour);

}  // namespace gw
