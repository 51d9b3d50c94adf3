// The schedule dialog's decisions: replies read, actions matched (the shutdown's five-minute
// shift included), the day marks by frequency, the selected day's list, the list's texts,
// paging and the delete request.
#include "client/config/ScheduleModel.h"

#include "TestSupport.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gw {
namespace {

// Builds an item with action 0 and time 10:00 unless given others, and records a failed build,
// with its date, as a non-fatal failure.
std::unique_ptr<CScheduleItem> Item(const char* date, std::uint32_t frequency, std::int32_t action = 0,
                                    const char* time = "10:00") {
  auto item = MakeScheduleItem(date, time, frequency, action);
  EXPECT_NE(item, nullptr) << date;
  return item;
}

// The marked days of the month, in order.
std::vector<int> MarkedDays(const DayMarks& marks) {
  std::vector<int> days;
  // Day 0 is skipped; marks are indexed by day of month from 1 to 31, and index 0 stays clear.
  for (int d = 1; d <= 31; ++d) {
    if (marks[static_cast<std::size_t>(d)]) days.push_back(d);
  }
  return days;
}

std::vector<int> Marked(const CScheduleItem& item, int month, int year) {
  // The marks start cleared so only this item's days come back.
  DayMarks marks{};
  MarkItemDays(item, month, year, marks);
  return MarkedDays(marks);
}

std::vector<int> ListedDays(const CScheduleItem& item, int month, int year) {
  std::vector<int> days;
  // Each day from 1 to 31 is asked even in shorter months; a day past the month's end counts into
  // the next month, as the test below on that shows.
  for (int d = 1; d <= 31; ++d) {
    if (ListsOnDay(item, d, month, year)) days.push_back(d);
  }
  return days;
}

TEST(ScheduleModel, RepliesNeedAllFourFieldsWithNumbers) {
  // A reply is date, time, frequency and action separated by commas. Exactly four fields are
  // needed, the last two must be integers and the action may be negative; a missing, empty, extra
  // or non-numeric field rejects the reply.
  const auto full = ReadScheduleReply("12/10/2026,10:00,2,-1");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->date, "12/10/2026");
  EXPECT_EQ(full->time, "10:00");
  EXPECT_EQ(full->frequency, 2);
  EXPECT_EQ(full->action, -1);
  for (const char* bad : {"", "12/10/2026", "12/10/2026,10:00", "12/10/2026,10:00,2", "12/10/2026,10:00,x,1",
                          "12/10/2026,10:00,2,", "12/10/2026,10:00,2,1,5", ",,,"}) {
    EXPECT_FALSE(ReadScheduleReply(bad)) << bad;
  }
}

// Dates are compared by value, so "2/5/2027" matches a stored "02/05/2027" but a two-digit year
// does not; time, frequency and action must each be equal as well.
TEST(ScheduleModel, TheSameActionIsKnownByItsDayTimeFrequencyAndAction) {
  const auto item = Item("02/05/2027", 2, 1);
  const ScheduleFields same{"2/5/2027", "10:00", 2, 1};
  EXPECT_TRUE(IsSameAction(*item, same));
  EXPECT_TRUE(IsSameAction(*item, {"02/05/2027", "10:00", 2, 1}));
  EXPECT_FALSE(IsSameAction(*item, {"02/06/2027", "10:00", 2, 1}));
  EXPECT_FALSE(IsSameAction(*item, {"02/05/2027", "10:01", 2, 1}));
  EXPECT_FALSE(IsSameAction(*item, {"02/05/2027", "10:00", 3, 1}));
  EXPECT_FALSE(IsSameAction(*item, {"02/05/2027", "10:00", 2, 0}));
  EXPECT_FALSE(IsSameAction(*item, {"2/5/27", "10:00", 2, 1}));
}

TEST(ScheduleModel, AStoredShutdownIsListedFiveMinutesLaterAcrossDaysMonthsAndYears) {
  struct Case {
    const char* date;
    const char* time;
    const char* listedDate;
    const char* listedTime;
  };
  // A shutdown (action -1) is listed five minutes after its stored time, and the shift carries
  // across midnight, a month's end, the 2028 leap day and a year's end. For example, 12/31/2026
  // 23:57 becomes 01/01/2027 00:02.
  const Case cases[] = {
      {"12/10/2026", "10:02", "12/10/2026", "10:07"},
      {"03/15/2027", "23:58", "03/16/2027", "00:03"},
      {"02/28/2027", "23:59", "03/01/2027", "00:04"},
      {"02/28/2028", "23:59", "02/29/2028", "00:04"},
      {"12/31/2026", "23:57", "01/01/2027", "00:02"},
      {"4/30/2027", "23:55", "05/01/2027", "00:00"},
  };
  for (const Case& c : cases) {
    const auto listed = ListedShutdownOf({c.date, c.time, 0, -1});
    ASSERT_TRUE(listed) << c.date;
    EXPECT_EQ(listed->date, c.listedDate) << c.date << " " << c.time;
    EXPECT_EQ(listed->time, c.listedTime) << c.date << " " << c.time;
    EXPECT_EQ(listed->action, -1);
  }
  EXPECT_FALSE(ListedShutdownOf({"12/10/2026", "10:02", 0, 0}));  // a UPS action is kept as listed
  // A bad time or date gives nothing, and so does 12/31/9999 23:58, whose shifted time falls in a
  // year the items do not accept.
  EXPECT_FALSE(ListedShutdownOf({"12/10/2026", "9:5", 0, -1}));
  EXPECT_FALSE(ListedShutdownOf({"13/45/2026", "10:00", 0, -1}));
  EXPECT_FALSE(ListedShutdownOf({"12/31/9999", "23:58", 0, -1}));
}

TEST(ScheduleModel, DayMarksByFrequency) {
  struct Case {
    const char* what;
    const char* date;
    std::uint32_t frequency;
    int month, year;
    std::vector<int> days;
  };
  // A one-time item marks only its day in its own month. A daily item marks from its start day to
  // the month's end, or the whole month if it started earlier. A weekly item steps seven days from
  // its start date, so 12/31/2026 gives December 2027 days 2 to 30. A monthly item keeps its nth
  // weekday, and a fifth Friday becomes the last Friday in a month with four, as February 2026
  // gives 27. Months before the start, and unknown frequencies, mark nothing.
  const Case cases[] = {
      {"one-time in the month", "12/10/2026", 0, 12, 2026, {10}},
      {"one-time on the 31st", "12/31/2026", 0, 12, 2026, {31}},
      {"one-time in the next month", "01/05/2027", 0, 12, 2026, {}},
      {"one-time in an earlier month", "11/05/2026", 0, 12, 2026, {}},
      {"daily from the 28th", "12/28/2026", 1, 12, 2026, {28, 29, 30, 31}},
      {"daily from an earlier month", "11/05/2026", 1, 2, 2027, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                                   11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                                                   21, 22, 23, 24, 25, 26, 27, 28}},
      {"daily from a later month", "01/01/2027", 1, 12, 2026, {}},
      {"weekly from the 10th", "12/10/2026", 2, 12, 2026, {10, 17, 24, 31}},
      {"weekly in a later month", "12/10/2026", 2, 1, 2027, {7, 14, 21, 28}},
      {"weekly across years", "12/31/2026", 2, 12, 2027, {2, 9, 16, 23, 30}},
      {"monthly in its own month", "01/30/2026", 3, 1, 2026, {30}},
      {"monthly fifth Friday, month with four", "01/30/2026", 3, 2, 2026, {27}},
      {"monthly fifth Friday, month with five", "01/30/2026", 3, 5, 2026, {29}},
      {"monthly second Friday", "01/09/2026", 3, 2, 2026, {13}},
      {"monthly first Thursday", "12/03/2026", 3, 7, 2027, {1}},
      {"monthly after the month", "03/06/2026", 3, 2, 2026, {}},
      {"an unknown frequency", "12/10/2026", 7, 12, 2026, {}},
  };
  for (const Case& c : cases) {
    const auto item = Item(c.date, c.frequency);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Marked(*item, c.month, c.year), c.days) << c.what;
  }
}

TEST(ScheduleModel, MarkBitsAndStyleKeys) {
  // Marks for the same day are combined: action -1 sets kShutdownMark, and any other action, even
  // 99 with no control, sets kUpsActionMark, so day 10 carries both.
  DayMarks marks{};
  MarkItemDays(*Item("12/10/2026", 0, -1), 12, 2026, marks);
  MarkItemDays(*Item("12/10/2026", 0, 3), 12, 2026, marks);
  MarkItemDays(*Item("12/31/2026", 0, 99), 12, 2026, marks);
  MarkItemDays(*Item("12/31/2026", 0, 0), 12, 2026, marks);
  MarkItemDays(*Item("12/11/2026", 0, -1), 12, 2026, marks);
  EXPECT_EQ(marks[10], kShutdownMark | kUpsActionMark);
  EXPECT_EQ(marks[11], kShutdownMark);
  EXPECT_EQ(marks[31], kUpsActionMark);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(MarkedDays(marks), (std::vector<int>{10, 11, 31}));
  // A mark value picks its style key: 0 clears the day, and 1 to 3 select Style1 to Style3.
  EXPECT_STREQ(StyleKeyOfMark(0), "StyleClr");
  EXPECT_STREQ(StyleKeyOfMark(1), "Style1");
  EXPECT_STREQ(StyleKeyOfMark(2), "Style2");
  EXPECT_STREQ(StyleKeyOfMark(3), "Style3");
}

TEST(ScheduleModel, TheDaysWhoseListShowsAnItem) {
  struct Case {
    const char* what;
    const char* date;
    std::uint32_t frequency;
    int month, year;
    std::vector<int> days;
  };
  // For these cases the days whose list shows an item are the days the calendar marks, and a
  // monthly item shown before its start month is listed nowhere.
  const Case cases[] = {
      {"one-time", "12/10/2026", 0, 12, 2026, {10}},
      {"one-time in the next month", "01/10/2027", 0, 12, 2026, {}},
      {"daily from the 29th", "12/29/2026", 1, 12, 2026, {29, 30, 31}},
      {"weekly from the 10th", "12/10/2026", 2, 12, 2026, {10, 17, 24, 31}},
      {"weekly in the next month", "12/10/2026", 2, 1, 2027, {7, 14, 21, 28}},
      {"monthly fifth Friday, month with four", "01/30/2026", 3, 2, 2026, {27}},
      {"monthly fifth Friday, month with five", "01/30/2026", 3, 5, 2026, {29}},
      {"monthly second Friday", "01/09/2026", 3, 2, 2026, {13}},
      {"monthly before its date", "01/09/2026", 3, 12, 2025, {}},
      {"an unknown frequency", "12/10/2026", 7, 12, 2026, {}},
  };
  for (const Case& c : cases) {
    const auto item = Item(c.date, c.frequency);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ListedDays(*item, c.month, c.year), c.days) << c.what;
  }
}

TEST(ScheduleModel, ADayPastTheMonthsEndCountsIntoTheNextMonth) {
  // November has 30 days: day 31 is December 1st, a Tuesday in 2026.
  EXPECT_TRUE(ListsOnDay(*Item("11/03/2026", 2), 31, 11, 2026));
  // November 4th, 2026 is a Wednesday, so its weekly repeats miss that Tuesday.
  EXPECT_FALSE(ListsOnDay(*Item("11/04/2026", 2), 31, 11, 2026));
  // A daily item started on November 1st runs through December 1st, so day 31 lists it.
  EXPECT_TRUE(ListsOnDay(*Item("11/01/2026", 1), 31, 11, 2026));
  EXPECT_FALSE(ListsOnDay(*Item("12/01/2026", 0), 31, 11, 2026));  // after the month shown
}

TEST(ScheduleModel, TheFrequencyColumn) {
  // A one-time row appends the caller's formatted date in parentheses, and a weekly row appends
  // its weekday. A monthly row pads its name to eight characters before " (", so "Monthly" is
  // followed by two spaces. The fifth Thursday, 12/31/2026, reads "Last".
  EXPECT_EQ(FrequencyColumnText(*Item("12/10/2026", 0), "10.12.2026"), "One-Time (10.12.2026)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/10/2026", 1), "x"), "Daily");
  EXPECT_EQ(FrequencyColumnText(*Item("12/10/2026", 2), "x"), "Weekly (Thursday)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/03/2026", 3), "x"), "Monthly  (1st Thursday)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/10/2026", 3), "x"), "Monthly  (2nd Thursday)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/17/2026", 3), "x"), "Monthly  (3rd Thursday)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/24/2026", 3), "x"), "Monthly  (4th Thursday)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/31/2026", 3), "x"), "Monthly  (Last Thursday)");
  EXPECT_EQ(FrequencyColumnText(*Item("12/10/2026", 7), "x"), "Unknown");
}

TEST(ScheduleModel, TranslatedNamesLongerThanEightCharactersAreCutInMonthlyRows) {
  test::TempDir dir;
  dir.Write("client.lng", "[MONTHLY]\nGE=Monatlich\n[FRIDAY]\nGE=Freitag\n[WEEKLY]\nGE=Wöchentlich\n");
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.Path());
  SetCurrentLanguage("GE");
  // "Monatlich" has nine characters and is cut to "Monatlic"; weekly rows are not cut, so
  // "Wöchentlich" stays whole.
  EXPECT_EQ(FrequencyColumnText(*Item("01/30/2026", 3), "x"), "Monatlic (Last Freitag)");
  EXPECT_EQ(FrequencyColumnText(*Item("01/30/2026", 2), "x"), "Wöchentlich (Freitag)");
  SetCurrentLanguage("EN");
  SetTranslationFolder(folder);
}

TEST(ScheduleModel, NamesInTheMonthlyColumnTakeEightCharacters) {
  // Width is counted in characters, not bytes: "Täglich" has seven characters and gets one space,
  // and "Mittwöch" is cut after its umlaut. An empty name becomes all spaces.
  EXPECT_EQ(FixedWidthText("Mensuellement", 8), "Mensuell");
  EXPECT_EQ(FixedWidthText("Monthly", 8), "Monthly ");
  EXPECT_EQ(FixedWidthText("Täglich", 8), "Täglich ");
  EXPECT_EQ(FixedWidthText("Mittwöchentlich", 8), "Mittwöch");
  EXPECT_EQ(FixedWidthText("", 3), "   ");
}

TEST(ScheduleModel, PagingByMonthsAcrossYearsWithinTheCalendarsLimits) {
  // Paging rolls the year over at December and January and stays within January 1990 to December
  // 2037; a step past either end gives no month. FirstDayText pads month and day, as in
  // "01/01/2027".
  EXPECT_EQ(PageMonth({12, 2026}, 1), (ShownMonth{1, 2027}));
  EXPECT_EQ(PageMonth({1, 2027}, -1), (ShownMonth{12, 2026}));
  EXPECT_EQ(PageMonth({6, 2026}, 1), (ShownMonth{7, 2026}));
  EXPECT_EQ(PageMonth({6, 2026}, -1), (ShownMonth{5, 2026}));
  EXPECT_EQ(PageMonth({2, 1990}, -1), (ShownMonth{1, 1990}));
  EXPECT_FALSE(PageMonth({1, 1990}, -1));
  EXPECT_EQ(PageMonth({11, 2037}, 1), (ShownMonth{12, 2037}));
  EXPECT_FALSE(PageMonth({12, 2037}, 1));
  EXPECT_EQ(FirstDayText({1, 2027}), "01/01/2027");
  EXPECT_EQ(FirstDayText({12, 1990}), "12/01/1990");
}

TEST(ScheduleModel, TheDeleteRequestNamesTheItemAsTheServerListedIt) {
  // A delete request is 703 followed by the item's padded date, time, frequency and action. The
  // shutdown is sent at 00:03 as stored, without the five-minute listing shift.
  EXPECT_EQ(DeleteRequest(*Item("2/5/2027", 2, 1, "07:30")), "703,02/05/2027,07:30,2,1");
  EXPECT_EQ(DeleteRequest(*Item("12/31/2026", 0, -1, "00:03")), "703,12/31/2026,00:03,0,-1");
}

TEST(ScheduleModel, ColumnWidths) {
  struct Case {
    int viewport, screen, time;
    ScheduleColumnWidths widths;
  };
  const Case cases[] = {
      {500, 1024, 75, {187, 75, 186}},
      {500, 800, 75, {196, 75, 195}},
      {501, 1280, 75, {187, 75, 187}},
      {500, 1024, 40, {187, 75, 186}},   // never narrower than the layout's time column
      {500, 1024, 103, {173, 103, 172}},  // a wider time of day takes from the text columns
      {500, 800, 103, {182, 103, 181}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleColumns(c.viewport, c.screen, c.time), c.widths) << c.viewport << " " << c.screen << " " << c.time;
  }
  // The action column takes what its longest name needs from what the frequency column has
  // beyond its own widest text, and no more.
  struct Fit {
    int viewport, action, frequency;
    ScheduleColumnWidths widths;
  };
  const Fit fits[] = {
      {500, 150, 120, {187, 75, 186}},  // both fit in their halves
      {500, 240, 120, {240, 75, 133}},  // the action takes what it needs
      {500, 300, 120, {253, 75, 120}},  // as far as the frequencies leave room
      {500, 240, 200, {187, 75, 186}},  // the frequencies need all of theirs
      {300, 240, 0, {173, 75, 0}},      // a narrow list: the action takes the rest
  };
  for (const Fit& f : fits) {
    EXPECT_EQ(ScheduleColumns(f.viewport, 1024, 75, f.action, f.frequency), f.widths)
        << f.viewport << " " << f.action << " " << f.frequency;
  }
  // Even a zero-width viewport must not produce negative column widths.
  const ScheduleColumnWidths tiny = ScheduleColumns(0, 1024, 75);
  EXPECT_GE(tiny.action, 0);
  EXPECT_GE(tiny.frequency, 0);
}

}  // namespace
}  // namespace gw
