// What the Data Log and Event Log viewers decide without windows: value names and column
// titles by display position, the event log's widths and switches, the rows' order, the range
// and its Apply button, and what a retrieval's end says.
#include "client/app/TransferJob.h"
#include "client/views/DataLogModel.h"
#include "client/views/EventLogModel.h"
#include "client/views/LogRetrievalOutcome.h"
#include "client/views/LogRowOrder.h"
#include "client/views/LogViewerRange.h"
#include "common/UpsRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gw;
using namespace std::chrono;

// Marks each translation with its language component: "[0:Load]", "[1:V]".
std::string Marked(const std::string& text, int component) {
  // Lets an expectation tell which component translated each part of a title.
  return "[" + std::to_string(component) + ":" + text + "]";
}
// Passes the text through unchanged, ignoring the component.
std::string Plain(const std::string& text, int) { return text; }

// Sets name, type, units and display position; every other field keeps its default.
CVariable Variable(const std::string& name, int type, const std::string& units, int position) {
  CVariable v;
  v.Name = name;
  v.Type = type;
  v.Units = units;
  v.DisplayPosition = position;
  return v;
}

// A table as reply 204 leaves it: listed variables numbered from 1 in table order.
VariableTable Table(const std::vector<CVariable>& variables) {
  VariableTable table;
  for (const CVariable& v : variables) {
    table.Variables[static_cast<std::size_t>(table.Count++)] = v;
    // ListedCount becomes the highest display position seen, so positions 1 to n give n, and a
    // negative position never raises it.
    if (v.DisplayPosition > table.ListedCount) table.ListedCount = v.DisplayPosition;
  }
  return table;
}

TEST(DataLogModel, ColumnTitles) {
  struct Case {
    CVariable variable;
    std::string title;
  };
  // As the cases show, integer and float titles append " (units)", even when the units are empty,
  // while enum, text and date titles do not. A name loses any part from "(". A title of more than
  // 10 letters breaks at its first blank, and it is counted in letters, not bytes. For example,
  // "Battery" plus " (V)" is 11 letters and breaks as "Battery\n(V)".
  const Case cases[] = {
      {Variable("Load", VALUE_TYPE_INTEGER, "%", 1), "Load (%)"},
      {Variable("Input Voltage", VALUE_TYPE_FLOAT, "V", 1), "Input\nVoltage (V)"},  // past 10: two lines
      {Variable("Battery(int)", VALUE_TYPE_FLOAT, "V", 1), "Battery\n(V)"},        // cut before "("
      {Variable("UPS Status", VALUE_TYPE_ENUM, "Online,Bypass", 1), "UPS Status"},  // 10: one line
      {Variable("Model Name", VALUE_TYPE_TEXT, "", 1), "Model Name"},
      {Variable("Last Test Date", VALUE_TYPE_DATE, "", 1), "Last\nTest Date"},     // only the first blank
      {Variable("Temperature", VALUE_TYPE_FLOAT, "C", 1), "Temperature\n(C)"},
      {Variable("Frequency", VALUE_TYPE_INTEGER, "", 1), "Frequency\n()"},          // units even when empty
      {Variable("Températures", VALUE_TYPE_TEXT, "", 1), "Températures"},           // 12 letters, no blank
      {Variable("Tempé état", VALUE_TYPE_TEXT, "", 1), "Tempé état"},               // 10 letters, 12 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(DataLogColumnTitle(c.variable, Plain), c.title) << c.variable.Name;
  // The name through the client's language, the units through the driver's.
  EXPECT_EQ(DataLogColumnTitle(Variable("Load", VALUE_TYPE_INTEGER, "%", 1), Marked), "[0:Load]\n([1:%])");
}

TEST(DataLogModel, TitlesAndValueNamesStandByDisplayPosition) {
  const VariableTable table = Table({
      Variable("Hidden", VALUE_TYPE_ENUM, "x,y", -1),
      Variable("Status", VALUE_TYPE_ENUM, "Online,Bypass,On Battery", 2),
      Variable("Load", VALUE_TYPE_INTEGER, "%", 1),
      Variable("Model", VALUE_TYPE_TEXT, "", 3),
  });
  // Titles come in display-position order, not table order, and leave out the unlisted variable.
  EXPECT_EQ(DataLogVariableTitles(table, Plain), (std::vector<std::string>{"Load (%)", "Status", "Model"}));

  // Entry i holds display position i + 1: names[0] is Load and names[1] is Status. The unlisted
  // enumerated variable fills no entry, and value names go through component 1.
  const std::vector<DataLogValueNames> names = BuildDataLogValueNames(table, Marked);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(MAX_VARIABLES));
  EXPECT_FALSE(names[0].enumerated);
  EXPECT_TRUE(names[1].enumerated);
  EXPECT_EQ(names[1].names, (std::vector<std::string>{"[1:Online]", "[1:Bypass]", "[1:On Battery]"}));
  EXPECT_FALSE(names[2].enumerated);
  for (std::size_t i = 3; i < names.size(); ++i) EXPECT_FALSE(names[i].enumerated) << i;

  // The date format passes through, and variableColumns counts the listed variables.
  const DataLogView view = MakeDataLogView(4, table, names);
  EXPECT_EQ(view.dateFormat, 4);
  EXPECT_EQ(view.variableColumns, 3);
  EXPECT_TRUE(view.valueNames[1].enumerated);  // the parser's column 5 is position 2
}

TEST(DataLogModel, FortyListedVariablesEachHaveAnEntryTheLastIncluded) {
  std::vector<CVariable> variables;
  for (int i = 1; i <= MAX_VARIABLES; ++i) {
    variables.push_back(Variable("V" + std::to_string(i), VALUE_TYPE_ENUM, "zero" + std::to_string(i) + ",one", i));
  }
  const VariableTable table = Table(variables);
  const std::vector<DataLogValueNames> names = BuildDataLogValueNames(table, Plain);
  // Together with the earlier size check against MAX_VARIABLES, this shows there are 40 entries.
  ASSERT_EQ(names.size(), 40u);
  EXPECT_EQ(names[0].names.front(), "zero1");
  // The last entry, index 39, holds position 40.
  EXPECT_EQ(names[39].names.front(), "zero40");
  const std::vector<std::string> titles = DataLogVariableTitles(table, Plain);
  ASSERT_EQ(titles.size(), 40u);
  EXPECT_EQ(titles.back(), "V40");
  EXPECT_EQ(MakeDataLogView(0, table, names).variableColumns, 40);
}

TEST(DataLogModel, ValueNamesSplitAtCommasAndStopAtTwenty) {
  struct Case {
    std::string units;
    std::vector<std::string> names;
  };
  std::string many;
  std::vector<std::string> first20;
  // Builds 25 names, n0 to n24, of which only the first 20 are expected back.
  for (int i = 0; i < 25; ++i) {
    many += (i ? "," : "") + std::string("n") + std::to_string(i);
    if (i < 20) first20.push_back("n" + std::to_string(i));
  }
  // Empty units give one empty name, and empty pieces between or after commas are kept, so "a,,b,"
  // gives four names.
  const Case cases[] = {
      {"Online,Bypass", {"Online", "Bypass"}},
      {"", {""}},
      {"a,,b,", {"a", "", "b", ""}},
      {many, first20},
  };
  for (const Case& c : cases) {
    const VariableTable table = Table({Variable("S", VALUE_TYPE_ENUM, c.units, 1)});
    EXPECT_EQ(BuildDataLogValueNames(table, Plain)[0].names, c.names) << c.units;
  }
}

TEST(DataLogModel, PositionsOutsideTheTableAreSkipped) {
  VariableTable table = Table({Variable("A", VALUE_TYPE_ENUM, "a", 41), Variable("B", VALUE_TYPE_ENUM, "b", 0)});
  // Table() would set ListedCount to 41. With it cleared, no title comes out, and position 41,
  // past the 40 entries, and position 0, before the first, fill no entry.
  table.ListedCount = 0;
  const std::vector<DataLogValueNames> names = BuildDataLogValueNames(table, Plain);
  for (const DataLogValueNames& entry : names) EXPECT_FALSE(entry.enumerated);
  EXPECT_TRUE(DataLogVariableTitles(table, Plain).empty());
}

TEST(LogRowOrder, DataOldestFirstEventsNewestFirstEqualRowsKeepTheirOrder) {
  LogTable table;
  const char* rows[][3] = {
      {"19980315", "12:00:00", "a"}, {"19980310", "23:59:59", "b"}, {"19980315", "00:00:01", "c"},
      {"19980320", "08:00:00", "d"}, {"19980315", "12:00:00", "e"},
  };
  for (const auto& row : rows) {
    table.AddRow();
    for (const char* cell : row) table.AddText(cell);
  }
  // Reads the label in each row's third cell, in the given order.
  const auto labels = [&](const std::vector<std::size_t>& order) {
    std::string text;
    for (std::size_t row : order) text += std::string(table.Cell(row, 3).text);
    return text;
  };
  // Oldest first by date, then time. "a" and "e" tie and keep their input order: b, c, a, e, d.
  EXPECT_EQ(labels(SortedLogRows(table, 1, 2, CompareDataLogRows)), "bcaed");
  // With true, newest first: d, then the tied a and e still in input order, then c and b.
  EXPECT_EQ(labels(SortedLogRows(table, 1, 2,
                                 [](auto ka, auto ta, auto kb, auto tb) { return CompareEventLogRows(ka, ta, kb, tb, true); })),
            "daecb");
  // With false the event order matches the data log's, oldest first.
  EXPECT_EQ(labels(SortedLogRows(table, 1, 2,
                                 [](auto ka, auto ta, auto kb, auto tb) { return CompareEventLogRows(ka, ta, kb, tb, false); })),
            "bcaed");
  // An empty table gives an empty order.
  EXPECT_TRUE(SortedLogRows(LogTable{}, 1, 2, CompareDataLogRows).empty());
}

TEST(EventLogModel, ColumnWidths) {
  struct Case {
    int screen, viewport, events, category;
  };
  // A screen of 801 pixels takes 85 like 1024, so only screens of 800 or less take 55.
  const Case cases[] = {
      {1024, 645, 280, 119},  // V = 560: E = 400 x 0.7, C = 560 - 280 - 161
      {800, 615, 280, 119},   // a small screen keeps 55: the same V
      {801, 645, 280, 119},
      {1024, 646, 280, 120},  // 0.7 x 401 = 280.7 is cut to 280
      {1024, 200, 0, 0},      // a tiny list: nothing below 0
  };
  for (const Case& c : cases) {
    const EventLogWidths w = EventLogColumnWidths(c.screen, c.viewport);
    EXPECT_EQ(w.events, c.events) << c.screen << " " << c.viewport;
    EXPECT_EQ(w.category, c.category) << c.screen << " " << c.viewport;
  }
}

TEST(EventLogModel, CheckBoxesAndSwitches) {
  EventCategorySwitches switches;
  struct Case {
    int box;
    bool EventCategorySwitches::*member;
  };
  const Case cases[] = {{222, &EventCategorySwitches::power},
                        {214, &EventCategorySwitches::critical},
                        {466, &EventCategorySwitches::threshold},
                        {467, &EventCategorySwitches::information}};
  for (const Case& c : cases) {
    EXPECT_TRUE(IsEventCategoryBox(c.box));
    // ForBox returns the address of the one switch that the box controls.
    ASSERT_EQ(switches.ForBox(c.box), &(switches.*c.member)) << c.box;
  }
  for (int other : {0, 448, 475, 478, 221}) EXPECT_FALSE(IsEventCategoryBox(other)) << other;

  switches.threshold = false;
  switches.power = false;
  // Only the switches cleared above hide their categories. The category names come out as the
  // fixed texts shown.
  const EventLogView view = MakeEventLogView(2, switches);
  EXPECT_EQ(view.dateFormat, 2);
  EXPECT_TRUE(view.showCritical);
  EXPECT_TRUE(view.showInformation);
  EXPECT_FALSE(view.showPower);
  EXPECT_FALSE(view.showThreshold);
  EXPECT_EQ(view.criticalName, "Critical");
  EXPECT_EQ(view.powerName, "Power");
  EXPECT_EQ(view.informationName, "Information");
  EXPECT_EQ(view.thresholdName, "Threshold");
}

TEST(LogViewerRange, OpensOnTodayWithApplyDisabled) {
  const year_month_day today{year{1998}, month{4}, day{7}};
  // Format 2 writes the day first, so April 7 reads "07/04/1998".
  LogViewerRange range(today, 2);
  EXPECT_EQ(range.BeginText(), "07/04/1998");
  EXPECT_EQ(range.EndText(), "07/04/1998");
  EXPECT_EQ(range.Caption(), "April  7, 1998");  // one date, no "  -  "
  EXPECT_FALSE(range.ApplyEnabled());
}

TEST(LogViewerRange, ApplyStateAcrossEditsWritesAndRefusals) {
  // The third argument replaces the begin-date message.
  LogViewerRange range(year_month_day{year{1998}, month{3}, day{15}}, 0, "Invalid begining date");
  {
    // The viewer's own writes are no edits.
    const LogViewerRange::Writing writing(range);
    // While a Writing object lives, OnEdited does not enable Apply. Once it is gone, edits count
    // again.
    range.OnEdited();
  }
  EXPECT_FALSE(range.ApplyEnabled());
  range.OnEdited();
  EXPECT_TRUE(range.ApplyEnabled());

  struct Case {
    const char* begin;
    const char* end;
    DateRangeField focus;
    const char* message;
    const char* caption;  // after the Apply
  };
  // A refused Apply leaves the caption at the last accepted range, March 12. A range in 2038 is
  // refused with the begin message even though both dates are well formed.
  const Case cases[] = {
      {"03/10/1998", "03/20/1998", DateRangeField::None, "", "March 10, 1998  -  March 20, 1998"},
      {"03/12/1998", "03/12/1998", DateRangeField::None, "", "March 12, 1998"},
      {"1998-03-10", "03/20/1998", DateRangeField::Begin, "Invalid begining date", "March 12, 1998"},
      {"03/10/1998", "13/40/1998", DateRangeField::End, "Invalid ending date", "March 12, 1998"},
      {"03/10/2038", "03/20/2038", DateRangeField::Begin, "Invalid begining date", "March 12, 1998"},
      {"03/20/1998", "03/10/1998", DateRangeField::Begin,
       "The beginning date must be less than or equal to the ending date", "March 12, 1998"},
  };
  for (const Case& c : cases) {
    // Each case edits first, so Apply starts enabled and must end disabled whether the range was
    // taken or refused.
    range.OnEdited();
    range.SetTexts(c.begin, c.end);
    const DateRangeCheck check = range.Apply();
    EXPECT_EQ(check.focus, c.focus) << c.begin << " " << c.end;
    EXPECT_EQ(check.message, c.message) << c.begin << " " << c.end;
    EXPECT_EQ(range.Caption(), c.caption) << c.begin << " " << c.end;
    EXPECT_FALSE(range.ApplyEnabled()) << "disabled after every Apply";
  }
  // The data log's begin message is spelt as usual.
  LogViewerRange data(year_month_day{year{1998}, month{3}, day{15}}, 0);
  data.SetTexts("x", "03/20/1998");
  // Without a third argument, the begin message is the default one.
  EXPECT_EQ(data.Apply().message, "Invalid beginning date");
}

TEST(LogRetrievalOutcome, WhatEachEndSays) {
  struct Case {
    std::int32_t status;
    const char* message;
  };
  // Only analysis, bad-name and receive failures produce the message. An unknown status such as 7
  // gives none.
  const Case cases[] = {
      {TRANSFER_OK, ""},
      {TRANSFER_CANCELLED, ""},
      {TRANSFER_NO_FILES, ""},
      {TRANSFER_ANALYZE_FAILED, "Unable to retrieve the log files"},
      {TRANSFER_BAD_NAME, "Unable to retrieve the log files"},
      {TRANSFER_RECEIVE_FAILED, "Unable to retrieve the log files"},
      {7, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RetrievalEndMessage(c.status), c.message) << c.status;
}

}  // namespace
