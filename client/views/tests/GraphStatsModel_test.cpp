// The graph statistics' rows, range line and name column.
#include "client/views/GraphStatsModel.h"

#include "platform/gui/Message.h"

#include <gtest/gtest.h>

namespace {

using namespace gw;

// Builds a series for slot index with the given name, point count, running sum and extremes. The
// mean expected later is the sum divided by the points, for example 358.5 / 3 = 119.5, shown as
// "119.500".
CGraphSeries Slot(int index, const std::string& name, int points, double sum, double minimum, double maximum) {
  CGraphSeries slot("", 1, index);
  slot.SetName(name);
  slot.SetPointCount(points);
  slot.AddToSum(sum);
  slot.SetMinimum(minimum);
  slot.SetMaximum(maximum);
  return slot;
}

TEST(GraphStatsModel, OneRowPerPlottedSlotWithTheFiguresFormatted) {
  // The fourth series keeps only its constructor's values and is expected to give no row, so four
  // series yield three rows. The second series' sum is 10080 × 42.25, so its mean is exactly
  // 42.25.
  std::vector<CGraphSeries> series = {Slot(0, "Input Voltage", 3, 358.5, 118.0, 121.5),
                                      Slot(1, "Load", 10080, 10080 * 42.25, -1.005, 99.999),
                                      Slot(2, "Battery Voltage", 0, 0, 0, 0), CGraphSeries("", 1, 3)};
  const std::vector<GraphStatsRow> rows = GraphStatsRows(series);
  ASSERT_EQ(rows.size(), 3u);
  // The row number is the slot index plus one. Minimum and maximum show two decimals, the mean
  // three.
  EXPECT_EQ(rows[0], (GraphStatsRow{1, {"Input Voltage", "3", "118.00", "121.50", "119.500"}}));
  // A slot with 10,080 points shows "10080" in Points.
  EXPECT_EQ(rows[1].cells[1], "10080");
  // A minimum of -1.005 is expected as "-1.00".
  EXPECT_EQ(rows[1].cells[2], "-1.00");
  EXPECT_EQ(rows[1].cells[4], "42.250");
  // A plotted slot without points (0 / 0) has no mean.
  EXPECT_EQ(rows[2], (GraphStatsRow{3, {"Battery Voltage", "0", "0.00", "0.00", "-"}}));
  // A lone series with no name set gives no rows at all.
  EXPECT_TRUE(GraphStatsRows({CGraphSeries("", 1, 0)}).empty());
  // Languages that write a decimal comma get one, in every figure with decimals.
  const std::vector<GraphStatsRow> comma = GraphStatsRows(series, ',');
  ASSERT_EQ(comma.size(), 3u);
  EXPECT_EQ(comma[0], (GraphStatsRow{1, {"Input Voltage", "3", "118,00", "121,50", "119,500"}}));
  EXPECT_EQ(comma[1].cells[1], "10080");
  EXPECT_EQ(comma[1].cells[2], "-1,00");
  EXPECT_EQ(comma[1].cells[4], "42,250");
  // Titles are indexed from 0, so entry 4 heads the fifth column.
  EXPECT_STREQ(GraphStatsTitles()[0], "Variable Name");
  EXPECT_STREQ(GraphStatsTitles()[4], "Mean");
}

TEST(GraphStatsModel, TheRangeLinePlacesEachTimeAfterItsDate) {
  // The first field counts seconds since midnight: 6 × 3600 + 5 × 60 + 9 formats as 06:05:09.
  const CTimeStamp first{6 * 3600 + 5 * 60 + 9, 0};
  const CTimeStamp last{23 * 3600 + 59 * 60 + 45, 0};
  struct Case {
    std::string label;
    std::string expected;
  };
  // With a "-" at index two or later, the label splits into two dates. The begin date is the text
  // before the dash less its last character, and the end date is everything after the dash. Each
  // date is followed by three blanks and its time, joined by "  -  ". For example, "ab-x" gives
  // "a" and "x". Any other label gets one blank and the two times.
  const Case cases[] = {
      {"April  7, 1998", "April  7, 1998 06:05:09  -  23:59:45"},
      {"March 10, 1998 - March 12, 1998", "March 10, 1998   06:05:09  -   March 12, 1998   23:59:45"},
      {"", " 06:05:09  -  23:59:45"},
      {"-x", "-x 06:05:09  -  23:59:45"},   // a "-" first or second stands in no date
      {"a-x", "a-x 06:05:09  -  23:59:45"},
      {"ab-x", "a   06:05:09  -  x   23:59:45"},
  };
  // Streaming the label names the failing case.
  for (const Case& c : cases) EXPECT_EQ(GraphStatsRangeLine(c.label, first, last), c.expected) << c.label;
  // Midnight pads every field to two digits.
  EXPECT_EQ(GraphStatsTime({0, 0}), "00:00:00");
}

TEST(GraphStatsModel, TheNameColumnTakesTheViewportLessTheFigures) {
  // The same 600-pixel viewport leaves 30 more pixels for the name on the 800 screen than on the
  // 1024 one, so the room the figures take depends on the screen width.
  EXPECT_EQ(GraphStatsNameWidth(600, 1024), 154);
  EXPECT_EQ(GraphStatsNameWidth(600, 800), 184);
  // When the figures leave no room the width is 0 rather than negative.
  EXPECT_EQ(GraphStatsNameWidth(400, 1024), 0);  // too narrow: the container decides
}

TEST(GraphStatsModel, OnlyThePrintButtonPrintsEscapeAndCloseEndTheDialog) {
  const struct {
    std::uint16_t command;
    std::uint16_t source;
    GraphStatsAction action;
  } cases[] = {
      {DID_OK, CMDSRC_PUSHBUTTON, GraphStatsAction::End},
      {DID_OK, CMDSRC_ACCELERATOR, GraphStatsAction::End},         // Enter on the default button
      {kGraphStatsPrint, CMDSRC_PUSHBUTTON, GraphStatsAction::Print},
      {kGraphStatsPrint, CMDSRC_ACCELERATOR, GraphStatsAction::End},  // the Escape key
      {kGraphStatsPrint, CMDSRC_OTHER, GraphStatsAction::End},        // the window's Close
      {kGraphStatsPrint, CMDSRC_MENU, GraphStatsAction::End},
      {3, CMDSRC_PUSHBUTTON, GraphStatsAction::PassOn},
      {0, CMDSRC_MENU, GraphStatsAction::PassOn},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GraphStatsActionOf(c.command, c.source), c.action) << c.command << " from " << c.source;
  }
}

}  // namespace
