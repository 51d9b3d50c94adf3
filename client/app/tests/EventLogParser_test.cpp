// The event-log parser: the rows of the fixture logs, the category rules, the switches and the
// translation of event texts.
#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "TestSupport.h"
#include "client/app/EventLogParser.h"
#include "client/app/Translate.h"
#include "client/framework/Dialog.h"

namespace {

using gw::test::FixtureLog;
using gw::test::TableText;

class EventLogParserTest : public ::testing::Test {
 protected:
  std::unique_ptr<CEventLogParser> Parser(std::int32_t first, std::int32_t last, EventLogView view = {}) {
    auto parser = std::make_unique<CEventLogParser>(LOG_EVENT, &viewer);
    parser->SetView(std::move(view));
    parser->m_nFirstDate = first;
    parser->m_nLastDate = last;
    return parser;
  }
  std::string Log(const std::string& lines) { return dir.Write("log.EVT", lines); }

  CDialog viewer;
  gw::test::TempDir dir;
};

TEST_F(EventLogParserTest, TheMonthWeekAndDayFilesOfARangeGiveTheGoldenRows) {
  auto parser = Parser(19980310, 19980320);
  for (const char* file : {"Event/19980301.EVT", "Event/19980309.EVT", "Event/19980315.EVT"}) {
    EXPECT_EQ(parser->Analyze(FixtureLog(file)), 1) << file;
  }
  gw::test::ExpectGolden("event-log-march-10-20.txt", TableText(parser->Rows()));
}

TEST_F(EventLogParserTest, CategoriesChooseTheTextTheIconAndWhetherTheyAreListed) {
  const std::string log = Log(
      "1998,03,10,01:00:00,3,132.6,1,Input Voltage = High\r\n"
      "1998,03,10,02:00:00,0,0.0,1,Information with icon 1\r\n"
      "1998,03,10,03:00:00,1,0.0,2,Critical with icon 2\r\n"
      "1998,03,10,04:00:00,2,0.0,1,Power with icon 1\r\n"
      "1998,03,10,05:00:00,5,0.0,1,Category five\r\n"
      "1998,03,10,06:00:00,-1,0.0,1,Category minus one\r\n");
  auto parser = Parser(19980310, 19980310);
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            // A threshold entry: the Threshold name, a blank and the value with one decimal in
            // parentheses, and icon 4.
            "#4|03/10/1998|01:00:00|Input Voltage = High|Threshold (132.6)|19980310\n"
            // Information shows icon 5 whatever field 7 holds; Critical and Power show field 7.
            "#5|03/10/1998|02:00:00|Information with icon 1|Information|19980310\n"
            "#2|03/10/1998|03:00:00|Critical with icon 2|Critical|19980310\n"
            "#1|03/10/1998|04:00:00|Power with icon 1|Power|19980310\n");
  // A line of category 5 is not listed even with all four categories on.
}

TEST_F(EventLogParserTest, EachSwitchHidesItsCategory) {
  const std::string log = Log(
      "1998,03,10,01:00:00,0,0.0,3,info\r\n"
      "1998,03,10,02:00:00,1,0.0,1,critical\r\n"
      "1998,03,10,03:00:00,2,0.0,2,power\r\n"
      "1998,03,10,04:00:00,3,1.0,4,threshold\r\n");
  struct Case {
    bool information, critical, power, threshold;
    const char* listed;
  };
  const Case cases[] = {
      {true, true, true, true, "info critical power threshold"},
      {false, true, true, true, "critical power threshold"},
      {true, false, true, true, "info power threshold"},
      {true, true, false, true, "info critical threshold"},
      {true, true, true, false, "info critical power"},
      {false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    EventLogView view;
    view.showInformation = c.information;
    view.showCritical = c.critical;
    view.showPower = c.power;
    view.showThreshold = c.threshold;
    auto parser = Parser(19980310, 19980310, view);
    ASSERT_EQ(parser->Analyze(log), 1);
    std::string listed;
    for (std::size_t row = 0; row < parser->Rows().RowCount(); ++row) {
      if (!listed.empty()) listed += " ";
      listed += parser->Rows().Cell(row, 4).text;
    }
    EXPECT_EQ(listed, c.listed);
  }
}

TEST_F(EventLogParserTest, OnlyAKeyBeforeABlankAndEqualsIsTranslatedApart) {
  gw::test::FrenchTexts french("", "[UPS MODE]\nFR=Mode ASI\n[LOAD=HIGH]\nFR=Charge haute\n"
                                   "[=ODD]\nFR=Bizarre\n[AB]\nFR=XY\n[A]\nFR=Z\n");
  gw::TranslationMemo memo(gw::kDriverTexts);
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"UPS Mode = On Battery", "Mode ASI = On Battery"},  // key, blank, "=": the key is translated
      {"Load=High", "Charge haute"},                        // no blank before "=": translated whole
      {"=Odd", "Bizarre"},                                  // "=" first: translated whole
      {"ab=c", "ab=c"},                                     // whole, and not one character short
      {"a =b", "Z =b"},
      {"No equals sign", "No equals sign"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gw::TranslateEventText(c.text, memo), c.shown) << c.text;
}

TEST_F(EventLogParserTest, CommasInTheTextStayAndOnlyTheRangeIsListed) {
  // An event text with commas keeps them; only the first seven commas separate fields. A line
  // dated one day before the range is skipped; a line of the range's last day is listed.
  const std::string log = Log(
      "1998,03,09,23:59:59,0,0.0,3,Before\r\n"
      "1998,03,10,00:00:00,2,0.0,2,On Battery, Low Runtime, 2 min\r\n"
      "\r\n"
      "1998,03,20,23:59:59,0,0.0,3,Last day\r\n"
      "1998,03,21,00:00:00,0,0.0,3,After\r\n"
      "1998,3,15\r\n");
  EventLogView view;
  view.dateFormat = 5;
  auto parser = Parser(19980310, 19980320, view);
  ASSERT_EQ(parser->Analyze(log), 1);
  EXPECT_EQ(TableText(parser->Rows()),
            "#2|1998-03-10|00:00:00|On Battery, Low Runtime, 2 min|Power|19980310\n"
            "#5|1998-03-20|23:59:59|Last day|Information|19980320\n"
            // Missing fields read as 0 or empty text: category 0 is Information.
            "#5|1998-03-15|||Information|19980315\n");
}

TEST_F(EventLogParserTest, NoViewerOrNoFileStopsTheJob) {
  EXPECT_EQ(Parser(19980301, 19980331)->Analyze(dir.File("missing.EVT")), 0);
  CEventLogParser orphan(LOG_EVENT, nullptr);
  EXPECT_EQ(orphan.Analyze(FixtureLog("Event/19980301.EVT")), 0);
  EXPECT_TRUE(orphan.Rows().Empty());
}

}  // namespace
