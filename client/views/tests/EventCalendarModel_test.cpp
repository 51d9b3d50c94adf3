#include "client/views/EventCalendarModel.h"

#include "client/framework/MonthCalendarModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gw;
using namespace std::chrono;

// The calendar's own style table with the dialog's styles, as the dialog fills it (no pictures:
// the table is matched by name).
CCalendarStyleTable EventStyleTable() {
  CCalendarStyleTable table;
  for (const CalendarStyle& style : EventCalendarStyles()) table.Add(style.pattern);
  return table;
}

TEST(EventCalendarModel, EachDayShowsThePictureOfExactlyItsCategories) {
  const CCalendarStyleTable table = EventStyleTable();
  EXPECT_EQ(table.GetCount(), 16);
  struct Case {
    int bits;
    const char* key;
    int bitmap;
  };
  const Case cases[] = {
      {kCategoryInformation, "Style1", 153},
      {kCategoryCritical, "Style2", 112},
      {kCategoryCritical | kCategoryInformation, "Style3", 135},
      {kCategoryPower, "Style4", 114},
      {kCategoryPower | kCategoryInformation, "Style5", 146},
      {kCategoryPower | kCategoryCritical, "Style6", 140},
      {kCategoryPower | kCategoryCritical | kCategoryInformation, "Style7", 142},
      {kCategoryThreshold, "Style8", 156},
      {kCategoryThreshold | kCategoryInformation, "Style9", 132},
      {kCategoryThreshold | kCategoryCritical, "Style10", 136},
      {kCategoryThreshold | kCategoryCritical | kCategoryInformation, "Style11", 138},
      {kCategoryThreshold | kCategoryPower, "Style12", 148},
      {kCategoryThreshold | kCategoryPower | kCategoryInformation, "Style13", 149},
      {kCategoryThreshold | kCategoryPower | kCategoryCritical, "Style14", 144},
      {15, "Style15", 151},
      {0, "StyleClr", 0},
      {16, "StyleClr", 0},
      {-1, "StyleClr", 0},
      {255, "StyleClr", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(DayStyleKey(c.bits), c.key);
    // The first style whose name is the key: "Style1" never stands in for "Style15".
    const CCalendarStyleRef style = table.Match(DayStyleKey(c.bits));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetPattern(), c.key);
    int bitmap = -1;
    for (const CalendarStyle& s : EventCalendarStyles()) {
      if (style->GetPattern() == s.pattern) bitmap = s.bitmap;
    }
    EXPECT_EQ(bitmap, c.bitmap);
  }
  // The order of the table: "Style1" .. "Style15", then "StyleClr".
  for (int i = 0; i < 15; ++i) EXPECT_EQ(EventCalendarStyles()[static_cast<std::size_t>(i)].pattern, "Style" + std::to_string(i + 1));
  EXPECT_STREQ(EventCalendarStyles()[15].pattern, "StyleClr");
}

TEST(EventCalendarModel, TheMonthRetrievalCoversTheFirstToThe31st) {
  struct Case {
    int year, month;
    const char* text;
    std::int32_t first, last;
  };
  const Case cases[] = {
      {1998, 3, "199803", 19980301, 19980331},
      {1998, 2, "199802", 19980201, 19980231},  // the files are picked by name: the 31st does no harm
      {2037, 12, "203712", 20371201, 20371231},
      {1990, 1, "199001", 19900101, 19900131},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MonthRetrievalText(c.year, c.month), c.text);
    const DayRange range = MonthRetrievalRange(c.text);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.last, c.last);
  }
  EXPECT_EQ(MonthRetrievalRange("abc").first, 0);
}

TEST(EventCalendarModel, TheSelectedDateGivesTheDayKeyInTheYearShown) {
  struct Case {
    const char* date;
    int year;
    const char* key;  // null: no key
  };
  const Case cases[] = {
      {"03/15/1998", 1998, "19980315"},
      {"3/5/1998", 1998, "19980305"},
      {"03/15/2001", 1998, "19980315"},  // the year is the month shown's
      {"12/31/2037", 2037, "20371231"},
      {"", 1998, nullptr},
      {"03-15-1998", 1998, nullptr},
      {"03/15", 1998, nullptr},
      {"13/01/1998", 1998, nullptr},
      {"00/01/1998", 1998, nullptr},
      {"03/32/1998", 1998, nullptr},
      {"03/00/1998", 1998, nullptr},
      {"ab/01/1998", 1998, nullptr},
      {"03/1x/1998", 1998, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const std::optional<std::string> key = SelectedDayKey(c.date, c.year);
    if (c.key) {
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(*key, c.key);
    } else {
      EXPECT_FALSE(key.has_value());
    }
  }
}

TEST(EventCalendarModel, ADayIsLookedForInItsMonthWeekAndDayFilesEachNamedOnce) {
  struct Case {
    const char* key;
    const char* month;
    const char* week;
    const char* day;
  };
  const Case cases[] = {
      {"19980315", "19980301", "19980309", "19980315"},  // a Sunday: the week began on the 9th
      {"19980310", "19980301", "19980309", "19980310"},
      // A Monday: the week file and the day file have the same name; the day name is dropped.
      {"19980309", "19980301", "19980309", ""},
      // The 1st (a Sunday): the day file is the month file, so only the month file is named;
      // its week began in February.
      {"19980301", "19980301", "19980223", ""},
      // The 1st on a Monday: the week file is the month file too.
      {"19980601", "19980601", "", ""},
      {"19980602", "19980601", "", "19980602"},  // a week that began on the month's 1st
      {"19990101", "19990101", "19981228", ""},  // a week across the new year
      {"20000229", "20000201", "20000228", "20000229"},
      // Not a date: nothing to fetch.
      {"19980230", "", "", ""},
      {"1998031", "", "", ""},
      {"abcdefgh", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const DayFiles files = DayFileNames(c.key);
    EXPECT_EQ(files.month, c.month);
    EXPECT_EQ(files.week, c.week);
    EXPECT_EQ(files.day, c.day);
  }
}

TEST(EventCalendarModel, TheEventAndCategoryColumnsShareWhatThePictureAndTimeLeave) {
  struct Case {
    int viewport, screen;
    std::array<int, 4> widths;
  };
  const Case cases[] = {
      {500, 1024, {20, 75, 235, 101}},  // rest 337: 235.9 cut to 235
      {500, 800, {20, 75, 252, 108}},   // 24 more on a small screen: rest 361
      {500, 801, {20, 75, 235, 101}},
      {263, 1280, {20, 75, 70, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewport);
    EXPECT_EQ(DayListWidths(c.viewport, c.screen), c.widths);
  }
}

TEST(EventCalendarModel, TodayIsSelectedInTheCurrentMonthElseThe1st) {
  const year_month_day today{year{1998}, month{3}, day{15}};
  EXPECT_EQ(DayToSelect(3, 1998, today), 15);
  EXPECT_EQ(DayToSelect(4, 1998, today), 1);
  EXPECT_EQ(DayToSelect(3, 1999, today), 1);
}

TEST(EventCalendarModel, ADayClickWaitsForTheMonthAndTheMarksReachThe31st) {
  EventCalendarState state;
  EXPECT_TRUE(state.MonthLoading());  // as built: the month retrieval comes first
  EXPECT_FALSE(state.BeginDay());
  EXPECT_FALSE(state.DayRetrieval());

  EventCalendarState::DayBits bits{};
  bits[1] = kCategoryInformation;
  bits[3] = kCategoryCritical | kCategoryInformation;
  bits[15] = 15;
  bits[31] = kCategoryCritical;  // the last day has its own place
  state.BeginMonth();
  EXPECT_TRUE(state.MonthLoading());
  EXPECT_FALSE(state.BeginDay());
  const std::array<std::string, 32> keys = state.EndMonth(bits, 31);
  EXPECT_FALSE(state.MonthLoading());
  EXPECT_EQ(keys[1], "Style1");
  EXPECT_EQ(keys[2], "StyleClr");
  EXPECT_EQ(keys[3], "Style3");
  EXPECT_EQ(keys[15], "Style15");
  EXPECT_EQ(keys[31], "Style2");
  EXPECT_EQ(state.Bits()[31], kCategoryCritical);
  EXPECT_EQ(keys[0], "");

  EXPECT_TRUE(state.BeginDay());
  EXPECT_TRUE(state.DayRetrieval());
  // A new month: the marks go, clicks wait again, the next end is the month's.
  state.BeginMonth();
  EXPECT_TRUE(state.MonthLoading());
  EXPECT_FALSE(state.DayRetrieval());
  EXPECT_EQ(state.Bits(), EventCalendarState::DayBits{});

  // A shorter month keeps no mark past its last day.
  const std::array<std::string, 32> april = state.EndMonth(bits, 30);
  EXPECT_EQ(april[31], "");
  EXPECT_EQ(state.Bits()[31], 0);
  EXPECT_EQ(april[30], "StyleClr");
}

TEST(EventCalendarModel, WithoutALinkForLogFilesNothingLoadsAndNoDayIsFetched) {
  EventCalendarState state;
  EXPECT_TRUE(state.HasLogLink());
  state.NoLogLink();
  EXPECT_FALSE(state.HasLogLink());
  EXPECT_FALSE(state.MonthLoading());
  EXPECT_FALSE(state.BeginDay());
  EXPECT_FALSE(state.DayRetrieval());
}

}  // namespace
