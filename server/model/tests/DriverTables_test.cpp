/*
 * Checks the global driver table block in three ways. ResetDriverTables must bring it back to its
 * program-start state. Each record's SetStartValues must set its start values while leaving some
 * fields alone. Command lookups must stay inside the valid records of a type. Every test writes
 * straight into the shared global DriverTables, so the fixture resets it both before and after
 * each test, which keeps one test's leftovers out of the next.
 */
#include "server/model/DriverTables.h"

#include <gtest/gtest.h>

namespace {

class DriverTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDriverTables(); }
  // Resetting after the test matters too, because DriverTables is process-wide and other test
  // files, such as the events tests, read and write the same block.
  void TearDown() override { ResetDriverTables(); }
};

// Dirties a count, an event state, an index and the due-action text. It also dirties a record at
// index 5, beyond the count of 3. One reset must clear all of them, so the reset covers whole
// arrays and not just the valid records.
TEST_F(DriverTablesTest, ProgramStartStateIsEmptyWithUnsetIndexes) {
  DriverTables.VariableCount = 3;
  DriverTables.Variables[5].Name = "stale";
  DriverTables.Events[1].State = 1;
  DriverTables.UpsCommEvent = 2;
  DriverTables.DueActions = "1,2";
  ResetDriverTables();

  EXPECT_EQ(DriverTables.VariableCount, 0);
  EXPECT_EQ(DriverTables.Variables[5].Name, "");
  EXPECT_EQ(DriverTables.Variables[5].Thresholds[0], 0.0f);  // start values come from the reader
  EXPECT_EQ(DriverTables.Events[1].State, 0);
  EXPECT_EQ(DriverTables.Events[1].BroadcastTimer, nullptr);
  // -1 is the unset marker for the four global indexes; the invariant checker accepts -1 or an
  // index below the matching count.
  EXPECT_EQ(DriverTables.UpsCommEvent, -1);
  EXPECT_EQ(DriverTables.SelfTestEvent, -1);
  EXPECT_EQ(DriverTables.ShutdownControl, -1);
  EXPECT_EQ(DriverTables.ShutdownDelayData, -1);
  EXPECT_EQ(DriverTables.DueActions, "None");
  EXPECT_EQ(DriverTables.PreviousDueActions, "None");
}

// Each SetStartValues is called on a dirtied record. The checks then show which fields it resets
// (Units, Thresholds, Formula, Data, VariableList) and which it leaves, such as PageTimer.
TEST_F(DriverTablesTest, StartValuesOfEachRecord) {
  CUpsVariable& v = DriverTables.Variables[0];
  v.Units = "left over";
  v.Thresholds = {1, 2, 3, 4};
  v.SetStartValues("Input Voltage", "Eingangsspannung", 1);
  EXPECT_EQ(v.Name, "Input Voltage");
  EXPECT_EQ(v.DisplayName, "Eingangsspannung");
  EXPECT_EQ(v.CommandType, COMMAND_TYPE_DATA);
  EXPECT_EQ(v.DisplayMask, "11100000");
  EXPECT_EQ(v.Formula, "[X]");
  EXPECT_EQ(v.Type, VALUE_TYPE_TEXT);
  EXPECT_EQ(v.Digits, 1);
  EXPECT_EQ(v.ListIndex, 1);
  EXPECT_EQ(v.ScaleMin, 0);
  EXPECT_EQ(v.ScaleMax, 100);
  EXPECT_EQ(v.Band, -1);
  // Only the first threshold becomes -1; the others are zeroed, as Thresholds[3] shows after being
  // set to 4.
  EXPECT_EQ(v.Thresholds[0], -1.0f);
  EXPECT_EQ(v.Thresholds[3], 0.0f);
  EXPECT_EQ(v.Units, "");

  CUpsEvent& e = DriverTables.Events[0];
  CThreadTimer* const someTimer = reinterpret_cast<CThreadTimer*>(&e);  // never dereferenced
  e.PageTimer = someTimer;
  e.Formula = "old";
  e.SetStartValues("On Battery");
  EXPECT_EQ(e.NameSet, "On Battery");
  EXPECT_EQ(e.Formula, "");
  EXPECT_EQ(e.ColorSet, 1);
  EXPECT_EQ(e.ColorClear, 3);
  EXPECT_EQ(e.CommandType, COMMAND_TYPE_DATA);
  EXPECT_EQ(e.ActionMask, "10000000");
  EXPECT_EQ(e.BroadcastDelay, 30);
  EXPECT_EQ(e.BroadcastInt, 60);
  EXPECT_EQ(e.PageDelay, 60);
  EXPECT_EQ(e.CommandDelay, 60);
  EXPECT_EQ(e.OSDelay, 300);
  EXPECT_EQ(e.UPSDelay, 360);
  EXPECT_EQ(e.RSCDelay, 60);
  EXPECT_EQ(e.PageTimer, someTimer);  // timers belong to the action machinery

  CUserControl& u = DriverTables.UserControls[0];
  u.Data[2] = "left over";
  u.SetStartValues("Self Test");
  EXPECT_EQ(u.Name, "Self Test");
  EXPECT_EQ(u.Schedule, 1);
  EXPECT_EQ(u.CommandCount, 1);
  EXPECT_EQ(u.Step, 0);
  EXPECT_EQ(u.Requested, 0);
  EXPECT_EQ(u.Data[2], "");
  EXPECT_EQ(u.CommandType[0], 0);

  CControlCommand& c = DriverTables.ControlCommands[0];
  c.Formula = "old";
  c.VariableList = "1";
  c.SetStartValues("S[X]\r");
  EXPECT_EQ(c.Command, "S[X]\r");
  EXPECT_EQ(c.Pending, 0);
  EXPECT_EQ(c.Length, -1);
  EXPECT_EQ(c.Formula, "");
  EXPECT_EQ(c.VariableList, "");

  CDataCommand& d = DriverTables.DataCommands[0];
  // Unlike a control command, which always starts with Pending 0, a data command takes Pending
  // from the second argument, here 1.
  d.SetStartValues("Q1\r", 1);
  EXPECT_EQ(d.Pending, 1);
}

// Only records below DataCommandCount take part, so index 3 holds a command but lies past the
// count of 3. Lookup is exact and case-sensitive, so "q1" misses. It also works per type: the INIT
// table is empty. PAUSE and type 0 name no table at all.
TEST_F(DriverTablesTest, CommandLookupStaysInsideValidRecords) {
  DriverTables.DataCommands[0].Command = "Q1";
  DriverTables.DataCommands[1].Command = "F";
  DriverTables.DataCommands[2].Command = "Q1";
  DriverTables.DataCommands[3].Command = "X";  // not valid: beyond the count
  DriverTables.DataCommandCount = 3;
  EXPECT_EQ(FindCommand(COMMAND_TYPE_DATA, "Q1"), 0);  // the lower index wins
  EXPECT_EQ(FindCommand(COMMAND_TYPE_DATA, "F"), 1);
  EXPECT_EQ(FindCommand(COMMAND_TYPE_DATA, "X"), -1);
  EXPECT_EQ(FindCommand(COMMAND_TYPE_DATA, "q1"), -1);
  EXPECT_EQ(FindCommand(COMMAND_TYPE_INIT, "Q1"), -1);
  EXPECT_EQ(FindCommand(COMMAND_TYPE_PAUSE, "Q1"), -1);
  EXPECT_EQ(CommandRecord(COMMAND_TYPE_DATA, 2), &DriverTables.DataCommands[2]);
  EXPECT_EQ(CommandRecord(COMMAND_TYPE_DATA, 3), nullptr);
  EXPECT_EQ(CommandRecord(COMMAND_TYPE_DATA, -1), nullptr);
  EXPECT_EQ(CommandRecord(0, 0), nullptr);

  // CommandCountOfType clamps the stored count into 0..capacity, so 1000 gives MAX_CONFIG_COMMANDS
  // and -4 gives 0. Loops bounded by it, as in BrokenDriverTableRule, therefore never leave the
  // array.
  DriverTables.ConfigCommandCount = 1000;  // a corrupt count is clamped to the capacity
  EXPECT_EQ(CommandCountOfType(COMMAND_TYPE_CONFIG), MAX_CONFIG_COMMANDS);
  EXPECT_EQ(CommandRecord(COMMAND_TYPE_CONFIG, MAX_CONFIG_COMMANDS), nullptr);
  DriverTables.InitCommandCount = -4;
  EXPECT_EQ(CommandCountOfType(COMMAND_TYPE_INIT), 0);
}

}  // namespace
