// The network-alert-log parser: rows, systems and the filter, on the fixture logs and on small
// files that show one rule each.
#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "TestSupport.h"
#include "client/app/NetworkAlertLogParser.h"
#include "client/framework/Dialog.h"

namespace {

using gw::test::FixtureLog;
using gw::test::TableText;

class NetworkAlertLogParserTest : public ::testing::Test {
 protected:
  // A parser of the range with the viewer's default texts and `view`'s choices.
  std::unique_ptr<CNetworkAlertLogParser> Parser(std::int32_t first, std::int32_t last,
                                                 NetworkAlertLogView view = {}) {
    auto parser = std::make_unique<CNetworkAlertLogParser>(LOG_NETWORK_ALERT, &viewer);
    parser->SetView(std::move(view));
    parser->m_nFirstDate = first;
    parser->m_nLastDate = last;
    return parser;
  }
  std::string Log(const std::string& lines) { return dir.Write("log.EVT", lines); }

  CDialog viewer;
  gw::test::TempDir dir;
};

TEST_F(NetworkAlertLogParserTest, TwoMonthlyFilesOfThreeSystemsGiveTheGoldenRows) {
  NetworkAlertLogView view;
  view.systems = {"(All)"};
  view.dateFormat = 2;
  auto parser = Parser(19980310, 19980401, view);
  EXPECT_EQ(parser->Analyze(FixtureLog("NETCHIME/19980301.EVT")), 1);
  EXPECT_EQ(parser->Analyze(FixtureLog("NETCHIME/19980401.EVT")), 1);
  std::string text = TableText(parser->Rows());
  text += "systems:";
  for (const std::string& system : parser->NewSystems()) text += " " + system;
  text += "\n";
  gw::test::ExpectGolden("network-alert-march-april.txt", text);
}

TEST_F(NetworkAlertLogParserTest, ALineOfTheLastDayIsShownOnlyWhenTheRangeReachesIt) {
  // A line of 31 March in the file of March is shown for a range ending on 31 March and
  // skipped for a range ending on 30 March.
  const std::string log = Log("1998,03,31,23:59:59,SRV,0,0.0,3,Month end\r\n");
  auto through31 = Parser(19980301, 19980331);
  EXPECT_EQ(through31->Analyze(log), 1);
  EXPECT_EQ(through31->Rows().RowCount(), 1u);
  auto through30 = Parser(19980301, 19980330);
  EXPECT_EQ(through30->Analyze(log), 1);
  EXPECT_EQ(through30->Rows().RowCount(), 0u);
  // Its system still enters the filter list.
  EXPECT_EQ(through30->NewSystems(), std::vector<std::string>{"SRV"});
}

TEST_F(NetworkAlertLogParserTest, CategoriesChooseTheTextAndTheLamp) {
  const std::string log = Log(
      "1998,03,10,11:12:00,SRV,3,12.3,1,Battery Voltage = Low\r\n"
      "1998,03,10,11:13:00,SRV,1,0.0,2,Critical one\r\n"
      "1998,03,10,11:14:00,SRV,2,0.0,3,Power one\r\n"
      "1998,03,10,11:15:00,SRV,0,0.0,1,Information one\r\n"
      "1998,03,10,11:16:00,SRV,7,0.0,1,Category seven\r\n");
  NetworkAlertLogView view;
  view.thresholdName = "Seuil";
  view.criticalName = "Critique";
  view.powerName = "Alimentation";
  view.informationName = "Info";
  auto parser = Parser(19980310, 19980310, view);
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            // A category 3 line with the value 12.3: the threshold text, a blank and the value in
            // parentheses with one decimal, and lamp 4 whatever its own.
            "#4|03/10/1998|11:12:00|SRV|Battery Voltage = Low|Seuil (12.3)|19980310111200\n"
            "#2|03/10/1998|11:13:00|SRV|Critical one|Critique|19980310111300\n"
            "#3|03/10/1998|11:14:00|SRV|Power one|Alimentation|19980310111400\n"
            "#5|03/10/1998|11:15:00|SRV|Information one|Info|19980310111500\n"
            "#5|03/10/1998|11:16:00|SRV|Category seven|Info|19980310111600\n");
}

TEST_F(NetworkAlertLogParserTest, SystemsEnterTheFilterListOnceAndTheFilterSkipsOthers) {
  // Two servers whose names differ only in a trailing digit both appear in the filter list;
  // with the filter set to one system, lines of other systems are skipped, but their systems
  // still enter the filter list.
  const std::string log = Log(
      "1998,03,10,09:00:00,SRV1,0,0.0,3,one\r\n"
      "1998,03,10,09:01:00,SRV,0,0.0,3,two\r\n"
      "1998,03,10,09:02:00,SRV,0,0.0,3,three\r\n"
      "1998,03,10,09:03:00,SRV1,0,0.0,3,four\r\n"
      "1998,03,10,09:04:00,OLD,0,0.0,3,five\r\n");
  NetworkAlertLogView view;
  view.systems = {"(All)", "OLD"};
  view.filter = "SRV";
  auto parser = Parser(19980301, 19980331, view);
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(parser->NewSystems(), (std::vector<std::string>{"SRV1", "SRV"}));
  ASSERT_EQ(parser->Rows().RowCount(), 2u);
  EXPECT_EQ(parser->Rows().Cell(0, 5).text, "two");
  EXPECT_EQ(parser->Rows().Cell(1, 5).text, "three");
  // A second file of the same job adds nothing twice.
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(parser->NewSystems().size(), 2u);
  EXPECT_EQ(parser->Rows().RowCount(), 4u);
  // Taking the results leaves the parser empty for the next file.
  EXPECT_EQ(parser->TakeRows().RowCount(), 4u);
  EXPECT_EQ(parser->TakeNewSystems().size(), 2u);
  EXPECT_TRUE(parser->Rows().Empty());
  EXPECT_TRUE(parser->NewSystems().empty());
}

TEST_F(NetworkAlertLogParserTest, ATextWithCommasStandsWholeAndDamagedLinesStillRead) {
  const std::string log = Log(
      "1998,03,10,09:00:00,SRV,2,0.0,2,On Battery, 5 Minutes Left, Shutting down\r\n"
      "\r\n"
      "1998,03,10\r\n"
      "garbage without commas\r\n"
      "1998,03,10,09:05:00,SRV\r\n");
  auto parser = Parser(19980301, 19980331);
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            "#2|03/10/1998|09:00:00|SRV|On Battery, 5 Minutes Left, Shutting down|Power|19980310090000\n"
            "#5|03/10/1998||||Information|19980310000000\n"
            "#5|03/10/1998|09:05:00|SRV||Information|19980310090500\n");
  // A line without a system adds no empty entry to the filter list.
  EXPECT_EQ(parser->NewSystems(), std::vector<std::string>{"SRV"});
}

TEST_F(NetworkAlertLogParserTest, AFileThatCannotBeOpenedStopsTheJob) {
  auto parser = Parser(19980301, 19980331);
  EXPECT_EQ(parser->Analyze(dir.File("missing.EVT")), 0);
  EXPECT_TRUE(parser->Rows().Empty());
}

}  // namespace
