// The calendar's month and day parsers on the fixture logs and on small files.
#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "TestSupport.h"
#include "client/app/CalendarParsers.h"
#include "client/framework/Dialog.h"

namespace {

using gw::test::FixtureLog;
using gw::test::TableText;

std::unique_ptr<CCalendarMonthParser> MonthParser(CDialog& owner, std::int32_t yearMonth) {
  auto parser = std::make_unique<CCalendarMonthParser>(LOG_EVENT, &owner);
  // As the calendar sets it: the month's first to its 31st day, whatever its length.
  parser->m_nFirstDate = yearMonth * 100 + 1;
  parser->m_nLastDate = yearMonth * 100 + 31;
  return parser;
}

TEST(CalendarMonthParser, MarksTheCategoriesOfEachDayOfTheMonthShown) {
  CDialog owner;
  auto parser = MonthParser(owner, 199803);
  for (const char* file : {"Event/19980301.EVT", "Event/19980309.EVT", "Event/19980315.EVT", "Event/19980330.EVT"}) {
    ASSERT_EQ(parser->Analyze(FixtureLog(file)), 1) << file;
  }
  std::array<std::uint8_t, 32> expected{};
  expected[3] = 2 | 4;       // a Critical and a Power event on the 3rd
  expected[9] = 1;           // Information
  expected[10] = 1;
  expected[12] = 8;          // Threshold
  expected[15] = 1 | 2 | 4 | 8;  // the day file, the week file; category 5 marks nothing
  expected[20] = 1;
  expected[21] = 1;
  expected[30] = 2;
  expected[31] = 2;
  EXPECT_EQ(parser->DayBits(), expected);
}

TEST(CalendarMonthParser, AWeekFileMarksOnlyTheDaysOfTheMonthShown) {
  // Weekly archiving: showing April, the week file of Monday 30 March with events on 30 March
  // and 2 April marks 2 April only.
  CDialog owner;
  auto parser = MonthParser(owner, 199804);
  ASSERT_EQ(parser->Analyze(FixtureLog("Event/19980330.EVT")), 1);
  std::array<std::uint8_t, 32> expected{};
  expected[2] = 1;
  EXPECT_EQ(parser->DayBits(), expected);
}

TEST(CalendarMonthParser, DamagedLinesAndOtherCategoriesMarkNothing) {
  gw::test::TempDir dir;
  const std::string log = dir.Write("log.EVT",
                                    "1998,03,03,10:00:00,1,0.0,1,Critical\r\n"
                                    "1998,03,20,10:00:00,0,0.0,3,Information\r\n"
                                    "1998,03,00,10:00:00,1,0.0,1,Day 0\r\n"
                                    "1998,03,32,10:00:00,1,0.0,1,Day 32\r\n"
                                    "1998,03,05,10:00:00,4,0.0,1,Category 4\r\n"
                                    "1998,03,06,10:00:00,-1,0.0,1,Category -1\r\n"
                                    "1999,03,07,10:00:00,1,0.0,1,Another year\r\n"
                                    "1998,03\r\n"
                                    "\r\n");
  CDialog owner;
  auto parser = MonthParser(owner, 199803);
  ASSERT_EQ(parser->Analyze(log), 1);
  std::array<std::uint8_t, 32> expected{};
  expected[3] = 2;
  expected[20] = 1;
  EXPECT_EQ(parser->DayBits(), expected);
  EXPECT_EQ(parser->Analyze(dir.File("missing.EVT")), 0);
}

class CalendarDayParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parser = std::make_unique<CCalendarDayParser>(LOG_EVENT, &owner);
    parser->SetFileNames("19980301", "19980309", "19980315");
    parser->SetDay("19980315");
  }
  CDialog owner;
  std::unique_ptr<CCalendarDayParser> parser;
};

TEST_F(CalendarDayParserTest, ListsTheDaysEventsOfEveryFileItFetches) {
  for (const char* file : {"Event/19980301.EVT", "Event/19980309.EVT", "Event/19980315.EVT"}) {
    ASSERT_EQ(parser->Analyze(FixtureLog(file)), 1) << file;
  }
  gw::test::ExpectGolden("calendar-day-19980315.txt", TableText(parser->Rows()));
}

TEST_F(CalendarDayParserTest, AcceptsExactlyTheThreeNames) {
  struct Case {
    const char* month;
    const char* week;
    const char* day;
    const char* stem;
    bool accepted;
  };
  const Case cases[] = {
      {"19980301", "19980309", "19980315", "19980301", true},
      {"19980301", "19980309", "19980315", "19980309", true},
      {"19980301", "19980309", "19980315", "19980315", true},
      {"19980301", "19980309", "19980315", "19980316", false},
      {"19980301", "19980309", "19980315", "1998030", false},
      {"19980301", "19980309", "19980315", "", false},
      // A name the calendar left empty (equal to another) matches no stem, not even "".
      {"19980301", "", "", "", false},
      {"19980301", "", "", "19980301", true},
  };
  for (const Case& c : cases) {
    parser->SetFileNames(c.month, c.week, c.day);
    EXPECT_EQ(parser->AcceptFile(c.stem), c.accepted ? 1 : 0) << c.stem;
  }
}

TEST_F(CalendarDayParserTest, AThresholdLineShowsTheWholeValueAndTextsAreTranslated) {
  // A Threshold line whose value field is 132.6 lists its translated text followed by a blank
  // and the value 132 in parentheses.
  gw::test::TempDir dir;
  const std::string log = dir.Write("log.EVT",
                                    "1998,03,15,14:30:00,3,132.6,4,Input Voltage = High\r\n"
                                    "1998,03,15,14:31:00,3,-7.9,4,Without separator\r\n"
                                    "1998,03,15,14:32:00,0,0.0,3,Input Voltage = High\r\n"
                                    "1998,03,15,14:33:00,9,0.0,3,Odd category, with a comma\r\n"
                                    "1998,03,16,00:00:00,0,0.0,3,Next day\r\n");
  gw::test::FrenchTexts french("[THRESHOLD]\nFR=Seuil\n[UNKNOWN]\nFR=Inconnu\n",
                               "[INPUT VOLTAGE]\nFR=Tension d'entree\n[HIGH]\nFR=Haute\n");
  CalendarDayView view;
  view.twentyFourHour = false;
  parser->SetView(view);
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            "#4|02:30:00 PM|Tension d'entree = Haute (132)|Seuil\n"
            "#4|02:31:00 PM|Without separator (-7)|Seuil\n"
            // Other categories translate the whole text.
            "#5|02:32:00 PM|Input Voltage = High|Information\n"
            "#0|02:33:00 PM|Odd category, with a comma|Inconnu\n");
}

TEST_F(CalendarDayParserTest, WithoutAnOwnerOrAFileNothingIsListed) {
  EXPECT_EQ(parser->Analyze("/no/such/file.EVT"), 0);
  CCalendarDayParser orphan(LOG_EVENT, nullptr);
  orphan.SetDay("19980315");
  EXPECT_EQ(orphan.Analyze(FixtureLog("Event/19980315.EVT")), 0);
  EXPECT_TRUE(orphan.Rows().Empty());
}

TEST(CalendarParsers, TheProgramKeepsOneOfEachUntilItsEnd) {
  CDialog first;
  CDialog second;
  CCalendarMonthParser& month = CalendarMonthParser(&first);
  CCalendarDayParser& day = CalendarDayParser(&first);
  EXPECT_EQ(&CalendarMonthParser(&second), &month);
  EXPECT_EQ(&CalendarDayParser(&second), &day);
  EXPECT_EQ(month.m_pOwner, &first);  // the first user made it; each retrieval names its owner
  EXPECT_EQ(month.m_nLogKind, LOG_EVENT);
  DestroyCalendarParsers();
  EXPECT_EQ(CalendarMonthParser(&second).m_pOwner, &second);
  DestroyCalendarParsers();
  DestroyCalendarParsers();  // nothing left: nothing happens
}

}  // namespace
