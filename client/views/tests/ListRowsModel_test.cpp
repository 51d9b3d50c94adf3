// Rows and column widths of the Variables and Events pages.
#include "client/views/ListRowsModel.h"

#include "ViewTables.h"
#include "client/views/PageColumns.h"

#include <gtest/gtest.h>

namespace {

// Above 800 pixels of screen, 51 comes off the viewport: W = 600 - 51 = 549. After the 20-pixel
// lamp and one pixel, 528 is left and splits as 264 and 264.
TEST(PageColumns, WithAScreen1024WideAndAViewport600WideWIs549Columns20_264_264) {
  EXPECT_EQ(gw::LampAndTwoTextColumns(1024, 600), (std::array<int, 3>{20, 264, 264}));
  // 800 pixels or less keep 33: W = 567.
  EXPECT_EQ(gw::LampAndTwoTextColumns(800, 600), (std::array<int, 3>{20, 273, 273}));
  // One more viewport pixel gives W = 550 and 529 to split. The odd pixel goes to the first text
  // column: 265 and 264.
  EXPECT_EQ(gw::LampAndTwoTextColumns(1024, 601), (std::array<int, 3>{20, 265, 264}));
}

// A 640 screen takes 55 from the viewport where 1024 takes 85. After the three fixed columns, 60%
// of the rest goes to the fourth and the remainder less one pixel to the fifth.
TEST(PageColumns, AlarmColumns) {
  // W = 600 - 85 = 515; 515 - 160 = 355; 355 * 0.6 = 213; 355 - 213 - 1 = 141.
  EXPECT_EQ(gw::AlarmColumns(1024, 600), (std::array<int, 5>{20, 70, 70, 213, 141}));
  // W = 545; 385 * 0.6 = 231; 385 - 231 - 1 = 153.
  EXPECT_EQ(gw::AlarmColumns(640, 600), (std::array<int, 5>{20, 70, 70, 231, 153}));
  // 358 * 0.6 = 214.8 truncates to 214.
  EXPECT_EQ(gw::AlarmColumns(1024, 603)[3], 214);
}

TEST(VariableRows, NameValueAndLampOfEachVariable) {
  gw::ClientTables tables;
  gw::test::AddUpsVariables(tables);
  struct Case {
    int variable;
    int row;
    std::string name;
    std::string value;
    int lamp;
  };
  // Row numbers count listed variables, so the unlisted one still yields a row object with row -1.
  // Its "5 " shows that value and units are joined by a blank even when the units are empty.
  const Case cases[] = {
      {0, 1, "Input Voltage", "230.5 V", 0},
      {1, 2, "Temperature (F)", "77 F", 2},
      {2, 3, "Power Source", "Battery", 1},  // an enumerated value shows its name without units
      {3, 4, "Last Test", "01/31/2024", 0},  // a date as formatted
      {4, -1, "Hidden", "5 ", 0},            // not listed: no row
      {5, 5, "Battery Capacity", "100 %", 0},
  };
  for (const Case& c : cases) {
    const std::optional<gw::VariableRow> row = gw::VariableRowOf(tables, c.variable);
    ASSERT_TRUE(row) << c.variable;
    EXPECT_EQ(row->row, c.row) << c.variable;
    EXPECT_EQ(row->name, c.name) << c.variable;
    EXPECT_EQ(row->value, c.value) << c.variable;
    EXPECT_EQ(row->lampCategory, c.lamp) << c.variable;
  }
  // An index past the six added variables, or a negative one, gives no row object at all, unlike
  // an unlisted variable.
  EXPECT_FALSE(gw::VariableRowOf(tables, 6));
  EXPECT_FALSE(gw::VariableRowOf(tables, -1));
}

// A reading the UPS has not given yet reads "NA" in every type, never "NA Hz".
TEST(VariableRows, AValueNotGivenShowsNaWithoutItsUnits) {
  gw::ClientTables tables;
  const struct {
    std::int32_t type;
    const char* units;
  } kinds[] = {{VALUE_TYPE_FLOAT, "Hz"}, {VALUE_TYPE_INTEGER, "C"}, {VALUE_TYPE_ENUM, "Utility,Battery"},
               {VALUE_TYPE_DATE, ""}, {VALUE_TYPE_TEXT, ""}};
  for (const auto& kind : kinds) {
    // AddVariable returns the new entry by reference, so Available is cleared on each of the five
    // variables, one per value type.
    gw::test::AddVariable(tables, "Reading", kind.type, kind.units, "NA", "NA").Available = false;
  }
  // Indexes follow the order of kinds, so kinds[i].units labels each failure.
  for (int i = 0; i < tables.variables.Count; ++i) {
    const std::optional<gw::VariableRow> row = gw::VariableRowOf(tables, i);
    ASSERT_TRUE(row) << i;
    EXPECT_EQ(row->value, "NA") << kinds[i].units;
  }
}

TEST(EventRows, SetClearedAndUnreportedEvents) {
  gw::ClientTables tables;
  // Across the three events, the one reported as set shows its first text, the cleared one its
  // second, and the unreported one shows none.
  gw::test::AddEvent(tables, "On Battery", "On Utility", 2, 1, 3, 1);
  gw::test::AddEvent(tables, "Overload", "Load Normal", 1, 2, 3, 0);
  gw::test::AddEvent(tables, "Self Test Failed", "Self Test Passed", 0, 1, 3, -1);
  struct Case {
    int event;
    std::string text;
    std::string category;
    int lamp;
  };
  const Case cases[] = {
      {0, "On Battery", "Power", 1},
      {1, "Load Normal", "Critical", 3},
      {2, "", "Information", 0},  // not reported yet: no text, the grey lamp, its category
  };
  for (const Case& c : cases) {
    const std::optional<gw::EventRow> row = gw::EventRowOf(tables, c.event);
    ASSERT_TRUE(row) << c.event;
    EXPECT_EQ(row->text, c.text) << c.event;
    EXPECT_EQ(row->category, c.category) << c.event;
    EXPECT_EQ(row->lampCategory, c.lamp) << c.event;
  }
  // Past the three events, or negative, there is no row.
  EXPECT_FALSE(gw::EventRowOf(tables, 3));
  EXPECT_FALSE(gw::EventRowOf(tables, -1));
}

}  // namespace
