/*
 * Checks ReadVariables, which fills DriverTables from the [Variables] section. Each Name line
 * starts a variable record holding start values, and the following keys overwrite its fields.
 * Scale and Thresholds are evaluated as expressions that may name earlier variables, and each
 * Command line appends the variable's index to the VariableList of the command it matches. An
 * optional update callback receives each Default after the raw value has been stored.
 */
#include "server/model/VariablesSection.h"

#include <gtest/gtest.h>

#include <utility>

#include "DriverTestSupport.h"
#include "platform/Profile.h"

namespace {

using gw::test::DriverTablesFixture;
using gw::test::SplitLines;

using VariablesTest = DriverTablesFixture;

// Adds the section header to the body. An empty update function means no callback is made.
int Read(const std::string& body, const VariableUpdateFunction& update = {}) {
  return ReadVariables(SplitLines("[Variables]\n" + body), update);
}

// "Units=before any variable" is dropped because no record exists yet.
TEST_F(VariablesTest, StartValuesAndKeys) {
  ASSERT_EQ(Read("Units=before any variable\n"
                 "Name=Input Voltage\n"
                 "Units=V\n"
                 "Formula=[X]/10\n"
                 "Status=1\n"),
            1);
  ASSERT_EQ(DriverTables.VariableCount, 1);
  const CUpsVariable& v = DriverTables.Variables[0];
  EXPECT_EQ(v.Name, "Input Voltage");
  EXPECT_EQ(v.DisplayName, "Input Voltage");  // the language is "EN" in the tests
  EXPECT_EQ(v.Units, "V");
  EXPECT_EQ(v.Formula, "[X]/10");
  EXPECT_EQ(v.Status, 1);
  // A record given none of these keys has these start values: data command type, mask "11100000",
  // text type, one digit, scale 0 to 100, band -1 and an empty value.
  EXPECT_EQ(v.CommandType, COMMAND_TYPE_DATA);
  EXPECT_EQ(v.DisplayMask, "11100000");
  EXPECT_EQ(v.Type, VALUE_TYPE_TEXT);
  EXPECT_EQ(v.Digits, 1);
  EXPECT_EQ(v.ListIndex, 1);
  EXPECT_EQ(v.ScaleMin, 0);
  EXPECT_EQ(v.ScaleMax, 100);
  EXPECT_EQ(v.Band, -1);
  EXPECT_EQ(v.Thresholds[0], -1.0f);  // no Thresholds key: no thresholds
  EXPECT_EQ(v.Value, "");
}

// Listed variables are numbered 1, 2 and so on in order. A mask beginning with "0" gives -1 and is
// not counted. A null mask means no DisplayMask line, so "01" is unlisted while "" stays listed
// and takes the next number.
TEST_F(VariablesTest, ListIndexCountsOnlyListedVariables) {
  struct Case {
    std::vector<const char*> masks;
    std::vector<int> listIndexes;
    int listed;
  } cases[] = {
      {{"1", "0", "1"}, {1, -1, 2}, 2},
      {{"11100000", "01", "", "0"}, {1, -1, 2, -1}, 2},
      {{nullptr, nullptr}, {1, 2}, 2},
  };
  for (const auto& c : cases) {
    std::string body;
    for (std::size_t i = 0; i < c.masks.size(); ++i) {
      body += "Name=V" + std::to_string(i) + "\n";
      if (c.masks[i]) body += std::string("DisplayMask=") + c.masks[i] + "\n";
    }
    SCOPED_TRACE(body);
    ASSERT_EQ(Read(body), 1);
    for (std::size_t i = 0; i < c.listIndexes.size(); ++i) {
      EXPECT_EQ(DriverTables.Variables[i].ListIndex, c.listIndexes[i]) << "variable " << i;
    }
    EXPECT_EQ(DriverTables.ListedVariableCount, c.listed);
  }
}

TEST_F(VariablesTest, ListingFollowsTheLatestMaskOfARecord) {
  // Two masks beginning with "0" unlist the variable once; a later mask that begins with "1"
  // lists it again, so the count always equals the number of listed variables.
  ASSERT_EQ(Read("Name=A\nName=B\nDisplayMask=0\nDisplayMask=00\nName=C\n"), 1);
  // B is unlisted once, even with two masks, so C takes number 2 and the count stays at 2.
  EXPECT_EQ(DriverTables.Variables[1].ListIndex, -1);
  EXPECT_EQ(DriverTables.Variables[2].ListIndex, 2);
  EXPECT_EQ(DriverTables.ListedVariableCount, 2);

  ASSERT_EQ(Read("Name=A\nDisplayMask=0\nDisplayMask=1\nName=B\n"), 1);
  EXPECT_EQ(DriverTables.Variables[0].ListIndex, 1);
  EXPECT_EQ(DriverTables.Variables[1].ListIndex, 2);
  EXPECT_EQ(DriverTables.ListedVariableCount, 2);
}

// A mask shorter than eight is padded with "0" up to eight, and a longer mask is kept whole.
// Listing depends only on whether the given value begins with "0".
TEST_F(VariablesTest, DisplayMaskIsExtendedToEight) {
  struct Case {
    const char* value;
    const char* stored;
    int listIndex;
  } cases[] = {
      {"101", "10100000", 1},
      {"", "00000000", 1},  // empty: no first "0", so the variable stays listed
      {"0", "00000000", -1},
      {"1111111111", "1111111111", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Read(std::string("Name=A\nDisplayMask=") + c.value + "\n"), 1);
    EXPECT_EQ(DriverTables.Variables[0].DisplayMask, c.stored);
    EXPECT_EQ(DriverTables.Variables[0].ListIndex, c.listIndex);
  }
}

// Only an upper-case first letter selects a type, and anything else gives text. Only F reads the
// digits after it. A non-number after F gives 0, a negative count becomes 0, and a count above
// MAX_VARIABLE_DIGITS becomes that limit.
TEST_F(VariablesTest, TypeLettersAndDigits) {
  struct Case {
    const char* value;
    int type;
    int digits;
  } cases[] = {
      {"I", VALUE_TYPE_INTEGER, 1}, {"F", VALUE_TYPE_FLOAT, 1},   {"F2", VALUE_TYPE_FLOAT, 2},
      {"F0", VALUE_TYPE_FLOAT, 0},  {"Fx", VALUE_TYPE_FLOAT, 0},  {"E", VALUE_TYPE_ENUM, 1},
      {"S", VALUE_TYPE_TEXT, 1},    {"D", VALUE_TYPE_DATE, 1},    {"X", VALUE_TYPE_TEXT, 1},
      {"f2", VALUE_TYPE_TEXT, 1},   {"", VALUE_TYPE_TEXT, 1},     {"I5", VALUE_TYPE_INTEGER, 1},
      // Decimal places beyond what a value can show are clamped where they are read.
      {"F-3", VALUE_TYPE_FLOAT, 0}, {"F2147483647", VALUE_TYPE_FLOAT, MAX_VARIABLE_DIGITS},
      {"F15", VALUE_TYPE_FLOAT, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Read(std::string("Name=A\nType=") + c.value + "\n"), 1);
    EXPECT_EQ(DriverTables.Variables[0].Type, c.type);
    EXPECT_EQ(DriverTables.Variables[0].Digits, c.digits);
  }
}

TEST_F(VariablesTest, CommandLinksTheVariableThroughTheTypeReadSoFar) {
  // The tables hold "\r", which the "[CR]" in a Command line turns into.
  DriverTables.DataCommands[0].Command = "Q1\r";
  DriverTables.DataCommands[1].Command = "F\r";
  DriverTables.DataCommandCount = 2;
  DriverTables.InitCommands[0].Command = "F\r";
  DriverTables.InitCommandCount = 1;
  DriverTables.ConfigCommands[0].Command = "R\r";
  DriverTables.ConfigCommandCount = 1;

  // Command matches against the table chosen by the type read so far, which is data unless a type
  // was given. V1 links to data command 1 even though it ends as an init variable. V5 matches
  // nothing, V6 with type F uses the config table, and V7's unknown "q" leaves it as data.
  ASSERT_EQ(Read("Name=V0\nCommand=Q1[CR]\n"
                 "Name=V1\nCommand=F[CR]\nCommandType=I\n"  // the type comes too late
                 "Name=V2\nCommand=Q1[CR]\n"
                 "Name=V3\nCommandType=I\nCommand=F[CR]\n"
                 "Name=V4\nCommandType=D\nCommand=Q1[CR]\n"
                 "Name=V5\nCommand=nothing[CR]\n"
                 "Name=V6\nCommandType=F\nCommand=R[CR]\nCommand=R[CR]\n"
                 "Name=V7\nCommandType=q\nCommand=F[CR]\n"),
            1);
  EXPECT_EQ(DriverTables.DataCommands[0].VariableList, "0,2,4");
  EXPECT_EQ(DriverTables.DataCommands[1].VariableList, "1,7");
  EXPECT_EQ(DriverTables.InitCommands[0].VariableList, "3");
  EXPECT_EQ(DriverTables.ConfigCommands[0].VariableList, "6,6");  // once per Command line
  EXPECT_EQ(DriverTables.Variables[1].CommandType, COMMAND_TYPE_INIT);
  EXPECT_EQ(DriverTables.Variables[5].Command, "nothing\r");
  EXPECT_EQ(DriverTables.Variables[7].CommandType, COMMAND_TYPE_DATA);
}

// Scale needs "min,max", and both parts are evaluated, so 300-20.7 = 279.3 is stored as 279. Up to
// four thresholds are read, any after the last given are 0, and a value that cannot be evaluated
// ("abc") gives 0 while 10/4 gives 2.5.
TEST_F(VariablesTest, ScaleAndThresholdsAreEvaluated) {
  struct Case {
    const char* lines;
    int scaleMin;
    int scaleMax;
    std::array<float, 4> thresholds;
  } cases[] = {
      {"Scale=160,280\n", 160, 280, {-1, 0, 0, 0}},
      {"Scale=2*80,300-20.7\n", 160, 279, {-1, 0, 0, 0}},
      {"Scale=250\n", 0, 100, {-1, 0, 0, 0}},  // without ",": ignored
      {"Thresholds=184,207,253,264\n", 0, 100, {184, 207, 253, 264}},
      {"Thresholds=1,2,3,4,5\n", 0, 100, {1, 2, 3, 4}},
      {"Thresholds=90.5\n", 0, 100, {90.5f, 0, 0, 0}},
      {"Thresholds=10/4,abc\n", 0, 100, {2.5f, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(Read(std::string("Name=A\n") + c.lines), 1);
    const CUpsVariable& v = DriverTables.Variables[0];
    EXPECT_EQ(v.ScaleMin, c.scaleMin);
    EXPECT_EQ(v.ScaleMax, c.scaleMax);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v.Thresholds[i], c.thresholds[i]) << i;
  }
}

// In Formula, an earlier name in brackets becomes "[V<index>]", so Nominal becomes [V0], while the
// later name [Later] stays as written. In Scale and Thresholds the earlier name takes its Default:
// 230-50 = 180, 230*0.9 = 207 and 230*1.1 = 253.
TEST_F(VariablesTest, FormulasSeeEarlierVariablesAndTheirDefaults) {
  ASSERT_EQ(Read("Name=Nominal\nDefault=230\n"
                 "Name=Input\nFormula=[X]*[Nominal]/[Later]\nScale=[Nominal]-50,[Nominal]+[Later]\n"
                 "Thresholds=[Nominal]*0.9,[Nominal]*1.1\n"
                 "Name=Later\nDefault=7\n"),
            1);
  const CUpsVariable& v = DriverTables.Variables[1];
  EXPECT_EQ(v.Formula, "[X]*[V0]/[Later]");
  EXPECT_EQ(v.ScaleMin, 180);
  EXPECT_FLOAT_EQ(v.Thresholds[0], 207.0f);
  EXPECT_FLOAT_EQ(v.Thresholds[1], 253.0f);
  EXPECT_EQ(DriverTables.Variables[2].Value, "7");
}

// The colours are cut to five characters, so "1234567890" becomes "12345".
TEST_F(VariablesTest, MeterColorsNeverOutnumberTheBands) {
  struct Case {
    const char* value;
    const char* stored;
  } cases[] = {{"21112", "21112"}, {"12", "12"}, {"", ""}, {"1234567890", "12345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(Read(std::string("Name=A\nMeterColors=") + c.value + "\n"), 1);
    EXPECT_EQ(DriverTables.Variables[0].MeterColors, c.stored);
  }
}

TEST_F(VariablesTest, DefaultsGoThroughTheVariableUpdate) {
  std::vector<std::pair<int, std::string>> updates;
  auto record = [&](int index, const std::string& raw) {
    // The reader has stored the raw value before it calls the update.
    EXPECT_EQ(DriverTables.Variables[index].Value, raw);
    DriverTables.Variables[index].NewValue = "shown " + raw;
    updates.emplace_back(index, raw);
  };
  // The value reaches the callback untrimmed, as " 3.5", and Units after Default still applies to
  // the same record.
  ASSERT_EQ(Read("Name=A\nDefault=12\nName=B\nType=F2\nDefault= 3.5\nUnits=late\n", record), 1);
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0], (std::pair<int, std::string>{0, "12"}));
  EXPECT_EQ(updates[1], (std::pair<int, std::string>{1, " 3.5"}));
  EXPECT_EQ(DriverTables.Variables[1].NewValue, "shown  3.5");
  EXPECT_EQ(DriverTables.Variables[1].Units, "late");

  // With no callback, NewValue stays empty.
  ASSERT_EQ(Read("Name=A\nDefault=12\n"), 1);  // without an update only Value is set
  EXPECT_EQ(DriverTables.Variables[0].Value, "12");
  EXPECT_EQ(DriverTables.Variables[0].NewValue, "");
}

// A variable named exactly "Date UPS Installed" takes its value from the profile's InstallDate key
// instead of its Default. When that key is absent, the value is "None".
TEST_F(VariablesTest, InstallationDateComesFromTheProfile) {
  gw::ProfileDeleteKey("Gridwarden", "InstallDate");  // absent in a fresh profile anyway
  ASSERT_EQ(Read("Name=Date UPS Installed\nDefault=01/01/1999\n"), 1);
  EXPECT_EQ(DriverTables.Variables[0].Value, "None");

  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "20240314"));
  ASSERT_EQ(Read("Name=Date UPS Installed\nDefault=01/01/1999\n"
                 "Name=date ups installed\nDefault=01/01/1999\n"),
            1);
  EXPECT_EQ(DriverTables.Variables[0].Value, "20240314");
  EXPECT_EQ(DriverTables.Variables[1].Value, "01/01/1999");  // the name compares with case

  // A ten-character entry is read as its first eight characters.
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "2024031499"));
  ASSERT_EQ(Read("Name=Date UPS Installed\nDefault=x\n"), 1);
  EXPECT_EQ(DriverTables.Variables[0].Value, "20240314");  // read with room for eight
}

// The 41st Name ends the section. Only 40 records are stored, all of them are listed, the callback
// runs 40 times, and the last value stored is "39".
TEST_F(VariablesTest, TheFortyFirstVariableEndsTheSection) {
  std::string body;
  for (int i = 0; i < MAX_VARIABLES + 1; ++i) {
    body += "Name=V" + std::to_string(i) + "\nDefault=" + std::to_string(i) + "\n";
  }
  int updates = 0;
  ASSERT_EQ(Read(body, [&](int, const std::string&) { ++updates; }), 1);
  EXPECT_EQ(DriverTables.VariableCount, MAX_VARIABLES);
  EXPECT_EQ(DriverTables.ListedVariableCount, MAX_VARIABLES);
  EXPECT_EQ(updates, MAX_VARIABLES);
  EXPECT_EQ(DriverTables.Variables[MAX_VARIABLES - 1].Value, "39");
}

}  // namespace
