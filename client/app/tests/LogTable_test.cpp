// The rows a log parser gathers: texts and lamps per cell, rows of any length, taking them out.
#include <gtest/gtest.h>

#include "client/app/LogLineFields.h"
#include "client/app/LogTable.h"

namespace {

TEST(LogTable, KeepsTextsAndLampsOfRowsOfAnyLength) {
  gw::LogTable table;
  EXPECT_TRUE(table.Empty());
  table.AddRow();
  table.AddLamp(4);
  table.AddText("03/10/1998");
  table.AddText("");
  table.AddRow();
  table.AddText("only one, with a comma");
  table.AddRow();  // a row without cells
  ASSERT_EQ(table.RowCount(), 3u);
  EXPECT_EQ(table.CellCount(0), 3u);
  EXPECT_EQ(table.CellCount(1), 1u);
  EXPECT_EQ(table.CellCount(2), 0u);
  EXPECT_EQ(table.CellCount(3), 0u);
  EXPECT_TRUE(table.Cell(0, 1).isLamp);
  EXPECT_EQ(table.Cell(0, 1).lamp, 4);
  EXPECT_EQ(table.Cell(0, 2).text, "03/10/1998");
  EXPECT_FALSE(table.Cell(0, 3).isLamp);
  EXPECT_EQ(table.Cell(0, 3).text, "");
  // Columns count from 1; a cell beyond the row is an empty text.
  EXPECT_EQ(table.Cell(0, 0).text, "");
  EXPECT_FALSE(table.Cell(0, 4).isLamp);
  EXPECT_EQ(table.Cell(9, 1).text, "");
  EXPECT_EQ(table.RowText(0), "#4|03/10/1998|");
  EXPECT_EQ(table.RowText(1), "only one, with a comma");

  const gw::LogTable taken = table.Take();
  EXPECT_TRUE(table.Empty());
  EXPECT_EQ(taken.RowCount(), 3u);
  EXPECT_EQ(taken.Cell(1, 1).text, "only one, with a comma");
  // A cell added before any row starts one.
  table.AddText("x");
  EXPECT_EQ(table.RowCount(), 1u);
}

TEST(LogFields, SplitsAtCommasAndKeepsTheRest) {
  gw::LogFields fields("1998,03,10,12:00:00,a,b,c");
  std::string_view time;
  const gw::LogTime t = gw::ReadLogTime(fields, &time);
  EXPECT_EQ(t.DateKey(), 19980310);
  EXPECT_EQ(time, "12:00:00");
  EXPECT_EQ(t.SecondsOfDay(), 43200);
  EXPECT_TRUE(fields.Ended());
  EXPECT_EQ(fields.Rest(), "a,b,c");
  EXPECT_EQ(fields.Next(), "a");
  EXPECT_EQ(fields.Next(), "b");
  EXPECT_EQ(fields.Next(), "c");
  EXPECT_FALSE(fields.Ended());
  EXPECT_EQ(fields.Next(), "");
}

TEST(LogTime, KeysAndSecondsOfDamagedFields) {
  struct Case {
    const char* line;
    std::int64_t key;
    std::int32_t seconds;
    bool calendarDate;
  };
  const Case cases[] = {
      {"1998,03,10,23:59:59", 19980310, 86399, true},
      {"1998,02,29,00:00:00", 19980229, 0, false},
      {"2000,02,29,00:00:00", 20000229, 0, true},
      // Minutes and seconds are read from the fourth and seventh characters: a short field
      // gives none.
      {"1998,3,5,1:2:3", 19980305, 3600, true},
      {"1998,03,10,25:00:00", 19980310, 3600, true},       // brought into the day
      {"1998,03,10,-1:00:00", 19980310, 86400 - 3600, true},  // counts back from midnight
      {"199,803,10,00:00:00", -1, 0, false},               // fields that do not fit their places
      {"1998,03,100,00:00:00", -1, 0, false},
      {"-1998,03,10,00:00:00", -1, 0, true},  // a day of the calendar, but of no log
      {"", 0, 0, false},
  };
  for (const Case& c : cases) {
    gw::LogFields fields(c.line);
    const gw::LogTime t = gw::ReadLogTime(fields);
    EXPECT_EQ(t.DateKey(), c.key) << c.line;
    EXPECT_EQ(t.IsCalendarDate(), c.calendarDate) << c.line;
    if (c.key > 0) {
      EXPECT_EQ(t.SecondsOfDay(), c.seconds) << c.line;
    }
  }
  gw::LogFields fields("1998,03,10,09:08:07");
  const gw::LogTime t = gw::ReadLogTime(fields);
  EXPECT_EQ(gw::LogSortKey(t), "19980310090807");
  EXPECT_EQ(gw::LogDateDigits(t), "19980310");
}

}  // namespace
