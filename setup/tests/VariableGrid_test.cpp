// The variables grid without its window: the rows of the F variables, the checks of a typed
// value with their messages, the dates in another format, the column widths, and the Default
// values the rows give.
#include "setup/VariableGrid.h"

#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "common/TranslateText.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

constexpr CalendarDay kToday{2026, 12, 5};

const char* const kFiveTypes =
    "[Variables]\n"
    "Name=Output Voltage\nCommandType=D\nType=F1\nDefault=230\n"
    "Name=Low Transfer\nCommandType=F\nType=I\nScale=0,100\nDefault=40\n"
    "Name=Battery Voltage\nCommandType=F\nType=F2\nScale=-10,60\nDefault=3\n"
    "Name=Alarm\nCommandType=F\nType=E\nUnits=Off,On\nDefault=1\n"
    "Name=UPS Location\nCommandType=F\nType=S\nDefault=Server Room\n"
    "Name=Battery Replaced\nCommandType=F\nType=D\nDefault=20010315\n"
    "Name=Empty Date\nCommandType=F\nType=D\n"
    "Name=Bad Date\nCommandType=F\nType=D\nDefault=None\n"
    "Name=Open Top\nCommandType=F\nType=I\nScale=0,[Rated Voltage]\nDefault=5\n";

SetupVariableTable TableOf(const std::string& text) {
  gw::test::TempDir dir;
  SetupVariableTable table;
  EXPECT_EQ(ReadDrvVariables(dir.Write("x.drv", text), table), 1);
  return table;
}

VariableGrid Filled(const std::string& text, int format = 0) {
  VariableGrid grid;
  grid.SetDateFormat(format);
  grid.Fill(TableOf(text), kToday);
  return grid;
}

TEST(VariableGrid, OnlyTheFVariablesBecomeRowsWithTheirSevenColumns) {
  const VariableGrid grid = Filled(kFiveTypes);
  EXPECT_TRUE(grid.Active());
  using Cells = std::array<std::string, kGridColumns>;
  const std::vector<Cells> expected = {
      {"Low Transfer", "40", "0", "100", "Low Transfer", "0", ""},
      {"Battery Voltage", "3.00", "-10", "60", "Battery Voltage", "1", ""},
      {"Alarm", "On", "", "", "Alarm", "2", "Off\nOn"},
      {"UPS Location", "Server Room", "", "", "UPS Location", "3", ""},
      {"Battery Replaced", "03/15/2001", "", "", "Battery Replaced", "4", "20010315"},
      {"Empty Date", "12/05/2026", "", "", "Empty Date", "4", "20261205"},
      {"Bad Date", "00/00/0000", "", "", "Bad Date", "4", "00000000"},
      {"Open Top", "5", "0", "", "Open Top", "0", ""},
  };
  ASSERT_EQ(grid.RowCount(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(grid.Rows()[i].cells, expected[i]);
  }
  EXPECT_EQ(Filled("[Variables]\nName=A\nCommandType=D\nType=I\n").RowCount(), 0);
}

// What a typed value stands for: blanks trimmed, a name as the row lists it whatever its
// letter case (accented letters too), a number rounded half away from zero to the cell's
// decimals; the cell and the Default line then hold the same text.
TEST(VariableGrid, ATypedValueIsKeptTrimmedAsListedAndWithTheCellsDecimals) {
  VariableGrid grid = Filled(std::string(kFiveTypes) +
                             "Name=Tension\nCommandType=F\nType=E\nUnits=Basse,Élevée\nDefault=0\n"
                             "Name=Frequency\nCommandType=F\nType=F1\nScale=0,100\nDefault=50\n");
  const struct {
    int row;
    const char* typed;
    const char* kept;
    std::optional<std::string> written;
  } cases[] = {
      {1, " 23 ", "23", "23"},
      {2, " -2.5 ", "-2.50", "-2.50"},
      {2, "-0.004", "0.00", "0.00"},
      {2, "59.995", "60.00", "60.00"},
      {3, "off", "Off", "0"},
      {3, "\tON ", "On", "1"},
      {9, "éLEVÉE", "Élevée", "1"},
      {9, "basse", "Basse", "0"},
      {10, "12.25", "12.3", "12.3"},
      {10, "12.24", "12.2", "12.2"},
      {10, "+9.95", "10.0", "10.0"},
      {10, "99.99", "100.0", "100.0"},
      {4, "  Cellar  ", "  Cellar  ", "  Cellar  "},  // a text keeps its blanks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " [" + c.typed + "]");
    EXPECT_EQ(grid.CheckValue(c.row, c.typed), std::nullopt);
    const std::string kept = grid.NormalValue(c.row, c.typed);
    EXPECT_EQ(kept, c.kept);
    grid.SetValue(c.row, kept);
    EXPECT_EQ(grid.DefaultValues()[static_cast<std::size_t>(c.row - 1)].value, c.written);
  }
  // Rounded first, then checked against the scale.
  EXPECT_TRUE(grid.CheckValue(10, "100.05").has_value());
  EXPECT_EQ(grid.NormalValue(10, "abc"), "abc");
}

// The installation date is the profile's, shown and never edited; without one the row says so
// instead of showing a made-up date.
TEST(VariableGrid, TheInstallationDateRowIsReadOnlyAndShowsTheProfilesDate) {
  const std::string driver = "[Variables]\nName=Date UPS Installed\nCommandType=F\nType=D\nDefault=20010315\n";
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "20240601"));
  VariableGrid grid = Filled(driver);
  ASSERT_EQ(grid.RowCount(), 1);
  EXPECT_TRUE(grid.Rows()[0].readOnly);
  EXPECT_EQ(grid.Rows()[0].Cell(2), "06/01/2024");
  grid.SetDateFormat(5);
  EXPECT_EQ(grid.Rows()[0].Cell(2), "2024-06-01");
  EXPECT_EQ(grid.DefaultValues()[0].value, "20240601");

  ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
  grid = Filled(driver);
  EXPECT_TRUE(grid.Rows()[0].readOnly);
  EXPECT_EQ(grid.Rows()[0].Cell(2), "None");
  grid.SetDateFormat(2);
  EXPECT_EQ(grid.Rows()[0].Cell(2), "None");
  EXPECT_EQ(grid.DefaultValues()[0].value, std::nullopt);  // the configuration's line stays
  EXPECT_FALSE(Filled(kFiveTypes).Rows()[4].readOnly);
}

// An integer variable with Scale 0,100: 150 is refused with the message listing 0 and 100;
// 100 and 5.5 are taken. Off is taken from Off,On; Maybe is refused with the names.
TEST(VariableGrid, TypedValuesAreCheckedByTheRowsType) {
  const VariableGrid grid = Filled(kFiveTypes, 2);
  const std::string range = "Value must be between 0 and 100";
  const struct {
    int row;
    const char* text;
    const char* message;  // null: taken
  } cases[] = {
      {1, "150", "Value must be between 0 and 100"}, {1, "100", nullptr}, {1, "5.5", nullptr},
      {1, "-1", "Value must be between 0 and 100"},  {1, "0", nullptr},   {1, "+7", nullptr},
      {1, "abc", "Value must be between 0 and 100"}, {1, "12abc", "Value must be between 0 and 100"},
      {1, "", "Value must be between 0 and 100"},    {1, "5.", "Value must be between 0 and 100"},
      {1, " 230 ", "Value must be between 0 and 100"}, {1, "1e1", "Value must be between 0 and 100"},
      {1, " 5\t", nullptr},                          {1, "5 5", "Value must be between 0 and 100"},
      {2, " 60.004 ", nullptr},  // rounded to the cell's two decimals: 60.00
      {2, "-10", nullptr},                           {2, "60.006", "Value must be between -10 and 60"},
      {2, "-5.25", nullptr},                         {2, "x", "Value must be between -10 and 60"},
      {3, "Off", nullptr},                           {3, "Maybe", "Please choose from Off, On."},
      {3, "off", nullptr},                          {3, " ON ", nullptr},
      {3, "Of", "Please choose from Off, On."},     {4, "anything, at all", nullptr},
      {5, "29/02/2000", nullptr},                    {5, "29/02/2100", "Please enter a valid date."},
      {5, "31/04/2001", "Please enter a valid date."}, {5, "01/01/1989", "Please enter a valid date."},
      {8, "1000000", nullptr},                       {8, "-1", "Value must be between 0 and "},
      {9, "999", nullptr},  // no row 9: nothing to check
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
    const auto message = grid.CheckValue(c.row, c.text);
    if (c.message == nullptr) {
      EXPECT_FALSE(message.has_value()) << *message;
    } else {
      ASSERT_TRUE(message.has_value());
      EXPECT_EQ(*message, c.message);
    }
  }
  VariableGrid inactive = Filled(kFiveTypes);
  inactive.SetActive(false);
  EXPECT_FALSE(inactive.CheckValue(1, "150").has_value());
}

// A date variable whose default is 15 March 2001 shows 03/15/2001 in format 0 and 2001-03-15
// after switching to format 5; a date typed before the switch gives way to the loaded one.
TEST(VariableGrid, AnotherDateFormatShowsTheLoadedDates) {
  VariableGrid grid = Filled(kFiveTypes, 0);
  EXPECT_EQ(grid.Rows()[4].Cell(2), "03/15/2001");
  grid.SetValue(5, "12/24/2010");
  grid.SetValue(1, "77");
  grid.SetDateFormat(5);
  EXPECT_EQ(grid.Rows()[4].Cell(2), "2001-03-15");
  EXPECT_EQ(grid.Rows()[5].Cell(2), "2026-12-05");
  EXPECT_EQ(grid.Rows()[0].Cell(2), "77");
  EXPECT_EQ(grid.CheckValue(5, "2001-03-15"), std::nullopt);
  EXPECT_TRUE(grid.CheckValue(5, "03/15/2001").has_value());
  // The day keeps its two digits in every format.
  grid.Fill(TableOf("[Variables]\nName=D\nCommandType=F\nType=D\nDefault=20010305\n"), kToday);
  EXPECT_EQ(grid.Rows()[0].Cell(7), "20010305");
  for (int format : {2, 0, 5}) grid.SetDateFormat(format);
  EXPECT_EQ(grid.Rows()[0].Cell(2), "2001-03-05");
}

// An integer cell holding 5.5 is written as 5; a fixed-point cell showing 3.00 as 3.00 (its
// own decimals, so the next start shows what was written);
// Off of Off,On as 0; a date shown as 03/15/2001 in format 0 or 2001-03-15 in format 5 as
// 20010315.
TEST(VariableGrid, EachRowGivesItsDefaultByType) {
  VariableGrid grid = Filled(kFiveTypes, 0);
  grid.SetValue(1, "5.5");
  grid.SetValue(3, "Off");
  std::vector<DefaultValue> values = grid.DefaultValues();
  ASSERT_EQ(values.size(), 8u);
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"Low Transfer", "5"}, {"Battery Voltage", "3.00"}, {"Alarm", "0"}, {"UPS Location", "Server Room"},
      {"Battery Replaced", "20010315"}, {"Empty Date", "20261205"}, {"Bad Date", std::nullopt}, {"Open Top", "5"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(values[i].name, expected[i].first);
    EXPECT_EQ(values[i].value, expected[i].second);
  }
  grid.SetDateFormat(5);
  EXPECT_EQ(grid.Rows()[4].Cell(2), "2001-03-15");
  EXPECT_EQ(grid.DefaultValues()[4].value, "20010315");

  const struct {
    int row;
    const char* shown;
    std::optional<std::string> written;
  } cases[] = {
      {1, "-5", "-5"},          {2, "-2.5", "-2.50"}, {3, "Maybe", std::nullopt},
      {4, "", ""},              {4, "a\nName=X", std::nullopt},
      {5, "1999-12-31", "19991231"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    grid.SetValue(c.row, c.shown);
    EXPECT_EQ(grid.DefaultValues()[static_cast<std::size_t>(c.row - 1)].value, c.written);
  }
}

// Under another language a text cell shows its translation; left as loaded it writes the value
// read, typed over it writes what was typed. Names, titles and messages are translated too.
TEST(VariableGrid, TranslatedTextsAndTheLoadedValue) {
  gw::test::TempDir dir;
  dir.Write("Server/server.lng", "[VALUE]\nFR=Valeur\n[UPS LOCATION]\nFR=Emplacement\n");
  dir.Write("Server/client.lng", "[PLEASE CHOOSE FROM]\nFR=Choisir parmi\n[ON]\nFR=Marche\n");
  dir.Write("Drivers/driver.lng", "[SERVER ROOM]\nFR=Salle serveur\n[OFF]\nFR=Arret\n[ON]\nFR=Marche\n");
  const std::string previous = TranslationFolder();
  SetTranslationFolder(dir.File("Server"));
  SetCurrentLanguage("FR");
  VariableGrid grid = Filled(kFiveTypes);
  EXPECT_EQ(GridColumnTitles()[1], "Valeur");
  EXPECT_EQ(grid.Rows()[3].Cell(1), "Emplacement");
  EXPECT_EQ(grid.Rows()[3].Cell(2), "Salle serveur");
  EXPECT_EQ(grid.Rows()[2].Cell(2), "Marche");
  EXPECT_EQ(grid.Rows()[2].Cell(7), "Arret\nMarche");
  EXPECT_EQ(grid.CheckValue(3, "Off"), "Choisir parmi Arret, Marche.");
  EXPECT_EQ(grid.DefaultValues()[3].value, "Server Room");
  EXPECT_EQ(grid.DefaultValues()[2].value, "1");
  grid.SetValue(4, "Cave");
  EXPECT_EQ(grid.DefaultValues()[3].value, "Cave");
  SetCurrentLanguage("EN");
  SetTranslationFolder(previous);
}

TEST(VariableGrid, ColumnWidthsFollowTheVisibleArea) {
  const struct {
    int left, right, screen;
    int description, value;
  } cases[] = {
      {0, 500, 800, 196, 99},   // 500 - 44 = 456; 296 / 3 * 2 = 196; 296 - 196 - 1
      {0, 500, 1024, 180, 91},  // 500 - 68 = 432; 272 / 3 * 2 = 180
      {10, 510, 1024, 180, 91},
      {0, 205, 800, 1, 1},      // too narrow: none below 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.right);
    const GridColumnWidths widths = ComputeGridColumnWidths(c.left, c.right, c.screen);
    EXPECT_EQ(widths.description, c.description);
    EXPECT_EQ(widths.value, c.value);
    EXPECT_EQ(widths.minimum, 80);
    EXPECT_EQ(widths.maximum, 80);
  }
}

}  // namespace
