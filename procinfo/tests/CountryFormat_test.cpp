/*
 * Checks FormatCountryDate and FormatCountryTime against fixed dates and times in every date order
 * and on both clocks. It also checks that CountryFormatFromLocale reads the order and separators
 * from a locale's %x and %X texts. A stub time_put facet lets each case supply those texts
 * directly.
 */
#include "procinfo/CountryFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gw::CountryFormat;
using gw::DateOrder;

std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so At(2026, 3, 5, ...) is 5 March 2026.
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  return when;
}

TEST(CountryFormat, DatesInEachOrder) {
  // Day 5 and month 3 differ, so each date order shows in the output.
  const std::tm when = At(2026, 3, 5, 14, 7, 9);
  struct Case {
    DateOrder order;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {DateOrder::DayMonthYear, ".", "05.03.2026"},
      {DateOrder::MonthDayYear, "/", "03/05/2026"},
      {DateOrder::YearMonthDay, "-", "2026-03-05"},
      {DateOrder::DayMonthYear, "/", "05/03/2026"},
  };
  for (const auto& c : cases) {
    CountryFormat format;
    format.dateOrder = c.order;
    format.dateSeparator = c.separator;
    EXPECT_EQ(gw::FormatCountryDate(when, format), c.expected);
  }
  CountryFormat ymd;
  ymd.dateOrder = DateOrder::YearMonthDay;
  ymd.dateSeparator = ". ";
  // The year keeps its three digits without padding, and the two-character separator is used as
  // given.
  EXPECT_EQ(gw::FormatCountryDate(At(998, 12, 31, 0, 0, 0), ymd), "998. 12. 31");
}

TEST(CountryFormat, TimesOnBothClocks) {
  struct Case {
    int hour, minute, second;
    bool twentyFour;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {14, 7, 9, true, ".", "14.07.09"},  {14, 7, 9, false, ":", "2:07 PM"},    {0, 5, 0, false, ":", "12:05 AM"},
      {12, 0, 0, false, ":", "12:00 PM"}, {11, 59, 59, false, ":", "11:59 AM"}, {23, 1, 0, false, ".", "11.01 PM"},
      {9, 3, 0, true, ":", "09:03:00"},   {0, 0, 0, true, ":", "00:00:00"},
  };
  for (const auto& c : cases) {
    CountryFormat format;
    format.twentyFourHour = c.twentyFour;
    format.timeSeparator = c.separator;
    EXPECT_EQ(gw::FormatCountryTime(At(2026, 3, 5, c.hour, c.minute, c.second), format), c.expected);
  }
}

// A locale whose %x and %X give fixed texts, the way a country's locale would write
// 22 November 2033, 13:44:55.
class FixedTimePut : public std::time_put<char> {
 public:
  FixedTimePut(std::string date, std::string time) : m_date(std::move(date)), m_time(std::move(time)) {}

 protected:
  // Ignores the date and prints the stored text: the date for %x, the time for every other
  // conversion.
  iter_type do_put(iter_type out, std::ios_base&, char_type, const std::tm*, char format, char) const override {
    const std::string& text = format == 'x' ? m_date : m_time;
    for (const char c : text) *out++ = c;
    return out;
  }

 private:
  std::string m_date, m_time;
};

TEST(CountryFormat, ReadFromTheLocale) {
  struct Case {
    const char* date;
    const char* time;
    DateOrder order;
    const char* dateSeparator;
    bool twentyFour;
    const char* timeSeparator;
  };
  const Case cases[] = {
      {"22.11.2033", "13:44:55", DateOrder::DayMonthYear, ".", true, ":"},
      {"11/22/2033", "01:44:55 PM", DateOrder::MonthDayYear, "/", false, ":"},
      {"2033-11-22", "13.44.55", DateOrder::YearMonthDay, "-", true, "."},
      {"22/11/33", "13:44:55", DateOrder::DayMonthYear, "/", true, ":"},
      {"2033. 11. 22.", "13:44:55", DateOrder::YearMonthDay, ". ", true, ":"},
      {"1:44:55 PM", "", DateOrder::MonthDayYear, "/", true, ":"},  // unreadable: the defaults
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    // The locale takes ownership of the facet and deletes it when the last copy is destroyed.
    const std::locale locale(std::locale::classic(), new FixedTimePut(c.date, c.time));
    const CountryFormat format = gw::CountryFormatFromLocale(locale);
    EXPECT_EQ(format.dateOrder, c.order);
    EXPECT_EQ(format.dateSeparator, c.dateSeparator);
    EXPECT_EQ(format.twentyFourHour, c.twentyFour);
    EXPECT_EQ(format.timeSeparator, c.timeSeparator);
  }
}

TEST(CountryFormat, TheCLocaleIsMonthDayYearOnA24HourClock) {
  // The C locale's %x is month/day/year with "/", and its %X is hours:minutes:seconds on the
  // 24-hour clock.
  const CountryFormat format = gw::CountryFormatFromLocale(std::locale::classic());
  EXPECT_EQ(format.dateOrder, DateOrder::MonthDayYear);
  EXPECT_EQ(format.dateSeparator, "/");
  EXPECT_TRUE(format.twentyFourHour);
  EXPECT_EQ(format.timeSeparator, ":");
}

}  // namespace
