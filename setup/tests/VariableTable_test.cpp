// The setup program's variable table: a driver's [Variables] section read into it, and the
// display text of each Default.
#include "setup/VariableTable.h"

#include "TestSupport.h"
#include "common/TranslateText.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

namespace {

using namespace gw::setup;

// Holds what ReadDrvVariables returns, 1 when the file has a [Variables] section and 0 when it has
// none, together with the table it filled.
struct Read {
  int found = 0;
  SetupVariableTable table;
};

// Writes the text as x.drv into a fresh temporary folder and reads it back at once, so each case
// starts from an empty table and leaves no file behind.
Read ReadText(const std::string& text) {
  gw::test::TempDir dir;
  Read read;
  read.found = ReadDrvVariables(dir.Write("x.drv", text), read.table);
  return read;
}

TEST(VariableTable, ANameStartsAVariableWithTheDefaults) {
  // Type and Default before the first Name belong to no variable, and the Name lines under [UPS]
  // and [Events] start none.
  const Read read = ReadText(
      "[UPS]\nName=Not a variable\n[Variables]\nType=I\nDefault=7\nName=First\nName=Second\nCommandType=F\n"
      "Type=F2\nScale=-10,250\nUnits=V\nDefault=3\ncommandtype=x\n[Events]\nName=Not one either\n");
  ASSERT_EQ(read.found, 1);
  ASSERT_EQ(read.table.Count, 2);
  const gw::CVariable& first = read.table.Variables[0];
  EXPECT_EQ(first.Name, "First");
  // A Name alone gives CommandType 4, Type 3, one decimal and the range 0 to 100.
  EXPECT_EQ(first.CommandType, 4);
  EXPECT_EQ(first.Type, 3);
  EXPECT_EQ(first.Decimals, 1);
  EXPECT_EQ(first.Minimum, 0);
  EXPECT_EQ(first.Maximum, 100);
  EXPECT_EQ(first.Units, "");
  EXPECT_EQ(first.DisplayText, "");
  const gw::CVariable& second = read.table.Variables[1];
  EXPECT_EQ(second.CommandType, 3);  // an unknown letter leaves it
  EXPECT_EQ(second.Type, 1);
  EXPECT_EQ(second.Decimals, 2);
  EXPECT_EQ(second.Minimum, -10);
  EXPECT_EQ(second.Maximum, 250);
  EXPECT_EQ(second.Units, "V");
  EXPECT_EQ(second.DisplayText, "3.00");
  // DefaultValue keeps the text as read, while DisplayText is formatted to F2's two decimals.
  EXPECT_EQ(read.table.DefaultValue[1], "3");
}

TEST(VariableTable, WithoutTheSectionOrTheFileThereAreNoVariables) {
  EXPECT_EQ(ReadText("[UPS]\nName=X\n").found, 0);
  EXPECT_EQ(ReadText("").table.Count, 0);
  SetupVariableTable table;
  // A count left from before shows that a file that cannot be read resets the table to empty.
  table.Count = 5;
  EXPECT_EQ(ReadDrvVariables("/nonexistent/x.drv", table), 0);
  EXPECT_EQ(table.Count, 0);
  // A header with blanks before it is no header, as the server reads it.
  EXPECT_EQ(ReadText(" [Variables]\nName=X\n").found, 0);
}

TEST(VariableTable, FortyVariablesAreKeptAndTheRestIgnored) {
  std::string text = "[Variables]\n";
  // Forty-five variables V0 to V44, each with its index as Default, so only V0 to V39 fit.
  for (int i = 0; i < 45; ++i) text += "Name=V" + std::to_string(i) + "\nCommandType=F\nType=I\nDefault=" + std::to_string(i) + "\n";
  text += "Name=V3\nDefault=999\n";  // a duplicate name past the 40th changes nothing
  const Read read = ReadText(text);
  ASSERT_EQ(read.table.Count, 40);
  EXPECT_EQ(read.table.Variables[39].Name, "V39");
  EXPECT_EQ(read.table.Variables[39].DisplayText, "39");
  // The later V3 with Default 999 leaves the kept V3 as it was.
  EXPECT_EQ(read.table.Variables[3].DisplayText, "3");
}

TEST(VariableTable, ScaleAndDecimalsAsTheServerHoldsThem) {
  const struct {
    const char* type;
    const char* scale;
    int decimals;
    bool hasMinimum, hasMaximum;
    int minimum, maximum;
  } cases[] = {
      {"F", "0,100", 1, true, true, 0, 100},       // F alone leaves the decimals
      {"F3", "-5,5", 3, true, true, -5, 5},
      {"F40", "1.5,2.5", 15, true, true, 1, 2},   // held to 15
      {"F-2", " 10 , 20 ", 0, true, true, 10, 20},
      {"F2", "0,[Rated Voltage]*2", 2, true, false, 0, 0},  // a formula is no limit
      {"F2", "2*3,9", 2, false, true, 0, 9},
      {"F2", "50", 2, true, true, 0, 100},         // without a comma nothing changes
      {"F2", ",", 2, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.scale);
    // A bare Name with only Type and Scale, so each case tests just how those two lines are
    // parsed.
    const Read read = ReadText(std::string("[Variables]\nName=X\nType=") + c.type + "\nScale=" + c.scale + "\n");
    ASSERT_EQ(read.table.Count, 1);
    EXPECT_EQ(read.table.Variables[0].Decimals, c.decimals);
    EXPECT_EQ(read.table.Limits[0].hasMinimum, c.hasMinimum);
    EXPECT_EQ(read.table.Limits[0].hasMaximum, c.hasMaximum);
    // The bounds are compared only when their flag is set; a side that is a formula or empty has
    // no value to check.
    if (c.hasMinimum) {
      EXPECT_EQ(read.table.Variables[0].Minimum, c.minimum);
    }
    if (c.hasMaximum) {
      EXPECT_EQ(read.table.Variables[0].Maximum, c.maximum);
    }
  }
}

// A fixed-point variable with Type F2 and Default 3 shows 3.00; an enumerated variable with
// Units Off,On and Default 1 shows On.
TEST(VariableTable, TheDefaultIsShownByTheVariablesType) {
  const struct {
    const char* type;
    const char* units;
    const char* value;
    const char* shown;
  } cases[] = {
      {"F2", "", "3", "3.00"},         {"F2", "", "2.999", "3.00"},   {"F0", "", "-1.5", "-2"},
      {"F1", "", "abc", "0.0"},        {"I", "", "-5", "-5"},         {"I", "", "12abc", "12"},
      {"I", "", "5.5", "5"},           {"E", "Off,On", "1", "On"},    {"E", "Off,On", "0", "Off"},
      {"E", "Off,On", "7", "On"},      {"E", "Off,On", "-1", "Off"},  {"E", "", "0", ""},
      {"S", "", "Server Room", "Server Room"},                        {"D", "", "20010315", "20010315"},
      {"D", "", "None", "None"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    const Read read = ReadText(std::string("[Variables]\nName=X\nType=") + c.type + "\nUnits=" + c.units +
                               "\nDefault=" + c.value + "\n");
    EXPECT_EQ(read.table.Variables[0].DisplayText, c.shown);
  }
}

TEST(VariableTable, TheInstallationDateComesFromTheProfile) {
  const std::string text = "[Variables]\nName=Date UPS Installed\nCommandType=F\nType=D\nDefault=19991231\n";
  // The key is removed first, so the first read sees no profile date and shows None.
  ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
  EXPECT_EQ(ReadText(text).table.Variables[0].DisplayText, "None");
  // Only the first eight characters of the stored value are used, and they replace the Default as
  // well as the shown text.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "20240607XYZ"));
  const Read read = ReadText(text);
  EXPECT_EQ(read.table.Variables[0].DisplayText, "20240607");
  EXPECT_EQ(read.table.DefaultValue[0], "20240607");
  // Any other name keeps its Default.
  EXPECT_EQ(ReadText("[Variables]\nName=Date UPS installed\nType=D\nDefault=19991231\n").table.Variables[0].DisplayText,
            "19991231");
  // Removed again so that later tests read no installation date.
  ASSERT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
}

TEST(VariableTable, NumbersUseAPointWhateverTheirSize) {
  // Plain digits with a point and no exponent, whatever the size; more than 15 decimals are held
  // to 15.
  EXPECT_EQ(FixedPointText(3, 6), "3.000000");
  EXPECT_EQ(FixedPointText(1e20, 2), "100000000000000000000.00");
  EXPECT_EQ(FixedPointText(1.25, 40), "1.250000000000000");
  // The largest double has 309 integer digits, plus the point and 15 decimals.
  EXPECT_EQ(FixedPointText(1.79769313486231570e308, 15).size(), 309u + 16u);
}

}  // namespace
