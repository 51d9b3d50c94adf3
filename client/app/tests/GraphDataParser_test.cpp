// The graph data parser: points, slot figures, the time origin, the point limit and the x-axis
// label; and the graph's slot records.
#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "TestSupport.h"
#include "client/app/GraphDataParser.h"
#include "client/framework/Dialog.h"

#include <cstdio>
#include <sstream>

namespace {

using gw::test::FixtureLog;

// A graph view whose slots plot the variables at display positions `positions` (entry i has
// position positions[i]), over the typed dates.
GraphView ViewOf(const std::vector<std::int32_t>& positions, const std::string& begin, const std::string& end) {
  GraphView view;
  for (int i = 0; i < 4; ++i) view.series.emplace_back("", 1, i);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    view.entries[i].name = "Variable " + std::to_string(i);
    view.entries[i].displayPosition = positions[i];
    view.series[i].SetName(view.entries[i].name);
    view.series[i].SetVariable(static_cast<std::int32_t>(i));
  }
  view.usedSeries = static_cast<std::int32_t>(positions.size());
  view.beginDate = begin;
  view.endDate = end;
  return view;
}

std::string Describe(const CGraphDataParser& parser) {
  std::ostringstream text;
  const CTimeStamp origin = parser.Origin();
  const CivilDate day = CivilDateOfDay(origin.day);
  char line[160];
  std::snprintf(line, sizeof line, "origin %04d-%02d-%02d +%ds\n", day.year, day.month, day.day, origin.seconds);
  text << line << "label " << parser.XAxisLabel() << "\noverflow " << parser.Overflow() << "\nfiles "
       << parser.FileCounter() << "\n";
  for (int s = 0; s < 4; ++s) {
    const CGraphSeries& slot = parser.Series()[static_cast<std::size_t>(s)];
    std::snprintf(line, sizeof line, "slot %d chart %d points %d sum %.2f min %.2f max %.2f", s,
                  slot.GetChartIndex(), slot.GetPointCount(), slot.GetSum(), slot.GetMinimum(), slot.GetMaximum());
    text << line << "\n";
    for (int i = 0; i < parser.PointCount(s); ++i) {
      std::snprintf(line, sizeof line, "  %.0f %.2f", parser.Points(s)[i].x, parser.Points(s)[i].y);
      text << line << "\n";
    }
  }
  return text.str();
}

class GraphDataParserTest : public ::testing::Test {
 protected:
  std::unique_ptr<CGraphDataParser> Parser(GraphView view, std::int32_t first, std::int32_t last) {
    auto parser = std::make_unique<CGraphDataParser>(&graph);
    parser->SetView(std::move(view));
    parser->m_nFirstDate = first;
    parser->m_nLastDate = last;
    return parser;
  }
  std::string Log(const std::string& name, const std::string& lines) { return dir.Write(name, lines); }

  CDialog graph;
  gw::test::TempDir dir;
};

TEST_F(GraphDataParserTest, TheFixtureFilesOfARangeGiveTheGoldenSeries) {
  // Input Voltage (position 1) and Load (position 3) from the month, week and day files.
  auto parser = Parser(ViewOf({1, 3}, "03/10/1998", "03/20/1998"), 19980310, 19980320);
  for (const char* file : {"Data/19980301.DAT", "Data/19980309.DAT", "Data/19980315.DAT"}) {
    EXPECT_EQ(parser->Analyze(FixtureLog(file)), 1) << file;
  }
  gw::test::ExpectGolden("graph-march-10-20.txt", Describe(*parser));
}

TEST_F(GraphDataParserTest, ALineGivesEachPlottedVariableItsValueAtItsTime) {
  // A line of 7 April 1998, 13:05:09 whose values are 118.5, 2 and 100, with the variables of
  // display positions 1 and 3 plotted, gives the two series the values 118.5 and 100 at
  // 13:05:09.
  auto parser = Parser(ViewOf({1, 3}, "04/07/1998", "04/07/1998"), 19980407, 19980407);
  ASSERT_EQ(parser->Analyze(Log("a.DAT", "1998,04,07,13:05:09,118.5,2,100\r\n")), 1);
  ASSERT_EQ(parser->PointCount(0), 1);
  ASSERT_EQ(parser->PointCount(1), 1);
  EXPECT_EQ(parser->Points(0)[0].y, 118.5);
  EXPECT_EQ(parser->Points(1)[0].y, 100.0);
  EXPECT_EQ(parser->Points(0)[0].x, 0.0);  // the first point is the origin
  const CTimeStamp at{13 * 3600 + 5 * 60 + 9, JulianDayNumber(1998, 4, 7)};
  EXPECT_EQ(parser->Origin(), at);
  EXPECT_EQ(parser->Series()[0].GetFirstTime(), at);
  // With begin and end on the same day, the x-axis label is one long-layout date.
  EXPECT_EQ(parser->XAxisLabel(), "April  7, 1998");
}

TEST_F(GraphDataParserTest, OnlyLinesOfTheRangeCountAndALaterDayEndsTheFile) {
  // A line exactly on the begin day and one exactly on the end day are both in range; the
  // first line of a later day ends the reading of that file; a file that starts before the
  // begin day has its early lines skipped, not counted.
  const std::string log = Log("a.DAT",
                              "1998,04,06,23:59:59,1\r\n"
                              "1998,04,07,00:00:00,2\r\n"
                              "1998,04,08,23:59:59,3\r\n"
                              "1998,04,09,00:00:00,4\r\n"
                              "1998,04,08,12:00:00,5\r\n");
  auto parser = Parser(ViewOf({1}, "04/07/1998", "04/08/1998"), 19980407, 19980408);
  ASSERT_EQ(parser->Analyze(log), 1);
  ASSERT_EQ(parser->PointCount(0), 2);
  EXPECT_EQ(parser->Points(0)[0].y, 2.0);
  EXPECT_EQ(parser->Points(0)[1].y, 3.0);
  EXPECT_EQ(parser->Points(0)[1].x, 2 * 86400.0 - 1);
  EXPECT_EQ(parser->Series()[0].GetSum(), 5.0);
  EXPECT_EQ(parser->Series()[0].GetMinimum(), 2.0);
  EXPECT_EQ(parser->Series()[0].GetMaximum(), 3.0);
  EXPECT_EQ(parser->Series()[0].GetLastTime(), (CTimeStamp{86399, JulianDayNumber(1998, 4, 8)}));
  EXPECT_EQ(parser->XAxisLabel(), "April  7, 1998 - April  8, 1998");
  EXPECT_EQ(parser->FileCounter(), 2);
}

TEST_F(GraphDataParserTest, AnEarlierTimeInALaterFileMovesTheOriginBack) {
  // A later file holding an earlier time than the origin (files fetched out of order) moves
  // the origin back, all stored x values grow by the difference, and the earlier point goes
  // before them.
  auto parser = Parser(ViewOf({1}, "04/06/1998", "04/08/1998"), 19980406, 19980408);
  ASSERT_EQ(parser->Analyze(Log("a.DAT", "1998,04,07,12:00:00,10\r\n1998,04,07,12:00:30,11\r\n")), 1);
  EXPECT_EQ(parser->Points(0)[1].x, 30.0);
  ASSERT_EQ(parser->Analyze(Log("b.DAT", "1998,04,06,12:00:00,9\r\n")), 1);
  ASSERT_EQ(parser->PointCount(0), 3);
  EXPECT_EQ(parser->Points(0)[0].x, 0.0);
  EXPECT_EQ(parser->Points(0)[0].y, 9.0);
  EXPECT_EQ(parser->Points(0)[1].x, 86400.0);
  EXPECT_EQ(parser->Points(0)[2].x, 86430.0);
  EXPECT_EQ(parser->Origin(), (CTimeStamp{43200, JulianDayNumber(1998, 4, 6)}));
  EXPECT_EQ(parser->Series()[0].GetFirstTime(), (CTimeStamp{43200, JulianDayNumber(1998, 4, 6)}));
  EXPECT_EQ(parser->Series()[0].GetLastTime(), (CTimeStamp{43230, JulianDayNumber(1998, 4, 7)}));
}

TEST_F(GraphDataParserTest, DayFilesInDirectoryOrderGiveEverySeriesItsPointsInTimeOrder) {
  // The server lists the day files as its directory holds them: 11, 12, 15, 13, 14.
  auto parser = Parser(ViewOf({1, 2}, "12/11/2026", "12/15/2026"), 20261211, 20261215);
  for (int day : {11, 12, 15, 13, 14}) {
    const std::string date = "2026,12," + std::to_string(day) + ",";
    const std::string lines = date + "00:00:10,1" + std::to_string(day) + ",2\r\n" + date + "12:00:00,2" +
                              std::to_string(day) + ",3\r\n" + date + "23:59:50,3" + std::to_string(day) + ",4\r\n";
    ASSERT_EQ(parser->Analyze(Log(std::to_string(day) + ".DAT", lines)), 1) << day;
  }
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(parser->PointCount(s), 15);
    const ChartPoint* points = parser->Points(s);
    EXPECT_EQ(points[0].x, 0.0);
    for (int i = 1; i < 15; ++i) EXPECT_LT(points[i - 1].x, points[i].x) << "point " << i;
    EXPECT_EQ(points[14].x, 4 * 86400.0 + 86390.0 - 10.0);
    const CGraphSeries& slot = parser->Series()[static_cast<std::size_t>(s)];
    EXPECT_EQ(slot.GetFirstTime(), (CTimeStamp{10, JulianDayNumber(2026, 12, 11)}));
    EXPECT_EQ(slot.GetLastTime(), (CTimeStamp{86390, JulianDayNumber(2026, 12, 15)}));
  }
  // Each value stays with its time.
  EXPECT_EQ(parser->Points(0)[6].y, 113.0);   // the 13th, 00:00:10
  EXPECT_EQ(parser->Points(0)[14].y, 315.0);  // the 15th, 23:59:50
  EXPECT_EQ(parser->Series()[0].GetMinimum(), 111.0);
  EXPECT_EQ(parser->Series()[0].GetMaximum(), 315.0);
}

TEST_F(GraphDataParserTest, TheFirstOriginOfARetrievalIsItsFirstPointWhateverTheChartHad) {
  GraphView view = ViewOf({1}, "04/07/1998", "04/07/1998");
  view.origin = CTimeStamp{0, JulianDayNumber(1990, 1, 1)};
  auto parser = Parser(view, 19980407, 19980407);
  ASSERT_EQ(parser->Analyze(Log("a.DAT", "1998,04,07,06:00:00,1\r\n")), 1);
  EXPECT_EQ(parser->Origin(), (CTimeStamp{6 * 3600, JulianDayNumber(1998, 4, 7)}));
}

TEST_F(GraphDataParserTest, TheTenThousandEightiethPointIsTheLast) {
  // The 10,080th point of a series is stored; the next in-range line sets the overflow flag,
  // stores no point and leaves every series' count at 10,080, and no further file is read.
  std::string lines;
  char line[80];
  for (int minute = 0; minute <= kChartMaxPoints; ++minute) {
    std::snprintf(line, sizeof line, "1998,04,%02d,%02d:%02d:00,%d,%d\r\n", 6 + minute / 1440, minute / 60 % 24,
                  minute % 60, minute, -minute);
    lines += line;
  }
  const std::string log = Log("week.DAT", lines);
  auto parser = Parser(ViewOf({1, 2}, "04/06/1998", "04/13/1998"), 19980406, 19980413);
  EXPECT_EQ(parser->Analyze(log), 0);
  EXPECT_EQ(parser->Overflow(), 1);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(parser->PointCount(s), kChartMaxPoints);
    EXPECT_EQ(parser->Series()[static_cast<std::size_t>(s)].GetPointCount(), kChartMaxPoints);
  }
  EXPECT_EQ(parser->Points(0)[kChartMaxPoints - 1].y, kChartMaxPoints - 1.0);
  EXPECT_EQ(parser->Points(1)[kChartMaxPoints - 1].y, -(kChartMaxPoints - 1.0));
  // The file is still counted and labelled; a further file reads nothing.
  EXPECT_EQ(parser->FileCounter(), 2);
  EXPECT_EQ(parser->XAxisLabel(), "April  6, 1998 - April 13, 1998");
  EXPECT_EQ(parser->Analyze(Log("more.DAT", "1998,04,13,00:00:00,1,1\r\n")), 0);
  EXPECT_EQ(parser->PointCount(0), kChartMaxPoints);
  EXPECT_EQ(parser->FileCounter(), 3);
}

TEST_F(GraphDataParserTest, ALineWithoutAVariablesValueGivesThatSeriesNoPoint) {
  // Positions 2 and 41 (beyond the 40 values a line can hold), and 3.
  auto parser = Parser(ViewOf({2, 41, 3}, "04/07/1998", "04/07/1998"), 19980407, 19980407);
  std::string many = "1998,04,07,00:00:03";
  for (int v = 1; v <= 45; ++v) many += "," + std::to_string(v);
  const std::string log = Log("a.DAT",
                              "1998,04,07,00:00:00,1,2,3\r\n"
                              "1998,04,07,00:00:01,1,2\r\n"  // no third value
                              "1998,04,07,00:00:02\r\n"      // no value at all
                              + many + "\r\n");
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(parser->PointCount(0), 3);  // position 2 on every line that has it
  EXPECT_EQ(parser->PointCount(1), 0);  // values past the 40th have no place
  EXPECT_EQ(parser->PointCount(2), 2);
  EXPECT_EQ(parser->Points(2)[1].y, 3.0);
  EXPECT_EQ(parser->Points(2)[1].x, 3.0);
  EXPECT_EQ(parser->Series()[2].GetSum(), 6.0);
}

TEST_F(GraphDataParserTest, ALineWhoseDateIsNoCalendarDayIsSkipped) {
  auto parser = Parser(ViewOf({1}, "02/01/1998", "03/31/1998"), 19980201, 19980331);
  const std::string log = Log("a.DAT",
                              "1998,02,27,00:00:00,1\r\n"
                              "1998,02,29,00:00:00,2\r\n"  // no leap year
                              "1998,02,30,00:00:00,3\r\n"
                              "1998,02,xx,00:00:00,4\r\n"
                              "1998,13,01,00:00:00,5\r\n"
                              "1998,03,01,00:00:00,6\r\n");
  ASSERT_EQ(parser->Analyze(log), 1);
  ASSERT_EQ(parser->PointCount(0), 2);
  EXPECT_EQ(parser->Points(0)[1].y, 6.0);
  EXPECT_EQ(parser->Points(0)[1].x, 2 * 86400.0);
}

TEST_F(GraphDataParserTest, TextWhereNumbersBelongReadsAsTheNumberItBeginsWith) {
  auto parser = Parser(ViewOf({1, 2}, "04/07/1998", "04/07/1998"), 19980407, 19980407);
  ASSERT_EQ(parser->Analyze(Log("a.DAT", " 1998, 4,+7,1x:0y:0z,12.5V,abc\r\n")), 1);
  ASSERT_EQ(parser->PointCount(0), 1);
  EXPECT_EQ(parser->Points(0)[0].y, 12.5);
  EXPECT_EQ(parser->Points(1)[0].y, 0.0);
  EXPECT_EQ(parser->Series()[0].GetFirstTime().seconds, 3600);
}

TEST_F(GraphDataParserTest, NoOwnerOrNoFileStopsTheRetrieval) {
  auto parser = Parser(ViewOf({1}, "04/07/1998", "04/07/1998"), 19980407, 19980407);
  EXPECT_EQ(parser->Analyze(dir.File("missing.DAT")), 0);
  EXPECT_EQ(parser->FileCounter(), 1);  // not raised for a file not read
  CGraphDataParser orphan(nullptr);
  EXPECT_EQ(orphan.Analyze(Log("a.DAT", "1998,04,07,00:00:00,1\r\n")), 0);
}

TEST(GraphSeries, ASlotIsFreeUntilItHasANameAndKeepsItsChartIndex) {
  // A new dialog has four free slots with chart indexes 0, 1, 2 and 3.
  for (int i = 0; i < 4; ++i) {
    const CGraphSeries slot("", 1, i);
    EXPECT_EQ(slot.IsEmpty(), 1);
    EXPECT_EQ(slot.GetChartIndex(), i);
    EXPECT_EQ(slot.GetVariable(), -1);
    EXPECT_EQ(slot.GetPointCount(), 0);
    EXPECT_EQ(slot.GetSum(), 0.0);
  }
  // Setting the name to the empty text makes the slot free again; any other name makes it
  // plotting.
  CGraphSeries slot("", 1, 2);
  slot.SetName("Input Voltage");
  EXPECT_EQ(slot.IsEmpty(), 0);
  EXPECT_EQ(slot.GetName(), "Input Voltage");
  slot.SetName("");
  EXPECT_EQ(slot.IsEmpty(), 1);
  slot.AddToSum(2.5);
  slot.AddToSum(1.0);
  EXPECT_EQ(slot.GetSum(), 3.5);
  slot.ResetSum();
  EXPECT_EQ(slot.GetSum(), 0.0);
}

TEST_F(GraphDataParserTest, OnePointInRangeSetsTheFirstTimeAndLeavesTheLastAsItWas) {
  // After a retrieval with exactly one point in range, first time is that point's time and
  // last time still holds its earlier value.
  GraphView view = ViewOf({1}, "04/07/1998", "04/07/1998");
  const CTimeStamp earlier{100, JulianDayNumber(1997, 1, 1)};
  view.series[0].SetLastTime(earlier);
  auto parser = Parser(view, 19980407, 19980407);
  ASSERT_EQ(parser->Analyze(Log("a.DAT", "1998,04,07,00:01:00,5\r\n")), 1);
  EXPECT_EQ(parser->Series()[0].GetFirstTime(), (CTimeStamp{60, JulianDayNumber(1998, 4, 7)}));
  EXPECT_EQ(parser->Series()[0].GetLastTime(), earlier);
}

}  // namespace
