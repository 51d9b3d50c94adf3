/*
 * Tests how SelectNextCommand picks the next command from the global DriverTables, along with
 * RequestUserControl, AdvanceUserControlStep and InsertControlParameter. Each test builds its own
 * command and user-control records with the PollFakes helpers, and the fixture resets the tables
 * before and after each test. The order of choice checked here is: pending init commands, then
 * control commands, then the current step of a requested user control, then config commands, then
 * the data circle from NextDataCommand. Each choice comes back as a code, and the chosen command,
 * response, length, mask and indexes are written into the CCommandSelection that is passed in.
 */
#include "server/engine/CommandSelection.h"

#include "PollFakes.h"
#include "server/model/DriverTables.h"

#include <gtest/gtest.h>

using namespace polltest;

namespace {

class CommandSelectionTest : public testing::Test {
 protected:
  void SetUp() override { ResetDriverTables(); }
  void TearDown() override { ResetDriverTables(); }

  // A writable reference into the global table, so tests can read a control's Requested and Step
  // fields or force them.
  CUserControl& Control(int index) {
    return DriverTables.UserControls[static_cast<std::size_t>(index)];
  }

  CCommandSelection selection;
};

TEST_F(CommandSelectionTest, NothingDueSelectsNothing) {
  EXPECT_EQ(SelectNextCommand(selection), SELECT_NOTHING);
  EXPECT_EQ(selection.command, "");
  EXPECT_EQ(selection.tableIndex, -1);
}

// Each stage is reached by clearing the stage before it by hand, both the record's Pending flag
// and its table's pending count.
TEST_F(CommandSelectionTest, RulesInPriorityOrder) {
  const int init = AddCommand(COMMAND_TYPE_INIT, "I0", "ok", 2, "aa");
  const int control = AddCommand(COMMAND_TYPE_CONTROL, "C0", "cr");
  const int config = AddCommand(COMMAND_TYPE_CONFIG, "F0", "fr");
  AddCommand(COMMAND_TYPE_DATA, "D0", "dr");
  AddCommand(COMMAND_TYPE_DATA, "D1", "dr1", 3, "999");
  DriverTables.ControlCommands[static_cast<std::size_t>(control)].Pending = 1;
  DriverTables.ControlPendingCount = 1;
  DriverTables.ConfigPendingCount = 1;
  const int user = AddUserControl("Test", {{COMMAND_TYPE_DATA, "D0"}});
  ASSERT_EQ(RequestUserControl(user), 1);

  ASSERT_EQ(SelectNextCommand(selection), SELECT_INIT);
  EXPECT_EQ(selection.command, "I0");
  EXPECT_EQ(selection.response, "ok");
  EXPECT_EQ(selection.length, 2);
  EXPECT_EQ(selection.mask, "aa");
  EXPECT_EQ(selection.tableIndex, init);

  DriverTables.InitCommands[0].Pending = 0;
  DriverTables.InitPendingCount = 0;
  ASSERT_EQ(SelectNextCommand(selection), SELECT_CONTROL);
  EXPECT_EQ(selection.command, "C0");

  DriverTables.ControlCommands[0].Pending = 0;
  DriverTables.ControlPendingCount = 0;
  // A user step returns SELECT_USER_STEP plus the step's command type. tableIndex names the user
  // control, and subIndex is the step's record in the data table (D0 is 0), whose response comes
  // with it.
  ASSERT_EQ(SelectNextCommand(selection), SELECT_USER_STEP + COMMAND_TYPE_DATA);
  EXPECT_EQ(selection.tableIndex, user);
  EXPECT_EQ(selection.subIndex, 0);
  EXPECT_EQ(selection.response, "dr");

  // The control has one step, so advancing past it ends the control and takes it off the waiting
  // count.
  AdvanceUserControlStep(user);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  ASSERT_EQ(SelectNextCommand(selection), SELECT_CONFIG);
  EXPECT_EQ(selection.tableIndex, config);

  DriverTables.ConfigCommands[0].Pending = 0;
  DriverTables.ConfigPendingCount = 0;
  // With 1, the data circle starts at D1 rather than D0.
  DriverTables.NextDataCommand = 1;
  ASSERT_EQ(SelectNextCommand(selection), SELECT_DATA);
  EXPECT_EQ(selection.command, "D1");
  EXPECT_EQ(selection.length, 3);
  EXPECT_EQ(selection.mask, "999");
  EXPECT_EQ(selection.tableIndex, 1);
}

// The counts alone select nothing: with no record actually pending, the choice falls through to
// the data table.
TEST_F(CommandSelectionTest, PendingCountWithoutPendingRecordFallsThrough) {
  AddCommand(COMMAND_TYPE_DATA, "D0", "dr");
  DriverTables.InitPendingCount = 3;  // no init command is pending
  DriverTables.WaitingUserControls = 1;  // and no control is requested
  ASSERT_EQ(SelectNextCommand(selection), SELECT_DATA);
  EXPECT_EQ(selection.command, "D0");
}

// A control already part way through its steps is served before a control with a lower index that
// asked later. The lower one is served only once the first has ended and its Requested is back to
// 0.
TEST_F(CommandSelectionTest, ControlUnderWayGoesFirstWhenSeveralWait) {
  AddCommand(COMMAND_TYPE_DATA, "A", "a");
  AddCommand(COMMAND_TYPE_DATA, "B", "b");
  const int first = AddUserControl("First", {{COMMAND_TYPE_DATA, "A"}});
  const int second = AddUserControl("Second", {{COMMAND_TYPE_DATA, "A"}, {COMMAND_TYPE_DATA, "B"}});
  RequestUserControl(second);
  ASSERT_EQ(SelectNextCommand(selection), SELECT_USER_STEP + COMMAND_TYPE_DATA);
  EXPECT_EQ(selection.tableIndex, second);
  AdvanceUserControlStep(second);  // second is under way
  RequestUserControl(first);       // first asks now (lower index)

  ASSERT_EQ(SelectNextCommand(selection), SELECT_USER_STEP + COMMAND_TYPE_DATA);
  EXPECT_EQ(selection.tableIndex, second);
  EXPECT_EQ(selection.command, "B");
  AdvanceUserControlStep(second);
  EXPECT_EQ(Control(second).Requested, 0);

  ASSERT_EQ(SelectNextCommand(selection), SELECT_USER_STEP + COMMAND_TYPE_DATA);
  EXPECT_EQ(selection.tableIndex, first);
}

// When only one control waits, the scan from index 0 finds it even though another control was
// under way a moment before.
TEST_F(CommandSelectionTest, SingleWaitingControlStartsFromTheFirst) {
  AddCommand(COMMAND_TYPE_DATA, "A", "a");
  const int first = AddUserControl("First", {{COMMAND_TYPE_DATA, "A"}});
  const int second = AddUserControl("Second", {{COMMAND_TYPE_DATA, "A"}, {COMMAND_TYPE_DATA, "A"}});
  RequestUserControl(second);
  AdvanceUserControlStep(second);
  RequestUserControl(first);
  AdvanceUserControlStep(second);  // second ends; only first waits
  ASSERT_EQ(DriverTables.WaitingUserControls, 1);
  SelectNextCommand(selection);
  EXPECT_EQ(selection.tableIndex, first);
}

TEST_F(CommandSelectionTest, StepsLookUpTheirCommandTables) {
  AddCommand(COMMAND_TYPE_INIT, "Y", "SM\r\n", 0, "");
  AddCommand(COMMAND_TYPE_CONFIG, "Z", "zz", 2, "aa");
  // The init command is cleared so that the user control's steps are chosen rather than the init
  // command itself.
  DriverTables.InitCommands[0].Pending = 0;
  DriverTables.InitPendingCount = 0;
  const int user = AddUserControl(
      "Steps", {{COMMAND_TYPE_INIT, "Y"}, {COMMAND_TYPE_CONFIG, "Z"}, {COMMAND_TYPE_DATA, "nowhere"},
                {0, "untyped"}, {COMMAND_TYPE_PAUSE, "PAUSE", "10"}});
  RequestUserControl(user);
  struct Expect {
    int code;
    std::string command, response;
    std::int32_t length;
    std::string mask;
    int subIndex;
  };
  // A step found in its table brings that table's response, length and mask, and subIndex 0. A
  // data step naming no data command ("nowhere") gets an empty response, length -1 and subIndex
  // -1. Type 0 gives the bare SELECT_USER_STEP. A pause step carries its third field, "10", as the
  // response.
  const Expect expected[] = {
      {SELECT_USER_STEP + 1, "Y", "SM\r\n", 0, "", 0},
      {SELECT_USER_STEP + 3, "Z", "zz", 2, "aa", 0},
      {SELECT_USER_STEP + 4, "nowhere", "", -1, "", -1},
      {SELECT_USER_STEP, "untyped", "", -1, "", -1},
      {SELECT_PAUSE, "PAUSE", "10", -1, "", -1},
  };
  for (const Expect& e : expected) {
    ASSERT_EQ(SelectNextCommand(selection), e.code) << e.command;
    EXPECT_EQ(selection.command, e.command);
    EXPECT_EQ(selection.response, e.response) << e.command;
    EXPECT_EQ(selection.length, e.length) << e.command;
    EXPECT_EQ(selection.mask, e.mask) << e.command;
    EXPECT_EQ(selection.subIndex, e.subIndex) << e.command;
    EXPECT_EQ(selection.tableIndex, user);
    AdvanceUserControlStep(user);
  }
  // Advancing past the last of the five steps ends the request.
  EXPECT_EQ(Control(user).Requested, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

TEST_F(CommandSelectionTest, ControlStepPutsTheParameterInPlace) {
  const int command = AddCommand(COMMAND_TYPE_CONTROL, "SD[X]\r", "", 0);
  DriverTables.ControlCommands[static_cast<std::size_t>(command)].Formula = "[X]";
  // The user step's third field, "5", is the parameter. The command's Formula "[X]" puts it in
  // place of [X], and subIndex names the control command's record.
  const int plain = AddUserControl("Plain", {{COMMAND_TYPE_CONTROL, "SD[X]\r", "5"}});
  RequestUserControl(plain);
  ASSERT_EQ(SelectNextCommand(selection), SELECT_USER_STEP + COMMAND_TYPE_CONTROL);
  EXPECT_EQ(selection.command, "SD5\r");
  EXPECT_EQ(selection.length, 0);
  EXPECT_EQ(selection.subIndex, command);
}

TEST_F(CommandSelectionTest, ParameterInsertion) {
  struct Case {
    std::string step, formula, data;
    std::int32_t dataType;
    std::string enumValues, sent;
  };
  // Enum data chooses from the list by index: 1 gives Mid, 7 gives High and -2 gives Low, and a
  // non-number gives Low. INT pads to a width, and only the first [X] is replaced. INT([X]*10,3)
  // with 1.5 gives 15, then "015". A step without [X] is sent unchanged.
  const Case cases[] = {
      {"SD[X]", "[X]", "5", VALUE_TYPE_INTEGER, "", "SD5"},
      {"SD[X]", "[X]", "1", VALUE_TYPE_ENUM, "Low,Mid,High", "SDMid"},
      {"SD[X]", "[X]", "7", VALUE_TYPE_ENUM, "Low,Mid,High", "SDHigh"},
      {"SD[X]", "[X]", "-2", VALUE_TYPE_ENUM, "Low,Mid,High", "SDLow"},
      {"SD[X]", "[X]", "x", VALUE_TYPE_ENUM, "Low,Mid,High", "SDLow"},
      {"S[X]R[X]\r", "INT([X],2)", "5", VALUE_TYPE_INTEGER, "", "S05R[X]\r"},  // first only
      {"T\r", "[X]", "5", VALUE_TYPE_INTEGER, "", "T\r"},                       // no place
      {"@[X]", "INT([X]*10,3)", "1.5", VALUE_TYPE_FLOAT, "", "@015"},
      {"T[X]\r", "Table3([X],2,Ten seconds,Until low,,L,)", "Until low", VALUE_TYPE_TEXT, "",
       "TL\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsertControlParameter(c.step, c.formula, c.data, c.dataType, c.enumValues), c.sent)
        << c.step << " " << c.data;
  }
}

TEST_F(CommandSelectionTest, RequestingTwiceCountsOnce) {
  const int a = AddUserControl("A", {{COMMAND_TYPE_DATA, "A"}});
  EXPECT_EQ(RequestUserControl(a), 1);
  // A second request returns 0 and does not add to the waiting count. An index past the one
  // control, or a negative index, returns -1.
  EXPECT_EQ(RequestUserControl(a), 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);
  EXPECT_EQ(RequestUserControl(1), -1);
  EXPECT_EQ(RequestUserControl(-1), -1);
  AdvanceUserControlStep(a);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(Control(a).Requested, 0);
}

TEST_F(CommandSelectionTest, StepOutsideTheControlStopsItWaiting) {
  AddCommand(COMMAND_TYPE_DATA, "D", "d");
  const int a = AddUserControl("A", {{COMMAND_TYPE_DATA, "D"}});
  RequestUserControl(a);
  // Step 7 lies past the control's single step. Selecting drops the request, resets Step to 0, and
  // falls through to the data table.
  Control(a).Step = 7;
  ASSERT_EQ(SelectNextCommand(selection), SELECT_DATA);
  EXPECT_EQ(Control(a).Requested, 0);
  EXPECT_EQ(Control(a).Step, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

TEST_F(CommandSelectionTest, DataCircleStartsAtNextDataCommand) {
  AddCommand(COMMAND_TYPE_DATA, "D0", "");
  AddCommand(COMMAND_TYPE_DATA, "D1", "");
  AddCommand(COMMAND_TYPE_DATA, "D2", "");
  for (int next = 0; next < 3; ++next) {
    DriverTables.NextDataCommand = next;
    ASSERT_EQ(SelectNextCommand(selection), SELECT_DATA);
    EXPECT_EQ(selection.tableIndex, next);
  }
  // Starting at a D2 that is not pending finds nothing: the circle does not wrap back to the
  // pending D0 and D1. A start past the table's end also finds nothing.
  DriverTables.DataCommands[2].Pending = 0;
  DriverTables.NextDataCommand = 2;
  EXPECT_EQ(SelectNextCommand(selection), SELECT_NOTHING);
  DriverTables.NextDataCommand = 99;
  EXPECT_EQ(SelectNextCommand(selection), SELECT_NOTHING);
}

}  // namespace
