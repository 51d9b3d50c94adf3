// The graph's decisions: the variables offered and the one plotted first, the slots a variable
// takes and the buttons, Reset, what a retrieval asks for and what its end leaves in the chart.
#include "client/views/GraphModel.h"

#include "TestSupport.h"
#include "ViewTables.h"
#include "client/framework/Chart.h"
#include "client/framework/RoundSteps.h"
#include "client/views/ScaleSettingsModel.h"
#include "client/framework/Dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using namespace gw;

// The buttons as a string of the six states, in the order add, reset, statistics, print,
// scale, apply: "100001" for the opening state.
std::string ButtonText(const GraphButtons& b) {
  std::string text;
  // The order of this list fixes each character's position, so every expected button string in
  // these tests depends on it.
  for (bool on : {b.add, b.reset, b.statistics, b.print, b.scale, b.apply}) text += on ? '1' : '0';
  return text;
}

std::vector<std::string> SlotNames(const GraphModel& model) {
  // Holds one name per slot in slot order; an empty slot gives "", as the expectations of four
  // names show.
  std::vector<std::string> names;
  for (const CGraphSeries& slot : model.Series()) names.push_back(slot.GetName());
  return names;
}

// A table of plottable numbers: entries 0..5 "V0".."V5", all logged floats.
ClientTables& NumberTable(ClientTables& tables, int count) {
  // The last two arguments are both "1", so every variable has a value to plot; the same tables
  // are returned so the call can feed LoadVariableEntries directly.
  for (int i = 0; i < count; ++i) test::AddVariable(tables, "V" + std::to_string(i), VALUE_TYPE_FLOAT, "", "1", "1");
  return tables;
}

TEST(GraphModel, ANewGraphHasFourFreeSlotsAndOnlyAddAndApplyEnabled) {
  GraphModel model;
  // A new model holds all four slots at once: each is empty, charts at its own index and points at
  // no variable (-1).
  ASSERT_EQ(model.Series().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const CGraphSeries& slot = model.Series()[static_cast<std::size_t>(i)];
    EXPECT_EQ(slot.IsEmpty(), 1);
    EXPECT_EQ(slot.GetChartIndex(), i);
    EXPECT_EQ(slot.GetVariable(), -1);
  }
  EXPECT_EQ(ButtonText(model.Buttons()), "100001");
  EXPECT_EQ(model.ScaleMode(), 1);
}

TEST(GraphModel, OnlyLoggedWholeAndDecimalNumbersAreOfferedByNameAscending) {
  ClientTables tables;
  test::AddVariable(tables, "Output Voltage", VALUE_TYPE_FLOAT, "V", "230", "230");
  test::AddVariable(tables, "Power Source", VALUE_TYPE_ENUM, "Utility,Battery", "1", "Battery");
  test::AddVariable(tables, "Battery Capacity", VALUE_TYPE_INTEGER, "%", "100", "100");
  test::AddVariable(tables, "Last Test", VALUE_TYPE_DATE, "", "20240131", "01/31/2024");
  test::AddVariable(tables, "Model", VALUE_TYPE_TEXT, "", "X", "X");
  test::AddVariable(tables, "Hidden Load", VALUE_TYPE_INTEGER, "%", "5", "5", "011");
  test::AddVariable(tables, "Frequency", VALUE_TYPE_FLOAT, "Hz", "50", "50");
  GraphModel model;
  // Every variable becomes an entry, seven here, but only the float and integer ones without the
  // extra "011" argument reach the list.
  model.LoadVariableEntries(tables.variables);
  EXPECT_EQ(model.EntryCount(), 7);
  EXPECT_EQ(model.Entries()[1].name, "Power Source");
  // Entry 5 is "Hidden Load": an integer, but its extra argument keeps it off the list, marked by
  // display position -1.
  EXPECT_EQ(model.Entries()[5].displayPosition, -1);
  EXPECT_EQ(model.ListItems(),
            (std::vector<GraphListItem>{{"Battery Capacity", 2}, {"Frequency", 6}, {"Output Voltage", 0}}));
}

TEST(GraphModel, TheFirstPlottedIsInputVoltageElseUpsModeElseTheFirstOfTheList) {
  struct Case {
    std::vector<std::string> names;
    int expected;
  };
  // The expected value is an index into the item list: "Input Voltage" first, then "UPS Mode",
  // else 0, and -1 when there are no items.
  const Case cases[] = {
      {{"Battery Capacity", "Input Voltage", "UPS Mode"}, 1},
      {{"Battery Capacity", "UPS Mode", "Zeta"}, 1},
      {{"Battery Capacity", "Output Voltage"}, 0},
      {{"input voltage", "Load"}, 0},  // the search is case-sensitive
      {{}, -1},
  };
  for (const Case& c : cases) {
    std::vector<GraphListItem> items;
    // Each item's entry index equals its position, so the expected index could be read as either.
    for (std::size_t i = 0; i < c.names.size(); ++i) items.push_back({c.names[i], static_cast<int>(i)});
    EXPECT_EQ(GraphModel::DefaultItem(items), c.expected) << (c.names.empty() ? "empty" : c.names.front());
  }
}

TEST(GraphModel, AddingTakesTheLowestFreeSlotNeverTwiceAndTheFourthDisablesAdd) {
  ClientTables tables;
  GraphModel model;
  model.LoadVariableEntries(NumberTable(tables, 6).variables);
  struct Step {
    int entry;
    std::vector<std::string> slots;
    std::string buttons;
    int retrievalNeeded;
  };
  // The steps act on one model in turn, so each row is the state after all the calls before it.
  const Step steps[] = {
      {2, {"V2", "", "", ""}, "110001", 1},
      // Adding a variable that is already plotted changes nothing but enables Reset.
      {2, {"V2", "", "", ""}, "110001", 1},
      {0, {"V2", "V0", "", ""}, "110001", 1},
      {5, {"V2", "V0", "V5", ""}, "110001", 1},
      // The fourth added variable disables Add.
      {1, {"V2", "V0", "V5", "V1"}, "010001", 1},
      // A fifth is refused without a word.
      {3, {"V2", "V0", "V5", "V1"}, "010001", 1},
      {-1, {"V2", "V0", "V5", "V1"}, "010001", 1},  // no entry: nothing at all
  };
  for (const Step& step : steps) {
    // An entry of -1 and a fifth add both leave the slots and buttons as they were.
    model.AddSeries(step.entry);
    EXPECT_EQ(SlotNames(model), step.slots) << step.entry;
    EXPECT_EQ(ButtonText(model.Buttons()), step.buttons) << step.entry;
    EXPECT_EQ(model.RetrievalNeeded(), step.retrievalNeeded);
  }
  // The third slot stores entry index 5, the entry passed to AddSeries.
  EXPECT_EQ(model.Series()[2].GetVariable(), 5);
}

TEST(GraphModel, AnAlreadyPlottedNameIsRefusedEvenWhenAddIsPressedAfterARetrieval) {
  ClientTables tables;
  GraphModel model;
  model.LoadVariableEntries(NumberTable(tables, 2).variables);
  CChart chart;
  model.AddSeries(0);
  // Preparing a retrieval counts as fetching what the slots hold: RetrievalNeeded drops to 0 and
  // Apply turns off.
  static_cast<void>(model.PrepareRetrieval(chart, 0, "04/07/1998", "04/07/1998"));
  EXPECT_EQ(model.RetrievalNeeded(), 0);
  EXPECT_FALSE(model.Buttons().apply);
  model.AddSeries(0);
  EXPECT_EQ(model.RetrievalNeeded(), 0);  // nothing new to fetch
  EXPECT_FALSE(model.Buttons().apply);
  EXPECT_TRUE(model.Buttons().reset);
}

TEST(GraphModel, AFailedRetrievalSaysSoUnlessThePointLimitEndedIt) {
  struct Case {
    std::int32_t status, overflow;
    std::vector<std::string> messages;
  };
  const std::vector<std::string> unable = {"Unable to retrieve the log files"};
  const std::vector<std::string> limit = {"Maximum data points exceeded.", "Select smaller date range."};
  // A non-zero overflow gives the limit messages whatever the status, even a success; cancelled or
  // no-file retrievals say nothing.
  const Case cases[] = {
      {TRANSFER_OK, 0, {}},
      {TRANSFER_CANCELLED, 0, {}},  // what was gathered is shown without a word
      {TRANSFER_NO_FILES, 0, {}},
      {TRANSFER_ANALYZE_FAILED, 0, unable},
      {TRANSFER_BAD_NAME, 0, unable},
      {TRANSFER_RECEIVE_FAILED, 0, unable},
      {TRANSFER_ANALYZE_FAILED, 1, limit},  // the limit stops the analysis as a failure
      {TRANSFER_OK, 1, limit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GraphRetrievalMessages(c.status, c.overflow), c.messages) << c.status << " " << c.overflow;
  }
}

class GraphRetrieval : public ::testing::Test {
 protected:
  // Each test starts with four float variables, V0 to V3, as entries; the chart, parser owner and
  // temporary folder are fresh per test.
  void SetUp() override { model.LoadVariableEntries(NumberTable(tables, 4).variables); }

  // Runs a retrieval of first..last (YYYYMMDD, typed as MM/DD/YYYY) over one data-log file
  // with `lines`, as the dialog does: prepare, parse, take.
  void Retrieve(std::int32_t first, std::int32_t last, const std::string& lines) {
    char begin[16], end[16];
    // For 19980407: 19980407 / 100 % 100 = 4, 19980407 % 100 = 7 and 19980407 / 10000 = 1998,
    // giving "04/07/1998".
    std::snprintf(begin, sizeof begin, "%02d/%02d/%04d", first / 100 % 100, first % 100, first / 10000);
    std::snprintf(end, sizeof end, "%02d/%02d/%04d", last / 100 % 100, last % 100, last / 10000);
    CGraphDataParser parser(&owner);
    // The order matters: PrepareRetrieval labels the chart and builds the view the parser reads,
    // before any line is parsed.
    parser.SetView(model.PrepareRetrieval(chart, 0, begin, end));
    parser.SetDateRange(begin, end, 0);
    // With no lines Analyze is never called and no file is written, which models a retrieval that
    // finds no log.
    if (!lines.empty()) static_cast<void>(parser.Analyze(dir.Write("log.DAT", lines)));
    // TakeRetrieval reads the parser's first and last dates and points and leaves the result in
    // the chart and the slots.
    model.TakeRetrieval(parser, parser.m_nFirstDate, parser.m_nLastDate, chart);
  }

  ClientTables tables;
  GraphModel model;
  CChart chart;
  CDialog owner;
  test::TempDir dir;
};

TEST_F(GraphRetrieval, ARetrievalLabelsTheSlotsInOrderAndStartsOnePointSeries) {
  model.AddSeries(3);
  model.AddSeries(1);
  chart.data.labels = {"old", "old", "old", "old"};
  const GraphView view = model.PrepareRetrieval(chart, 2, "07/04/1998", "08/04/1998");
  // All four labels are rewritten, the unused ones to "", so the old texts do not survive.
  EXPECT_EQ(chart.data.labels, (std::array<std::string, 4>{"V3", "V1", "", ""}));
  EXPECT_EQ(view.usedSeries, 2);
  EXPECT_EQ(model.UsedSeries(), 2);
  for (int c = 0; c < 4; ++c) {
    // Only the used slots start a series, with one point and flag 1; the rest have no points.
    EXPECT_EQ(chart.data.Count(c), c < 2 ? 1 : 0) << c;
    EXPECT_EQ(chart.data.SeriesFlag(c), c < 2 ? 1 : 0) << c;
  }
  EXPECT_EQ(view.series[0].GetVariable(), 3);
  EXPECT_EQ(view.series[1].GetName(), "V1");
  EXPECT_EQ(view.entries[3].displayPosition, 4);
  EXPECT_EQ(view.dateFormat, 2);
  EXPECT_EQ(view.beginDate, "07/04/1998");
  EXPECT_EQ(view.endDate, "08/04/1998");
  EXPECT_EQ(view.origin, chart.xAxis.origin.Stamp());
}

TEST_F(GraphRetrieval, OneDaySpansMidnightToTheLastSecondAndTheYAxisReachesAFifthAboveTheLargestRounded) {
  model.AddSeries(0);
  model.AddSeries(2);
  // Each line is year, month, day and time, then one value per variable: V0 takes the first value
  // (118, 121.5, 119) and V2 the third (40, 55, 35).
  Retrieve(19980407, 19980407,
           "1998,04,07,06:00:00,118.0,1,40\r\n"
           "1998,04,07,12:00:00,121.5,1,55\r\n"
           "1998,04,07,18:30:15,119.0,1,35\r\n");
  const CTimeStamp origin = chart.xAxis.origin.Stamp();
  EXPECT_EQ(origin, (CTimeStamp{6 * 3600, JulianDayNumber(1998, 4, 7)}));
  // The origin is the first point at 06:00, so midnight sits at -21600 seconds and the day's last
  // second at 86399 - 21600.
  EXPECT_EQ(chart.xAxis.displayedMinimum, -6 * 3600.0);
  EXPECT_EQ(chart.xAxis.displayedMaximum, 86399.0 - 6 * 3600);
  EXPECT_EQ(chart.yAxis.displayedMinimum, 0.0);
  // A fifth above the largest value: 121.5 × 1.2 = 145.8.
  EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, 160.0);  // 145.8 up to a multiple of the step 20
  EXPECT_EQ(chart.xAxis.label, "April  7, 1998");
  EXPECT_EQ(chart.data.Count(0), 3);
  EXPECT_EQ(chart.data.Count(1), 3);
  EXPECT_EQ(chart.data.Point(1, 1).y, 55.0);
  // X values count from the origin: 18:30:15 less 06:00 is 12:30:15.
  EXPECT_EQ(chart.data.Point(0, 2).x, 12 * 3600.0 + 30 * 60 + 15);
  // The stored ranges are this retrieval's points.
  EXPECT_EQ(chart.yAxis.dataMinimum, 35.0);
  EXPECT_EQ(chart.yAxis.dataMaximum, 121.5);
  EXPECT_EQ(chart.xAxis.dataMinimum, 0.0);
  const CGraphSeries& slot = model.Series()[0];
  EXPECT_EQ(slot.GetPointCount(), 3);
  // 118 + 121.5 + 119 = 358.5.
  EXPECT_DOUBLE_EQ(slot.GetSum(), 358.5);
  EXPECT_EQ(slot.GetMinimum(), 118.0);
  EXPECT_EQ(slot.GetMaximum(), 121.5);
  EXPECT_EQ(slot.GetFirstTime().seconds, 6 * 3600);
  EXPECT_EQ(slot.GetLastTime().seconds, 18 * 3600 + 30 * 60 + 15);
  // After a retrieval every button but Apply is on.
  EXPECT_EQ(ButtonText(model.Buttons()), "111110");
  EXPECT_EQ(model.Overflow(), 0);
}

TEST_F(GraphRetrieval, TheYAxisTakesInValuesBelowZeroAndFollowsEachRetrievalAfterReset) {
  struct Case {
    const char* what;
    int entry;
    std::string lines;
    double minimum;
    double maximum;
  };
  const Case cases[] = {
      {"all below zero", 1, "1998,04,07,00:00:00,1,-4.5\r\n1998,04,07,00:01:00,1,-2\r\n", -5.0, 0.0},
      {"either side of zero", 1, "1998,04,07,00:00:00,1,-3\r\n1998,04,07,00:01:00,1,10\r\n", -4.0, 12.0},
      // After Reset a small variable is drawn against its own scale, not the last one's.
      {"large", 0, "1998,04,07,00:00:00,500\r\n", 0.0, 600.0},
      {"small after large", 2, "1998,04,07,00:00:00,500,1,5\r\n", 0.0, 6.0},
  };
  for (const Case& c : cases) {
    // Removing every series first keeps the previous case's ranges from reaching this one.
    model.RemoveAllSeries(chart);
    model.AddSeries(c.entry);
    Retrieve(19980407, 19980407, c.lines);
    EXPECT_DOUBLE_EQ(chart.yAxis.displayedMinimum, c.minimum) << c.what;
    EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, c.maximum) << c.what;
  }
}

// The axis ends on a labelled round tick, and Scale Settings shows the same range.
TEST_F(GraphRetrieval, TheYAxisEndsOnARoundTickThatScaleSettingsShows) {
  const struct {
    const char* value;
    double top;
    double step;
  } cases[] = {{"231.4", 300.0, 50.0}, {"0.4", 1.0, 0.1}, {"8333", 10000.0, 1000.0}, {"99", 120.0, 20.0}};
  for (const auto& c : cases) {
    model.RemoveAllSeries(chart);
    model.AddSeries(0);
    Retrieve(19980407, 19980407, std::string("1998,04,07,00:00:00,") + c.value + "\r\n");
    EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, c.top) << c.value;
    // ScaleSpinValue turns the axis ends into the whole numbers Scale Settings shows, so the
    // spin's top equals the axis top.
    EXPECT_EQ(ScaleSpinValue(chart.yAxis.displayedMaximum), static_cast<long>(c.top)) << c.value;
    EXPECT_EQ(ScaleSpinValue(chart.yAxis.displayedMinimum), 0) << c.value;
    // The value axis's step (ChartValueTicks) divides the top: the top is its last label.
    const double step = RoundStepAtLeast(chart.yAxis.displayedMaximum / 10);
    EXPECT_DOUBLE_EQ(step, c.step) << c.value;
    const double steps = chart.yAxis.displayedMaximum / step;
    EXPECT_NEAR(steps, std::round(steps), 1e-9) << c.value;
  }
}

TEST_F(GraphRetrieval, NothingInRangeLeavesOnePointSeriesAndTheRangeOnTheAxis) {
  model.AddSeries(0);
  // The only line falls before the range, so the series keeps just its starting point and the slot
  // counts none.
  Retrieve(19980410, 19980412, "1998,04,09,00:00:00,5\r\n");
  EXPECT_EQ(chart.data.Count(0), 1);
  EXPECT_EQ(model.Series()[0].GetPointCount(), 0);
  const CTimeStamp origin = chart.xAxis.origin.Stamp();
  // The axis runs from midnight of the first day to second 86399 of the last, measured from the
  // origin.
  EXPECT_EQ(chart.xAxis.displayedMinimum, TimeDifference(origin, {0, JulianDayNumber(1998, 4, 10)}));
  EXPECT_EQ(chart.xAxis.displayedMaximum, TimeDifference(origin, {86399, JulianDayNumber(1998, 4, 12)}));
  EXPECT_EQ(chart.yAxis.displayedMinimum, 0.0);
  EXPECT_EQ(chart.yAxis.displayedMaximum, 0.0);
  // A minimum above the maximum is how the axis shows that no value was stored.
  EXPECT_GT(chart.yAxis.dataMinimum, chart.yAxis.dataMaximum);  // nothing stored
  EXPECT_EQ(chart.xAxis.label, "April 10, 1998 - April 12, 1998");

  // No file at all: the label still names the range.
  Retrieve(19980501, 19980501, "");
  EXPECT_EQ(chart.xAxis.label, "May  1, 1998");
  EXPECT_EQ(ButtonText(model.Buttons()), "111110");
}

TEST_F(GraphRetrieval, MoreThanAWeekOfMinutesStopsAtTheLimitWithTheOverflowFlag) {
  model.AddSeries(0);
  std::string lines;
  char line[64];
  // One line per minute from 1998-04-06 00:00, one more than kChartMaxPoints; the day moves on
  // every 1440 minutes and the values, minute % 300, never pass 299.
  for (int minute = 0; minute <= kChartMaxPoints; ++minute) {
    std::snprintf(line, sizeof line, "1998,04,%02d,%02d:%02d:00,%d\r\n", 6 + minute / 1440, minute / 60 % 24,
                  minute % 60, minute % 300);
    lines += line;
  }
  Retrieve(19980406, 19980413, lines);
  EXPECT_EQ(model.Overflow(), 1);
  EXPECT_EQ(chart.data.Count(0), kChartMaxPoints);
  EXPECT_EQ(model.Series()[0].GetPointCount(), kChartMaxPoints);
  // 299 × 1.2 = 358.8, which becomes 400 on the step of 50.
  EXPECT_DOUBLE_EQ(chart.yAxis.displayedMaximum, 400.0);  // 358.8 up to a multiple of 50
  // The next retrieval starts without the flag.
  Retrieve(19980406, 19980406, "1998,04,06,00:00:00,1\r\n");
  // The overflow flag belongs to one retrieval and is cleared by the next.
  EXPECT_EQ(model.Overflow(), 0);
}

TEST_F(GraphRetrieval, ResetKeepsStatisticsButDisablesResetPrintAndScaleAndEmptiesTheChart) {
  model.AddSeries(0);
  model.AddSeries(1);
  Retrieve(19980407, 19980407, "1998,04,07,00:00:00,5,6\r\n1998,04,07,00:01:00,7,8\r\n");
  ASSERT_EQ(ButtonText(model.Buttons()), "111110");
  model.RemoveAllSeries(chart);
  // Reset leaves Add and Statistics on and turns Reset, Print, Scale and Apply off.
  EXPECT_EQ(ButtonText(model.Buttons()), "101000");
  EXPECT_EQ(SlotNames(model), (std::vector<std::string>{"", "", "", ""}));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(chart.data.Count(c), 0);
    EXPECT_EQ(chart.data.SeriesFlag(c), 0);
    EXPECT_EQ(chart.data.labels[static_cast<std::size_t>(c)], "");
  }
  EXPECT_GT(chart.yAxis.dataMinimum, chart.yAxis.dataMaximum);
  const CGraphSeries& slot = model.Series()[0];
  // Every slot is cleared: no variable, no points and a sum of 0.
  EXPECT_EQ(slot.GetVariable(), -1);
  EXPECT_EQ(slot.GetPointCount(), 0);
  EXPECT_EQ(slot.GetSum(), 0.0);
  // Add works again.
  model.AddSeries(3);
  // The slot freed by Reset is the lowest free one again, so the next add takes slot 0.
  EXPECT_EQ(SlotNames(model), (std::vector<std::string>{"V3", "", "", ""}));
}

}  // namespace
