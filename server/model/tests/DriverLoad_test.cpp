/*
 * Tests LoadDriverTables, which reads a whole driver configuration into DriverTables. It reads the
 * command sections, user controls, variables, events and scheduled actions. It then links each
 * variable and event to the command whose reply carries it, stored as index text in VariableList
 * and EventList. It resolves [Name] references in formulas to [V<n>] or [E<n>] once all names are
 * known, and translates display texts through the driver language file. ReadUpsSection and
 * ReadIniSection are checked against the same test driver file.
 */
#include "server/model/DriverLoad.h"

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "platform/TextFile.h"
#include "server/model/IniSectionReader.h"
#include "common/TranslateText.h"
#include "server/model/UpsSection.h"

namespace {

using gw::test::DriverTablesFixture;
using gw::test::TestDriverFile;

using DriverLoadTest = DriverTablesFixture;

TEST_F(DriverLoadTest, TheTestDriverFillsEveryTable) {
  std::vector<std::pair<int, std::string>> defaults;
  // The callback gets an index and the raw text. Here it fires once for each of the nine
  // variables.
  ASSERT_TRUE(LoadDriverTables(TestDriverFile(), [&](int index, const std::string& raw) {
    defaults.emplace_back(index, raw);
  }));
  const CDriverTableBlock& t = DriverTables;

  EXPECT_EQ(t.InitCommandCount, 2);
  EXPECT_EQ(t.InitPendingCount, 2);
  EXPECT_EQ(t.InitCommands[0].Command, "ID\r");
  EXPECT_EQ(t.InitCommands[0].Response, "#[X]\r");
  EXPECT_EQ(t.ControlCommandCount, 4);
  EXPECT_EQ(t.ControlCommands[0].Command, "T[X]\r");
  EXPECT_EQ(t.ControlCommands[0].Formula, "INT([X],2)");
  EXPECT_EQ(t.ConfigCommandCount, 1);
  EXPECT_EQ(t.ConfigCommands[0].Mask, "9.99");
  EXPECT_EQ(t.DataCommandCount, 5);
  EXPECT_EQ(t.DataPendingCount, 5);
  EXPECT_EQ(t.DataCommands[0].Length, 5);

  ASSERT_EQ(t.UserControlCount, 4);
  EXPECT_EQ(t.UserControls[1].Name, "Shut Down UPS");
  EXPECT_EQ(t.UserControls[1].CommandCount, 2);
  // The second command of user control 1 is a pause rather than a sent command, and Interval[0]
  // holds 60.
  EXPECT_EQ(t.UserControls[1].CommandType[1], COMMAND_TYPE_PAUSE);
  EXPECT_EQ(t.UserControls[1].Interval[0], 60);
  EXPECT_EQ(t.UserControls[3].EnumValues[0], "Off,On");
  // ShutdownControl is an index into UserControls, here control 1, "Shut Down UPS".
  EXPECT_EQ(t.ShutdownControl, 1);
  EXPECT_EQ(t.ShutdownDelayData, 0);

  ASSERT_EQ(t.VariableCount, 9);
  // Listed variables are numbered from 1 in file order, and -1 marks the two left out, giving
  // ListedVariableCount 7.
  const int listIndexes[] = {1, 2, -1, 3, 4, -1, 5, 6, 7};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.Variables[i].ListIndex, listIndexes[i]) << i;
  EXPECT_EQ(t.ListedVariableCount, 7);
  // VariableList holds variable indexes as text: data command 0 carries variable 0, and config
  // command 0 carries variable 7.
  EXPECT_EQ(t.DataCommands[0].VariableList, "0");
  EXPECT_EQ(t.DataCommands[2].VariableList, "3");
  EXPECT_EQ(t.DataCommands[3].VariableList, "4");
  EXPECT_EQ(t.InitCommands[0].VariableList, "6");
  EXPECT_EQ(t.ConfigCommands[0].VariableList, "7");
  EXPECT_EQ(t.Variables[0].Type, VALUE_TYPE_FLOAT);
  EXPECT_EQ(t.Variables[0].Digits, 1);
  EXPECT_EQ(t.Variables[0].ScaleMin, 160);
  EXPECT_EQ(t.Variables[0].ScaleMax, 280);
  EXPECT_FLOAT_EQ(t.Variables[0].Thresholds[3], 264.0f);
  EXPECT_EQ(t.Variables[0].MeterColors, "21112");
  EXPECT_FLOAT_EQ(t.Variables[3].Thresholds[0], 25.0f);  // from the earlier variable's default
  EXPECT_EQ(t.Variables[3].Status, 2);
  EXPECT_EQ(t.Variables[4].Status, 1);
  EXPECT_EQ(t.Variables[5].Formula, "HEX2([X])");
  EXPECT_EQ(t.Variables[8].Value, "None");  // no installation date in the test profile
  EXPECT_EQ(defaults.size(), 9u);

  ASSERT_EQ(t.EventCount, 5);
  EXPECT_EQ(t.DataCommands[3].EventList, "0");
  EXPECT_EQ(t.DataCommands[2].EventList, "1");
  EXPECT_EQ(t.ControlCommands[0].EventList, "4");
  // ActionMask is a text of eight 0 or 1 flags.
  EXPECT_EQ(t.Events[0].ActionMask, "10011100");
  EXPECT_EQ(t.Events[1].ActionMask, "10010000");
  // Both are indexes into Events.
  EXPECT_EQ(t.UpsCommEvent, 3);
  EXPECT_EQ(t.SelfTestEvent, 4);

  ASSERT_EQ(t.ScheduledActionCount, 2);
  EXPECT_EQ(t.ScheduledActions[0].Frequency, 2);
  EXPECT_EQ(t.ScheduledActions[1].Action, -1);

  std::string manufacturer, model, version, date;
  int type = -1;
  // Returns 1 when [UPS] is found, and maps the Type text "Smart" to UPS_MODE_SMART.
  ASSERT_EQ(ReadUpsSection(TestDriverFile(), manufacturer, model, version, date, type), 1);
  EXPECT_EQ(manufacturer, "Ferrowind");
  EXPECT_EQ(version, "1.3");
  EXPECT_EQ(type, UPS_MODE_SMART);

  // The setup program reads these sections with exact key comparison: the file spells the keys
  // the mixed-case way.
  CIniSection communications;
  ASSERT_EQ(ReadIniSection(TestDriverFile(), "Communications", communications), 1);
  EXPECT_EQ(*communications.Value("BaudRates"), "1200,*2400,9600");
}

// Control commands come first in the file, yet their formula is resolved only after Variables and
// Events are read. So [Level] becomes [V0] and [Alarm] becomes [E0].
TEST_F(DriverLoadTest, ControlFormulasAreResolvedOnceTheVariablesAreRead) {
  gw::test::TempDir dir;
  const std::string path = dir.Write("x.DRC",
                                     "[ControlCommands]\n"
                                     "Command=W[X]\n"
                                     "Formula=[X]+[Level]+[Alarm]\n"
                                     "[Variables]\n"
                                     "Name=Level\n"
                                     "[Events]\n"
                                     "NameSet=Alarm\n");
  ASSERT_TRUE(LoadDriverTables(path));
  EXPECT_EQ(DriverTables.ControlCommands[0].Formula, "[X]+[V0]+[E0]");
}

// Names from the previous load are not kept. "[On Battery]" and "[Input Voltage]" came from the
// test driver and stay as written, and only this file's Level resolves.
TEST_F(DriverLoadTest, ASecondReadingResolvesNothingAgainstTheFirst) {
  ASSERT_TRUE(LoadDriverTables(TestDriverFile()));  // event 0 is "On Battery"
  gw::test::TempDir dir;
  const std::string path = dir.Write("x.DRC",
                                     "[Variables]\n"
                                     "Name=Level\n"
                                     "Formula=[On Battery]+[Input Voltage]+[Level]\n");
  ASSERT_TRUE(LoadDriverTables(path));
  EXPECT_EQ(DriverTables.Variables[0].Formula, "[On Battery]+[Input Voltage]+[V0]");
}

// Even a failed load clears the tables: every count is 0 and the index fields go back to -1.
TEST_F(DriverLoadTest, UnreadableFileLeavesEveryTableEmpty) {
  ASSERT_TRUE(LoadDriverTables(TestDriverFile()));
  gw::test::TempDir dir;
  EXPECT_FALSE(LoadDriverTables(dir.File("missing.DRC")));
  EXPECT_EQ(DriverTables.InitCommandCount + DriverTables.ControlCommandCount +
                DriverTables.ConfigCommandCount + DriverTables.DataCommandCount +
                DriverTables.UserControlCount + DriverTables.VariableCount +
                DriverTables.EventCount + DriverTables.ScheduledActionCount,
            0);
  EXPECT_EQ(DriverTables.ShutdownControl, -1);
  EXPECT_EQ(DriverTables.UpsCommEvent, -1);
}

// Loading runs from srv, so the language file is found in Drivers beside the server folder. Its
// sections are upper-case texts and its keys are language codes. Variables keep Name in English
// and get DisplayName from the file, while event names are replaced in place. Texts without an
// entry for "GE", such as Output Load and the FR-only Utility Power Restored, stay English.
TEST_F(DriverLoadTest, DriverTextsAreTranslatedThroughTheDriverLanguageFile) {
  gw::test::TempDir root;
  root.Write("Drivers/driver.lng",
             "[INPUT VOLTAGE]\nGE=Eingangsspannung\n[ON BATTERY]\nGE=Batteriebetrieb\n"
             "[UTILITY POWER RESTORED]\nFR=Secteur rétabli\n");
  std::string content;
  ASSERT_TRUE(gw::ReadTextFile(TestDriverFile(), content));
  root.Write("srv/fwline/fwline.DRC", content);

  gw::test::ScopedWorkingDirectory inServer(root.File("srv"));
  SetCurrentLanguage("GE");
  LoadDriverTables("fwline/fwline.DRC");
  // Setting "EN" back stops the German setting from reaching later tests.
  SetCurrentLanguage("EN");
  EXPECT_EQ(DriverTables.Variables[0].Name, "Input Voltage");
  EXPECT_EQ(DriverTables.Variables[0].DisplayName, "Eingangsspannung");
  EXPECT_EQ(DriverTables.Variables[1].DisplayName, "Output Load");
  EXPECT_EQ(DriverTables.Events[0].NameSet, "Batteriebetrieb");
  EXPECT_EQ(DriverTables.Events[0].NameClear, "Utility Power Restored");
}

}  // namespace
