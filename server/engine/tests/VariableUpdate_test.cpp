/*
 * Tests for CVariableUpdate, which turns raw UPS answers into the formatted values of the shared
 * DriverTables variables. Each test adds commands and variables through the helpers, then feeds
 * answers through UpdateCommandVariables, UpdateVariable or MarkCommandUnavailable. It then checks
 * Value and NewValue, the threshold band and meter colour, the change text, the status fields, and
 * what reached the recording event log and notices. The updater is built on the fixture's status,
 * notices and event log, so each test can read back exactly what one update produced. ChangeText
 * is a comma list of "index,value,colour" triples for the variables the last update changed, empty
 * when none did.
 */
#include "server/engine/VariableUpdate.h"

#include "PollFakes.h"
#include "TestSupport.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "common/TranslateText.h"
#include "WorkingDirectory.h"

#include <gtest/gtest.h>

#include <string>

using namespace polltest;

namespace {

class VariableUpdateTest : public testing::Test {
 protected:
  // DriverTables and the current language are shared state, so both are reset before and after
  // every test; otherwise variables, bands or a German language set by one test would leak into
  // the next.
  void SetUp() override {
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }
  void TearDown() override {
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }

  // Returns a reference so tests set thresholds, colours, units and formulas in place; the index
  // is one AddVariable returned.
  CUpsVariable& Var(int index) { return DriverTables.Variables[static_cast<std::size_t>(index)]; }

  // A variable with thresholds, its band already known from a first value.
  int BandedVariable(int type, const std::vector<float>& thresholds, const std::string& colours,
                     const std::string& first, const std::string& units = "") {
    const int index = AddVariable("Input Voltage", type);
    for (std::size_t i = 0; i < thresholds.size(); ++i) Var(index).Thresholds[i] = thresholds[i];
    Var(index).MeterColors = colours;
    Var(index).Units = units;
    // The first value only fixes the band. As FirstValueSetsBandWithoutCrossingOrColour shows, it
    // logs nothing, sends no notice and leaves Color at 0, so later updates are judged against a
    // known band.
    updater.UpdateVariable(index, first);
    return index;
  }

  CUpsStatus status;
  RecordingNotices notices;
  RecordingEventLog eventLog;
  // Declared after the three sinks it is built on, because members are constructed in declaration
  // order.
  CVariableUpdate updater{status, notices, eventLog};
};

// With Digits 1, "230.46" rounds to "230.5", and so does "230.54". The second answer therefore
// changes nothing, and both VariablesChanged and ChangeText report no change. The triple
// "0,230.5,0" is variable 0, its value and colour 0, since it has no meter colours.
TEST_F(VariableUpdateTest, FloatRoundsToItsDigitsAndReportsOnlyChanges) {
  AddCommand(COMMAND_TYPE_DATA, "L", "[X]\r\n");
  const int v = AddVariable("Input Voltage", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "L");
  Var(v).Digits = 1;

  // Command index 0 of the data type is the "L" command, which feeds every variable tied to it
  // through that variable's formula.
  ASSERT_TRUE(updater.UpdateCommandVariables("230.46", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(Var(v).NewValue, "230.5");
  EXPECT_EQ(Var(v).Value, "230.5");
  EXPECT_TRUE(updater.VariablesChanged());
  EXPECT_EQ(updater.ChangeText(), "0,230.5,0");

  ASSERT_TRUE(updater.UpdateCommandVariables("230.54", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(Var(v).NewValue, "230.5");
  EXPECT_FALSE(updater.VariablesChanged());
  EXPECT_EQ(updater.ChangeText(), "");
}

// Integers keep only the leading whole number: "230.9" gives 230, "-7x" gives -7, no number gives
// 0, and an overflow stops at 2147483647. Floats round to Digits places: 27.875 gives 27.88, and
// with 0 places 49.6 gives 50. An exponent is read, and 99 places are held to 15.
TEST_F(VariableUpdateTest, NumbersFormatByType) {
  struct Case {
    int type;
    std::int32_t digits;
    std::string raw;
    std::string shown;
  };
  const Case cases[] = {
      {VALUE_TYPE_INTEGER, 1, "230.9", "230"},
      {VALUE_TYPE_INTEGER, 1, "-7x", "-7"},
      {VALUE_TYPE_INTEGER, 1, "none", "0"},
      {VALUE_TYPE_INTEGER, 1, "99999999999", "2147483647"},
      {VALUE_TYPE_FLOAT, 2, "27.875", "27.88"},
      {VALUE_TYPE_FLOAT, 0, "49.6", "50"},
      {VALUE_TYPE_FLOAT, 1, "abc", "0.0"},
      {VALUE_TYPE_FLOAT, 1, "1e3", "1000.0"},
      {VALUE_TYPE_FLOAT, 99, "1.5", "1.500000000000000"},  // more places than any driver needs
  };
  for (const Case& c : cases) {
    // Reset for each case so the variable is always index 0 and the previous case's value cannot
    // make this one look unchanged.
    ResetDriverTables();
    const int v = AddVariable("X", c.type);
    Var(v).Digits = c.digits;
    updater.UpdateVariable(v, c.raw);
    EXPECT_EQ(Var(v).NewValue, c.shown) << c.raw;
    EXPECT_EQ(Var(v).Value, c.shown) << c.raw;
  }
}

// The band is the number of thresholds the value lies strictly above. 105 passes only 100, giving
// 1; 100 equals the first threshold, giving 0; 131 passes all four, giving 4. 120.5 gives 3 on an
// integer variable, and a negative value or junk gives 0.
TEST_F(VariableUpdateTest, BandOfValue) {
  const int v = AddVariable("Load", VALUE_TYPE_INTEGER);
  Var(v).Thresholds = {100, 110, 120, 130};
  Var(v).MeterColors = "31113";
  const std::pair<const char*, int> cases[] = {
      {"105", 1}, {"100", 0}, {"131", 4}, {"130", 3}, {"-5", 0}, {"junk", 0}, {"120.5", 3}};
  for (const auto& [value, band] : cases) {
    Var(v).Value = value;
    EXPECT_EQ(CVariableUpdate::GetThresholdBand(v), band) << value;
  }
  // A first threshold below zero turns banding off, and GetThresholdBand returns -1.
  Var(v).Thresholds[0] = -1.0f;
  EXPECT_EQ(CVariableUpdate::GetThresholdBand(v), -1);
}

// The band count is the length of MeterColors. "313" makes three bands, so only the first two
// thresholds divide them, and 125 stops at band 2 instead of 3.
TEST_F(VariableUpdateTest, FewerColoursUseFewerThresholds) {
  const int v = AddVariable("Load", VALUE_TYPE_INTEGER);
  Var(v).Thresholds = {100, 110, 120, 130};
  Var(v).MeterColors = "313";  // three bands: thresholds 100 and 110 only
  Var(v).Value = "125";
  EXPECT_EQ(CVariableUpdate::GetThresholdBand(v), 2);
  Var(v).Value = "105";
  EXPECT_EQ(CVariableUpdate::GetThresholdBand(v), 1);
}

// 125 lies above 100, 110 and 120, giving band 3. The first update sets no colour. Staying in band
// 3, "126" takes the colour from MeterColors at the band: "31113"[3] is '1'.
TEST_F(VariableUpdateTest, FirstValueSetsBandWithoutCrossingOrColour) {
  const int v = BandedVariable(VALUE_TYPE_INTEGER, {100, 110, 120, 130}, "31113", "125");
  EXPECT_EQ(Var(v).Band, 3);
  EXPECT_EQ(Var(v).Color, 0);
  EXPECT_TRUE(eventLog.lines.empty());
  EXPECT_TRUE(notices.sent.empty());
  EXPECT_FALSE(updater.BandChanged());

  updater.UpdateVariable(v, "126");
  EXPECT_EQ(Var(v).Color, 1);
  EXPECT_TRUE(eventLog.lines.empty());
}

// "31213" with a start at 105 gives band 1.
TEST_F(VariableUpdateTest, CrossingLogsTheThresholdPassed) {
  const int v = BandedVariable(VALUE_TYPE_INTEGER, {100, 110, 120, 130}, "31213", "105");
  ASSERT_EQ(Var(v).Band, 1);

  // Going up, the log line carries the threshold just below the new band, Thresholds[2] = 120. The
  // variable's colour becomes "31213"[3], which is '1'.
  updater.UpdateVariable(v, "125");  // up from band 1 to band 3: passed the threshold below it
  ASSERT_EQ(eventLog.lines.size(), 1u);
  EXPECT_EQ(eventLog.lines[0].text, "Input Voltage = 125");
  EXPECT_EQ(eventLog.lines[0].category, 3);
  EXPECT_FLOAT_EQ(eventLog.lines[0].value, 120.0f);
  EXPECT_EQ(eventLog.lines[0].colour, 0);
  EXPECT_TRUE(updater.BandChanged());
  EXPECT_EQ(Var(v).Color, 1);

  // Going down to band 1, the line carries Thresholds[1] = 110, the threshold just above the new
  // band.
  updater.UpdateVariable(v, "105");  // down from 3 to 1: passed the threshold above band 1
  ASSERT_EQ(eventLog.lines.size(), 2u);
  EXPECT_FLOAT_EQ(eventLog.lines[1].value, 110.0f);
  EXPECT_EQ(Var(v).Color, 1);
  EXPECT_EQ(Var(v).Band, 1);

  updater.UpdateVariable(v, "106");  // same band: nothing more
  EXPECT_EQ(eventLog.lines.size(), 2u);
}

// Each crossing also sends notice 403 to monitor clients as "index,value,threshold". Integer units
// follow the number directly ("121%"), while float units follow a space ("121.0 V"). The float
// threshold is formatted like the value.
TEST_F(VariableUpdateTest, CrossingNoticeByTypeAndUnits) {
  struct Case {
    int type;
    std::string units;
    std::string expected;
  };
  const Case cases[] = {
      {VALUE_TYPE_INTEGER, "", "0,121,120"},
      {VALUE_TYPE_INTEGER, "%", "0,121%,120"},
      {VALUE_TYPE_FLOAT, "V", "0,121.0 V,120.0"},
      {VALUE_TYPE_FLOAT, "", "0,121.0,120.0"},
  };
  for (const Case& c : cases) {
    ResetDriverTables();
    notices.sent.clear();
    const int v = BandedVariable(c.type, {120}, "31", "100", c.units);
    updater.UpdateVariable(v, "121");
    ASSERT_EQ(notices.OfCode(403).size(), 1u) << c.expected;
    EXPECT_EQ(notices.OfCode(403)[0].text, c.expected);
    EXPECT_EQ(notices.OfCode(403)[0].key, CLIENT_CLASS_MONITOR);
  }
}

// More colours than the four thresholds can divide: the top band is reached past the last
// threshold, and its crossing reports that threshold instead of reading beyond the four.
TEST_F(VariableUpdateTest, BandPastTheThresholdsReportsTheHighest) {
  // Seven colours against four thresholds: 50 is past all four, so it lands in the top band, 6,
  // with colour "1232123"[6] = '3'. Both the log and the notice give the highest threshold, 40.
  const int v = BandedVariable(VALUE_TYPE_INTEGER, {10, 20, 30, 40}, "1232123", "5");
  updater.UpdateVariable(v, "50");
  EXPECT_EQ(Var(v).Band, 6);
  EXPECT_EQ(Var(v).Color, 3);
  ASSERT_EQ(eventLog.lines.size(), 1u);
  EXPECT_FLOAT_EQ(eventLog.lines[0].value, 40.0f);
  ASSERT_EQ(notices.OfCode(403).size(), 1u);
  EXPECT_EQ(notices.OfCode(403)[0].text, "0,50,40");

  // Back to 5, which is band 0; the line carries the threshold above it, 10.
  updater.UpdateVariable(v, "5");
  ASSERT_EQ(eventLog.lines.size(), 2u);
  EXPECT_FLOAT_EQ(eventLog.lines[1].value, 10.0f);
}

// The band 1 colour 'x' is no digit and gives 0; band 0's '1' gives 1.
TEST_F(VariableUpdateTest, ColourCharacterThatIsNoDigitGivesZero) {
  const int v = BandedVariable(VALUE_TYPE_INTEGER, {10}, "1x", "5");
  updater.UpdateVariable(v, "15");
  EXPECT_EQ(Var(v).Color, 0);
  updater.UpdateVariable(v, "5");
  EXPECT_EQ(Var(v).Color, 1);
}

// Units lists the names by number. NewValue shows the name, while Value and the change text keep
// the number, with the colour from MeterColors at that number.
TEST_F(VariableUpdateTest, EnumerationShowsNameAndReportsNumber) {
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]");
  const int v = AddVariable("Beeper", VALUE_TYPE_ENUM, "[X]", COMMAND_TYPE_DATA, "Q");
  Var(v).Units = "Off,On";
  Var(v).MeterColors = "31";
  struct Case {
    std::string raw;
    std::string shown;
    std::string entry;
  };
  const Case cases[] = {
      {"1", "On", "0,1,1"},
      {"5", "On", "0,5,0"},    // beyond the last name: the last; no colour for it
      {"0", "Off", "0,0,3"},
      // Below 0 names no value (a Table3 default for an answer it does not list): not the first
      // name but a reading the UPS did not give.
      {"-3", "NA", "0,NA,0"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(updater.UpdateCommandVariables(c.raw, 0, COMMAND_TYPE_DATA));
    EXPECT_EQ(Var(v).NewValue, c.shown) << c.raw;
    EXPECT_EQ(Var(v).Value, c.shown == "NA" ? "NA" : c.raw);
    EXPECT_EQ(updater.ChangeText(), c.entry);
  }
  // A second unavailable answer matches the NA already held, so nothing is reported.
  ASSERT_TRUE(updater.UpdateCommandVariables("-3", 0, COMMAND_TYPE_DATA));
  EXPECT_FALSE(updater.VariablesChanged());
}

// The translation file lives in Drivers beside the server working directory. Its section header is
// the name in capitals, and "On Line" has no entry, so it stays untranslated.
TEST_F(VariableUpdateTest, EnumerationNameIsTranslated) {
  gw::test::TempDir root;
  root.Write("Drivers/driver.lng", "[ON BATTERY]\nGE=Batteriebetrieb\n");
  root.Write("server/.keep", "");
  gw::test::ScopedWorkingDirectory cwd(root.File("server"));
  SetCurrentLanguage("GE");
  const int v = AddVariable("Power Source", VALUE_TYPE_ENUM);
  Var(v).Units = "On Line,On Battery";
  updater.UpdateVariable(v, "1");
  EXPECT_EQ(Var(v).NewValue, "Batteriebetrieb");
  updater.UpdateVariable(v, "0");
  EXPECT_EQ(Var(v).NewValue, "On Line");
}

TEST_F(VariableUpdateTest, TextReportsOnlyChangesAndUnlistedNever) {
  AddCommand(COMMAND_TYPE_DATA, "X", "[X]");
  const int text = AddVariable("Self Test", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "X");
  const int hidden = AddVariable("Hidden", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "X");
  // ListIndex -1 keeps the variable out of the change text, but its Value is still updated from
  // the same answer.
  Var(hidden).ListIndex = -1;

  ASSERT_TRUE(updater.UpdateCommandVariables("OK", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(updater.ChangeText(), "0,OK,0");
  EXPECT_EQ(Var(hidden).Value, "OK");
  EXPECT_EQ(Var(text).NewValue, "OK");

  // The same answer again changes nothing, so nothing is listed.
  ASSERT_TRUE(updater.UpdateCommandVariables("OK", 0, COMMAND_TYPE_DATA));
  EXPECT_FALSE(updater.VariablesChanged());
  EXPECT_EQ(updater.ChangeText(), "");
}

// A command's VariableList sets which variables it feeds and in what order, so the triples come in
// list order 7 then 3, not index order. "A[X]" prefixes the answer as text, while "[X]*2" turns
// "4" into 8.
TEST_F(VariableUpdateTest, ChangeTextListsTriplesInFeedOrder) {
  AddCommand(COMMAND_TYPE_DATA, "Q1", "[X]");
  for (int i = 0; i < 8; ++i) AddVariable("V" + std::to_string(i), VALUE_TYPE_TEXT);
  DriverTables.DataCommands[0].VariableList = "7,3";
  Var(3).Formula = "A[X]";
  Var(7).Formula = "B[X]";
  ASSERT_TRUE(updater.UpdateCommandVariables("ab", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(updater.ChangeText(), "7,Bab,0,3,Aab,0");
  Var(3).Type = VALUE_TYPE_INTEGER;
  Var(7).Type = VALUE_TYPE_INTEGER;
  Var(3).Formula = "[X]";
  Var(7).Formula = "[X]*2";
  ASSERT_TRUE(updater.UpdateCommandVariables("4", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(updater.ChangeText(), "7,8,0,3,4,0");
}

// An empty answer gives 0 for integers and 0.0 for floats. An enum gets the first name shown, but
// its Value and a text variable's NewValue hold kNoResponseText.
TEST_F(VariableUpdateTest, EmptyAnswerGivesNoResponseText) {
  AddCommand(COMMAND_TYPE_DATA, "D", "[X]");
  const int integer = AddVariable("I", VALUE_TYPE_INTEGER, "[X]", COMMAND_TYPE_DATA, "D");
  const int number = AddVariable("F", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "D");
  const int enumerated = AddVariable("E", VALUE_TYPE_ENUM, "[X]", COMMAND_TYPE_DATA, "D");
  const int text = AddVariable("S", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "D");
  Var(enumerated).Units = "First,Second";
  ASSERT_TRUE(updater.UpdateCommandVariables("", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(Var(integer).NewValue, "0");
  EXPECT_EQ(Var(number).NewValue, "0.0");
  EXPECT_EQ(Var(enumerated).NewValue, "First");
  EXPECT_EQ(Var(enumerated).Value, kNoResponseText);
  EXPECT_EQ(Var(text).NewValue, kNoResponseText);
}

// From "1875", SS cuts "1" and "875". Status role 1 copies the enum's raw number, not its name,
// into PowerSource. Role 2 copies the formatted float "875.0" into Battery.
TEST_F(VariableUpdateTest, StatusRolesCarryValuesIntoTheStatus) {
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]");
  const int source = AddVariable("Power Source", VALUE_TYPE_ENUM, "SS([X],0,1)",
                                 COMMAND_TYPE_DATA, "Q");
  const int battery = AddVariable("Battery", VALUE_TYPE_FLOAT, "SS([X],1,3)",
                                  COMMAND_TYPE_DATA, "Q");
  Var(source).Status = 1;
  Var(source).Units = "Utility,Battery";
  Var(battery).Status = 2;

  ASSERT_TRUE(updater.UpdateCommandVariables("1875", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(status.PowerSource, "1");
  EXPECT_EQ(status.Battery, "875.0");
  EXPECT_TRUE(updater.StatusChanged());

  // An identical answer leaves both status and variables unchanged.
  ASSERT_TRUE(updater.UpdateCommandVariables("1875", 0, COMMAND_TYPE_DATA));
  EXPECT_FALSE(updater.StatusChanged());
  EXPECT_FALSE(updater.VariablesChanged());
}

TEST_F(VariableUpdateTest, TextVariableChangeIsNoStatusChange) {
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]");
  const int v = AddVariable("Model", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "Q");
  Var(v).Status = 1;  // text variables have no status role
  ASSERT_TRUE(updater.UpdateCommandVariables("LI-1000", 0, COMMAND_TYPE_DATA));
  EXPECT_TRUE(updater.VariablesChanged());
  EXPECT_FALSE(updater.StatusChanged());
  EXPECT_EQ(status.PowerSource, "");
}

// Command 1 feeds no variable, type 5 names no command list, and index 9 is past the commands.
// Each returns false and leaves the change text of the last feed that returned true.
TEST_F(VariableUpdateTest, CommandWithoutVariablesLeavesTheLastFeedAlone) {
  AddCommand(COMMAND_TYPE_DATA, "A", "[X]");
  AddCommand(COMMAND_TYPE_DATA, "B", "[X]");
  AddVariable("Fed", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "A");
  ASSERT_TRUE(updater.UpdateCommandVariables("x", 0, COMMAND_TYPE_DATA));
  EXPECT_FALSE(updater.UpdateCommandVariables("y", 1, COMMAND_TYPE_DATA));
  EXPECT_FALSE(updater.UpdateCommandVariables("y", 0, 5));
  EXPECT_FALSE(updater.UpdateCommandVariables("y", 9, COMMAND_TYPE_DATA));
  EXPECT_TRUE(updater.VariablesChanged());
  EXPECT_EQ(updater.ChangeText(), "0,x,0");
}

// With command index -1, type 6 feeds variable 0 and type 7 feeds variable 1.
TEST_F(VariableUpdateTest, ContactInputsFeedTheFirstTwoVariables) {
  AddVariable("On Battery", VALUE_TYPE_INTEGER);
  AddVariable("Battery Low", VALUE_TYPE_INTEGER);
  ASSERT_TRUE(updater.UpdateCommandVariables("1", -1, 6));
  EXPECT_EQ(updater.ChangeText(), "0,1,0");
  ASSERT_TRUE(updater.UpdateCommandVariables("1", -1, 7));
  EXPECT_EQ(updater.ChangeText(), "1,1,0");
}

TEST_F(VariableUpdateTest, ListIndexesOutsideTheTableAreSkipped) {
  AddCommand(COMMAND_TYPE_DATA, "A", "[X]");
  AddVariable("Only", VALUE_TYPE_TEXT);
  // Entries 5, -1 and 40 lie outside the one variable added and are skipped, while 0 is fed.
  DriverTables.DataCommands[0].VariableList = "5,0,-1,40";
  ASSERT_TRUE(updater.UpdateCommandVariables("x", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(updater.ChangeText(), "0,x,0");
  // The table has slots past the variables added, but slot 39 holds no added variable, so the
  // update leaves it empty.
  updater.UpdateVariable(39, "y");  // names no variable in the table
  EXPECT_EQ(DriverTables.Variables[39].Value, "");
}

TEST_F(VariableUpdateTest, NoticeFieldsNeverHoldTheTerminator) {
  // ProtocolFieldText collapses each run of '|' to one, so no "||" terminator survives in a notice
  // field.
  EXPECT_EQ(ProtocolFieldText("a||b|||c|d"), "a|b|c|d");
  EXPECT_EQ(ProtocolFieldText("plain"), "plain");
  AddCommand(COMMAND_TYPE_DATA, "A", "[X]");
  AddVariable("Text", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "A");
  ASSERT_TRUE(updater.UpdateCommandVariables("x||103,Server exit||", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(updater.ChangeText().find("||"), std::string::npos);
  // Kept as one field of every reply and of the data log: no separator, no terminator.
  EXPECT_EQ(DriverTables.Variables[0].Value, "x//103;Server exit//");
}

TEST_F(VariableUpdateTest, UpsTextsKeepToOneField) {
  const std::pair<std::string, std::string> cases[] = {
      {"UPSSIM, INC.    LI,1000", "UPSSIM; INC.    LI;1000"}, {"a|b", "a/b"}, {"plain", "plain"}, {"", ""}};
  // Commas become ';' and '|' becomes '/', so a UPS text stays one field; empty input stays empty.
  for (const auto& [answer, kept] : cases) EXPECT_EQ(UpsFieldText(answer), kept) << answer;
  // An init command feeds its variables the same way, giving the same field text in Value,
  // NewValue and the change text.
  AddCommand(COMMAND_TYPE_INIT, "I", "#[X]");
  AddVariable("Identity", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_INIT, "I");
  ASSERT_TRUE(updater.UpdateCommandVariables("ACME, Power Co.", 0, COMMAND_TYPE_INIT));
  EXPECT_EQ(Var(0).Value, "ACME; Power Co.");
  EXPECT_EQ(Var(0).NewValue, "ACME; Power Co.");
  EXPECT_EQ(updater.ChangeText(), "0,ACME; Power Co.,0");
}

// A field the UPS fills with its "not measured" filler gives no number: the readings cut from
// it show kUnavailableText, those cut from the other fields of the same answer their values, and
// a reading computed from an unavailable one is unavailable too.
TEST_F(VariableUpdateTest, ReadingFromAnUnmeasuredFieldIsUnavailable) {
  // The fields sit at 0–4, 6–9, 11 and 13–16 of answers such as "230.1 35.0 1 -5.0". "[V1]*2"
  // reads variable 1, Temperature, so 35.0 gives 70.
  AddCommand(COMMAND_TYPE_DATA, "Q1", "([X]");
  const int input = AddVariable("Input", VALUE_TYPE_FLOAT, "SS([X],0,5)", COMMAND_TYPE_DATA, "Q1");
  const int temperature = AddVariable("Temperature", VALUE_TYPE_FLOAT, "SS([X],6,4)", COMMAND_TYPE_DATA, "Q1");
  const int derived = AddVariable("Derived", VALUE_TYPE_INTEGER, "[V1]*2", COMMAND_TYPE_DATA, "Q1");
  const int source = AddVariable("Source", VALUE_TYPE_ENUM, "SS([X],11,1)", COMMAND_TYPE_DATA, "Q1");
  const int negative = AddVariable("Negative", VALUE_TYPE_FLOAT, "SS([X],13,4)", COMMAND_TYPE_DATA, "Q1");
  Var(source).Units = "Utility,Battery";
  Var(temperature).Thresholds = {40, 50};
  Var(temperature).MeterColors = "321";
  updater.UpdateVariable(temperature, "35.0");
  ASSERT_EQ(Var(temperature).Band, 0);

  struct Case {
    std::string answer;
    std::string input, temperature, derived, source, negative;
  };
  // Only a field made wholly of filler ("@@.@", "--.-", "@") is unavailable. "-5.0" still reads as
  // a number although it starts with '-'.
  const Case cases[] = {
      {"230.1 35.0 1 -5.0", "230.1", "35.0", "70", "Battery", "-5.0"},
      {"230.1 @@.@ 0 -5.0", "230.1", kUnavailableText, kUnavailableText, "Utility", "-5.0"},
      {"230.1 --.- 1 --.-", "230.1", kUnavailableText, kUnavailableText, "Battery", kUnavailableText},
      {"@@@.@ 36.0 @ -5.0", kUnavailableText, "36.0", "72", kUnavailableText, "-5.0"},  // "@" is no state
      {"230.1 36.0 0 -5.0", "230.1", "36.0", "72", "Utility", "-5.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(updater.UpdateCommandVariables(c.answer, 0, COMMAND_TYPE_DATA));
    EXPECT_EQ(Var(input).NewValue, c.input);
    EXPECT_EQ(Var(temperature).NewValue, c.temperature);
    EXPECT_EQ(Var(derived).NewValue, c.derived);
    EXPECT_EQ(Var(source).NewValue, c.source);
    EXPECT_EQ(Var(negative).NewValue, c.negative);
    EXPECT_FALSE(updater.NothingAvailable()) << "some of the answer's readings came";
  }
  // Temperature moves from 35 to 36 or to unavailable and never reaches 40, and unavailable
  // readings cross nothing.
  EXPECT_TRUE(eventLog.lines.empty()) << "an unavailable reading crosses no threshold";
}

// A reading the UPS no longer gives shows "NA" in every type, its status field too: neither the
// last value nor a zero stays, and it comes back with the next real value.
TEST_F(VariableUpdateTest, UnavailableReadingHasNoBandAndReportsOnce) {
  AddCommand(COMMAND_TYPE_DATA, "C", "[X]");
  const int v = AddVariable("Capacity", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "C");
  const int e = AddVariable("Power Source", VALUE_TYPE_ENUM, "[X]>50", COMMAND_TYPE_DATA, "C");
  const int t = AddVariable("Identity", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "C");
  Var(v).Thresholds = {40, 50};
  Var(v).MeterColors = "321";
  Var(v).Status = 2;
  Var(e).Units = "Utility,Battery";
  Var(e).MeterColors = "31";
  Var(e).Status = 1;
  // 45.0 sets band 1 silently. 55.0 then crosses 50 into band 2, giving one log line and colour
  // "321"[2] = '1'. "[X]>50" is 1, naming Battery.
  ASSERT_TRUE(updater.UpdateCommandVariables("45.0", 0, COMMAND_TYPE_DATA));
  ASSERT_TRUE(updater.UpdateCommandVariables("55.0", 0, COMMAND_TYPE_DATA));
  ASSERT_EQ(Var(v).Color, 1);
  ASSERT_EQ(Var(e).NewValue, "Battery");
  ASSERT_EQ(status.PowerSource, "1");
  ASSERT_EQ(status.Battery, "55.0");
  ASSERT_EQ(eventLog.lines.size(), 1u);

  // Marking the command unavailable sets every variable it feeds to NA, with band -1 and colour 0,
  // and sets the status fields those variables carry to NA. All three are listed.
  ASSERT_TRUE(updater.MarkCommandUnavailable(0, COMMAND_TYPE_DATA));
  for (const int index : {v, e, t}) {
    SCOPED_TRACE(Var(index).Name);
    EXPECT_EQ(Var(index).Value, kUnavailableText);
    EXPECT_EQ(Var(index).NewValue, kUnavailableText);
    EXPECT_EQ(Var(index).Band, -1);
    EXPECT_EQ(Var(index).Color, 0);
  }
  EXPECT_EQ(updater.ChangeText(), "0,NA,0,1,NA,0,2,NA,0");
  EXPECT_EQ(status.PowerSource, kUnavailableText);
  EXPECT_EQ(status.Battery, kUnavailableText);
  EXPECT_TRUE(updater.StatusChanged());
  EXPECT_TRUE(updater.NothingAvailable());
  // Marking again finds everything already NA and reports no change.
  ASSERT_TRUE(updater.MarkCommandUnavailable(0, COMMAND_TYPE_DATA));
  EXPECT_FALSE(updater.VariablesChanged());
  EXPECT_FALSE(updater.StatusChanged());

  // A real value again: its band is found afresh, without a crossing; the status follows.
  ASSERT_TRUE(updater.UpdateCommandVariables("30.0", 0, COMMAND_TYPE_DATA));
  EXPECT_EQ(Var(v).NewValue, "30.0");
  EXPECT_EQ(Var(v).Band, 0);
  EXPECT_EQ(Var(e).NewValue, "Utility");
  EXPECT_EQ(Var(e).Color, 3);
  EXPECT_EQ(status.PowerSource, "0");
  EXPECT_EQ(status.Battery, "30.0");
  EXPECT_TRUE(updater.StatusChanged());
  EXPECT_FALSE(updater.NothingAvailable());
  EXPECT_EQ(eventLog.lines.size(), 1u);
  // No control command exists at index 0, so nothing is marked and the call returns false.
  EXPECT_FALSE(updater.MarkCommandUnavailable(0, COMMAND_TYPE_CONTROL));
}

// An enumerated reading whose formula names no value (a number below 0, as a Table3 default for
// an answer outside its list gives) is unavailable, not the first or last name.
TEST_F(VariableUpdateTest, EnumeratedValueBelowZeroIsUnavailable) {
  AddCommand(COMMAND_TYPE_CONTROL, "X", "[X]");
  // Table3 maps OK, BT, NG and NO to 0–3, and any other answer, such as "NA" or "ZZ", to the
  // default -1.
  const int result =
      AddVariable("Self-Test Result", VALUE_TYPE_ENUM, "Table3([X],4,OK,BT,NG,NO,0,1,2,3,-1)", COMMAND_TYPE_CONTROL, "X");
  Var(result).Units = "Passed,Battery Bad,Not Completed,None";
  Var(result).MeterColors = "3113";
  const struct {
    const char* answer;
    const char* value;
    const char* shown;
    bool nothing;
  } cases[] = {
      {"OK", "0", "Passed", false}, {"NA", kUnavailableText, kUnavailableText, true}, {"BT", "1", "Battery Bad", false},
      {"ZZ", kUnavailableText, kUnavailableText, true}, {"NO", "3", "None", false},
  };
  // A -1 makes the only variable unavailable, so NothingAvailable turns true and the triple is
  // "0,NA,0". A listed answer gives its number and its MeterColors colour.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(updater.UpdateCommandVariables(c.answer, 0, COMMAND_TYPE_CONTROL));
    EXPECT_EQ(Var(result).Value, c.value);
    EXPECT_EQ(Var(result).NewValue, c.shown);
    EXPECT_EQ(updater.NothingAvailable(), c.nothing);
    EXPECT_EQ(updater.ChangeText(), std::string("0,") + (c.nothing ? "NA,0" : c.value + std::string(",") +
                                                                                   std::to_string(Var(result).Color)));
  }
}

}  // namespace
