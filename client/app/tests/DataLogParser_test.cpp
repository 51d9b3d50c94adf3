// The data-log parser: the rows of the fixture logs, the value columns and the enumerated
// value names.
#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "TestSupport.h"
#include "client/app/DataLogParser.h"
#include "client/framework/Dialog.h"

namespace {

using gw::test::FixtureLog;
using gw::test::TableText;

// The fixtures' variables: Input Voltage, UPS Mode (enumerated), Load, Temperature.
DataLogView FixtureView(std::int32_t columns = 4) {
  DataLogView view;
  view.variableColumns = columns;
  view.valueNames.resize(4);
  view.valueNames[1] = {true, {"Online", "Bypass", "On Battery"}};
  return view;
}

class DataLogParserTest : public ::testing::Test {
 protected:
  std::unique_ptr<CDataLogParser> Parser(std::int32_t first, std::int32_t last, DataLogView view) {
    auto parser = std::make_unique<CDataLogParser>(LOG_DATA, &viewer);
    parser->SetView(std::move(view));
    parser->m_nFirstDate = first;
    parser->m_nLastDate = last;
    return parser;
  }
  std::string Log(const std::string& lines) { return dir.Write("log.DAT", lines); }

  CDialog viewer;
  gw::test::TempDir dir;
};

TEST_F(DataLogParserTest, TheMonthWeekAndDayFilesOfARangeGiveTheGoldenRows) {
  // Two files of one retrieval append their rows after each other (the viewer sorts them).
  auto parser = Parser(19980310, 19980320, FixtureView());
  for (const char* file : {"Data/19980301.DAT", "Data/19980309.DAT", "Data/19980315.DAT"}) {
    EXPECT_EQ(parser->Analyze(FixtureLog(file)), 1) << file;
  }
  gw::test::ExpectGolden("data-log-march-10-20.txt", TableText(parser->Rows()));
}

TEST_F(DataLogParserTest, ValuesFillTheVariableColumnsAndTheLastTakesTheRest) {
  const std::string log = Log(
      "1998,03,10,00:00:00,1,2,3\r\n"        // as many values as columns
      "1998,03,10,00:00:01,1,2\r\n"          // fewer: the remaining cells stay empty
      "1998,03,10,00:00:02,1,2,3,4,5\r\n"    // more: the rest of the line, commas and all
      "1998,03,10,00:00:03\r\n"              // none
      "1998,03,10,00:00:04,\r\n");           // one empty value
  auto parser = Parser(19980310, 19980310, [] {
    DataLogView view;
    view.variableColumns = 3;
    return view;
  }());
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            "19980310|03/10/1998|00:00:00|1|2|3\n"
            "19980310|03/10/1998|00:00:01|1|2|\n"
            "19980310|03/10/1998|00:00:02|1|2|3,4,5\n"
            "19980310|03/10/1998|00:00:03|||\n"
            "19980310|03/10/1998|00:00:04|||\n");
}

TEST_F(DataLogParserTest, WithoutVariableColumnsALineShowsOnlyItsDateAndTime) {
  DataLogView view;
  view.variableColumns = 0;
  auto parser = Parser(19980310, 19980310, view);
  ASSERT_EQ(parser->Analyze(Log("1998,03,10,12:00:00,1,2,3\r\n")), 1);
  EXPECT_EQ(TableText(parser->Rows()), "19980310|03/10/1998|12:00:00\n");
}

TEST_F(DataLogParserTest, AnEnumeratedColumnShowsTheNameOfTheLoggedIndex) {
  // For an enumerated variable whose units text holds three value names, a logged 2 shows the
  // third name; an index with no name gives an empty cell.
  const std::string log = Log(
      "1998,03,10,00:00:00,118.5,2,100,27.4\r\n"
      "1998,03,10,00:00:15,118.5,0,100,27.4\r\n"
      "1998,03,10,00:00:30,118.5,3,100,27.4\r\n"
      "1998,03,10,00:00:45,118.5,-1,100,27.4\r\n"
      "1998,03,10,00:01:00,118.5,x,100,27.4\r\n");
  auto parser = Parser(19980310, 19980310, FixtureView());
  ASSERT_EQ(parser->Analyze(log), 1);
  std::vector<std::string> modes;
  for (std::size_t row = 0; row < parser->Rows().RowCount(); ++row) {
    modes.emplace_back(parser->Rows().Cell(row, 5).text);
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"On Battery", "Online", "", "", "Online"}));
}

TEST_F(DataLogParserTest, TheRangeEndsAreIncludedAndEmptyLinesSkipped) {
  // A line dated one day before the range is skipped; a line dated on the range's last day is
  // listed; an empty line in the middle of a file is skipped without ending the file.
  const std::string log = Log(
      "1998,03,09,23:59:59,1\r\n"
      "1998,03,10,00:00:00,2\r\n"
      "\r\n"
      "1998,03,20,23:59:59,3\r\n"
      "1998,03,21,00:00:00,4\r\n"
      "1998,99,10,00:00:00,5\r\n"
      "199,803,10,00:00:00,6\r\n");
  auto parser = Parser(19980310, 19980320, FixtureView(1));
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            "19980310|03/10/1998|00:00:00|2\n"
            "19980320|03/20/1998|23:59:59|3\n");
}

TEST_F(DataLogParserTest, NoViewerOrNoFileStopsTheJob) {
  EXPECT_EQ(Parser(19980301, 19980331, FixtureView())->Analyze(dir.File("missing.DAT")), 0);
  CDataLogParser orphan(LOG_DATA, nullptr);
  EXPECT_EQ(orphan.Analyze(FixtureLog("Data/19980301.DAT")), 0);
}

}  // namespace
