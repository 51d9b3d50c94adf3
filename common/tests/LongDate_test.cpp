#include "common/LongDate.h"

#include <gtest/gtest.h>

namespace {

using gw::DayPadding;
using gw::LongDateText;

// Each language's order and words around the day, the month and the year; English keeps its
// padded day in either form.
TEST(LongDate, EachLanguageWritesItsOwnOrder) {
  const struct {
    const char* language;
    const char* month;
    int day;
    int year;
    DayPadding padding;
    const char* text;
  } cases[] = {
      {"EN", "December", 16, 2026, DayPadding::Blank, "December 16, 2026"},
      {"EN", "April", 7, 1998, DayPadding::Blank, "April  7, 1998"},
      {"EN", "April", 7, 1998, DayPadding::Zero, "April 07, 1998"},
      {"EN", "April", 7, 1998, DayPadding::None, "April 7, 1998"},
      {"FR", "décembre", 16, 2026, DayPadding::Blank, "16 décembre 2026"},
      {"FR", "avril", 7, 1998, DayPadding::Zero, "7 avril 1998"},
      {"GE", "Dezember", 16, 2026, DayPadding::Blank, "16. Dezember 2026"},
      {"GE", "April", 7, 1998, DayPadding::Zero, "7. April 1998"},
      {"SP", "diciembre", 16, 2026, DayPadding::Blank, "16 de diciembre de 2026"},
      {"SP", "abril", 7, 1998, DayPadding::Blank, "7 de abril de 1998"},
      {"SP", "abril", 7, 1998, DayPadding::None, "7 de abril de 1998"},
      {"XX", "December", 16, 2026, DayPadding::Blank, "December 16, 2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LongDateText(c.language, c.month, c.day, c.year, c.padding), c.text) << c.language << " " << c.month;
  }
}

// The short day and month of each language: two digits each, in its order with its separator.
TEST(LongDate, DayMonthFollowsEachLanguage) {
  const struct {
    const char* language;
    int month;
    int day;
    const char* text;
  } cases[] = {
      {"EN", 12, 17, "12/17"}, {"EN", 3, 5, "03/05"}, {"FR", 12, 17, "17/12"}, {"FR", 3, 5, "05/03"},
      {"GE", 12, 17, "17.12."}, {"GE", 3, 5, "05.03."}, {"SP", 12, 17, "17/12"}, {"SP", 3, 5, "05/03"},
      {"XX", 12, 17, "12/17"},
  };
  for (const auto& c : cases) EXPECT_EQ(gw::DayMonthText(c.language, c.month, c.day), c.text) << c.language;
}

}  // namespace
