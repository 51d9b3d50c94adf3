/*
 * Checks ReadUserControls, which fills the shared DriverTables from the [UserControls] section.
 * Each Name line starts a new control record. A numbered key such as Command2 fills parameter slot
 * 1 of the current record, and only numbers 1 to 5 are used. The keys ShutdownControl,
 * ShutdownCancel and OutputOff mark the current record. Lines before the first Name change
 * nothing, at most MAX_USER_CONTROLS records are read, and a missing section resets the tables.
 */
#include "server/model/UserControlsSection.h"

#include <gtest/gtest.h>

#include "DriverTestSupport.h"

namespace {

using gw::test::DriverTablesFixture;
using gw::test::SplitLines;

using UserControlsTest = DriverTablesFixture;

TEST_F(UserControlsTest, ParametersFillTheirSlots) {
  // The first Command1 comes before any Name and is dropped. Command0 and Command6 fall outside
  // slots 1 to 5 and are dropped too.
  const auto lines = SplitLines(
      "[UserControls]\n"
      "Command1=before any control\n"
      "Name=Battery Test\n"
      "Schedule=0\n"
      "CommandType1=C\n"
      "Command1=T[X][CR]\n"
      "Interval1=5\n"
      "DataType1=I\n"
      "Data1=10\n"
      "DataDesc1=Minutes\n"
      "Minimum1=1.5\n"
      "Maximum1=99\n"
      "CommandType2=P\n"
      "Command2=PAUSE\n"
      "DataType2=E\n"
      "EnumValues2=Off,On\n"
      "DataType3=I\n"
      "Interval3=4\n"
      "CommandType5=I\n"
      "CommandType4=x\n"
      "Command6=no sixth parameter\n"
      "Command0=no parameter 0\n"
      "Name=Cancel\n"
      "Command1=C[CR]\n");
  // The section was found, so 1 is returned.
  ASSERT_EQ(ReadUserControls(lines), 1);
  ASSERT_EQ(DriverTables.UserControlCount, 2);

  const CUserControl& test = DriverTables.UserControls[0];
  EXPECT_EQ(test.Name, "Battery Test");
  EXPECT_EQ(test.Schedule, 0);
  EXPECT_EQ(test.CommandCount, 2);
  EXPECT_EQ(test.CommandType[0], COMMAND_TYPE_CONTROL);
  // "[CR]" in a command is turned into a carriage return.
  EXPECT_EQ(test.Command[0], "T[X]\r");
  EXPECT_EQ(test.Interval[0], 1);  // "DataType1=I" after "Interval1" overwrites it
  EXPECT_EQ(test.DataType[0], VALUE_TYPE_INTEGER);
  EXPECT_EQ(test.Data[0], "10");
  EXPECT_EQ(test.DataDesc[0], "Minutes");
  EXPECT_FLOAT_EQ(test.Minimum[0], 1.5f);
  EXPECT_FLOAT_EQ(test.Maximum[0], 99.0f);
  EXPECT_EQ(test.CommandType[1], COMMAND_TYPE_PAUSE);
  EXPECT_EQ(test.Command[1], "PAUSE");
  EXPECT_EQ(test.DataType[1], VALUE_TYPE_ENUM);
  EXPECT_EQ(test.EnumValues[1], "Off,On");
  EXPECT_EQ(test.Interval[2], 4);  // an Interval after "DataType3=I" keeps its own value
  EXPECT_EQ(test.CommandType[4], COMMAND_TYPE_INIT);
  EXPECT_EQ(test.Interval[4], 1);  // command type I sets the interval too
  EXPECT_EQ(test.CommandType[3], 0);  // an unknown letter leaves it

  const CUserControl& cancel = DriverTables.UserControls[1];
  EXPECT_EQ(cancel.CommandCount, 1);
  // Cancel has no Schedule key, so its Schedule of 1 is the start value; the first record set 0
  // explicitly.
  EXPECT_EQ(cancel.Schedule, 1);
  EXPECT_EQ(cancel.Command[0], "C\r");
  // Each new record starts with its parameter slots empty.
  EXPECT_EQ(cancel.Command[1], "");
}

// CommandCount is the number of the last Command line read, not the highest one seen. So
// "Command3" followed by "Command2" gives 2, and a record with no Command line still counts 1.
TEST_F(UserControlsTest, CommandCountFollowsTheLastNumberedCommand) {
  struct Case {
    const char* commands;
    int expected;
  } cases[] = {
      {"Command1=A\n", 1},
      {"Command1=A\nCommand2=B\n", 2},
      {"Command1=A\nCommand2=B\nCommand5=E\n", 5},
      {"Command3=C\nCommand2=B\n", 2},
      {"Command2=B\nCommand1=A\n", 2},
      {"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands);
    // Each read starts over, so the single record is always at index 0.
    ASSERT_EQ(ReadUserControls(SplitLines(std::string("[UserControls]\nName=X\n") + c.commands)), 1);
    EXPECT_EQ(DriverTables.UserControls[0].CommandCount, c.expected);
  }
}

// ShutdownControl=1 marks the current record, and a value other than 1 marks none.
// ShutdownDelayData=n names slot n-1 when n is between 1 and 5, and -1 otherwise. Traced: 2 then 5
// gives slot 4, while 2 then 6 gives -1, because the last line wins even when it is out of range.
TEST_F(UserControlsTest, ShutdownControlAndDelayParameter) {
  struct Case {
    const char* text;
    int control;
    int delaySlot;
  } cases[] = {
      {"Name=A\nName=B\nShutdownControl=1\nShutdownDelayData=2\n", 1, 1},
      {"Name=A\nShutdownControl=1\nName=B\nShutdownControl=1\n", 1, -1},  // last one wins
      {"Name=A\nShutdownControl=2\nShutdownDelayData=0\n", -1, -1},
      {"ShutdownControl=1\nShutdownDelayData=3\nName=A\n", -1, 2},  // the delay needs no record
      {"Name=A\nShutdownDelayData=2\nShutdownDelayData=5\n", -1, 4},
      {"Name=A\nShutdownDelayData=2\nShutdownDelayData=6\n", -1, -1},  // outside 1..5: none
      {"Name=A\nShutdownDelayData=-4\n", -1, -1},
      {"Name=A\nShutdownDelayData=99999999999\n", -1, -1},
      {"Name=A\nShutdownDelayData=two\n", -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // These values are set before each read, so the checks show that every read resets them.
    // WaitingUserControls always ends at 0.
    DriverTables.ShutdownControl = 7;
    DriverTables.ShutdownDelayData = 3;
    DriverTables.WaitingUserControls = 2;
    ASSERT_EQ(ReadUserControls(SplitLines(std::string("[UserControls]\n") + c.text)), 1);
    EXPECT_EQ(DriverTables.ShutdownControl, c.control);
    EXPECT_EQ(DriverTables.ShutdownDelayData, c.delaySlot);
    EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  }
}

// ShutdownCancel=1 names the current record, 0 names none, and the last mark wins.
TEST_F(UserControlsTest, ShutdownCancelNamesItsControl) {
  const std::pair<const char*, int> cases[] = {
      {"Name=S\nShutdownControl=1\nName=C\nShutdownCancel=1\n", 1},
      {"Name=S\nShutdownCancel=0\n", -1},
      {"ShutdownCancel=1\nName=S\n", -1},  // before any control: none
      {"Name=S\nShutdownCancel=1\nName=C\nShutdownCancel=1\n", 1},  // last one wins
      {"Name=S\n", -1},
  };
  for (const auto& [text, control] : cases) {
    SCOPED_TRACE(text);
    // The value is preset, so a result of -1 shows that the read itself cleared it.
    DriverTables.ShutdownCancelControl = 7;
    ASSERT_EQ(ReadUserControls(SplitLines(std::string("[UserControls]\n") + text)), 1);
    EXPECT_EQ(DriverTables.ShutdownCancelControl, control);
  }
}

// The controls that switch the output off, beside the shutdown control: each marks itself, a
// mark before any control marks none, and every read starts with none marked.
TEST_F(UserControlsTest, OutputOffMarksItsOwnControl) {
  // First case traced: S at index 0 is the shutdown control, K at 1 and R at 2 carry marks, and T
  // at 3 has none, giving {0, 1, 2}.
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"Name=S\nShutdownControl=1\nName=K\nOutputOff=1\nName=R\nOutputOff=1\nName=T\n", {0, 1, 2}},
      {"Name=S\nOutputOff=0\nName=K\n", {}},
      {"OutputOff=1\nName=S\n", {}},
      {"Name=S\nShutdownControl=1\n", {0}},  // the shutdown control turns it off without a mark
  };
  for (const auto& [text, marked] : cases) {
    SCOPED_TRACE(text);
    // Every mark is set before the read, so any mark the read fails to clear would show up in
    // found.
    DriverTables.OutputOffControls.fill(true);
    ASSERT_EQ(ReadUserControls(SplitLines(std::string("[UserControls]\n") + text)), 1);
    std::vector<int> found;
    for (int i = 0; i < MAX_USER_CONTROLS; ++i) {
      if (TurnsOutputOff(i)) found.push_back(i);
    }
    EXPECT_EQ(found, marked);
  }
}

// Each record marks itself as the shutdown control, and the last mark read wins. The 21st Name
// stops the section, so its own mark is never read and U19 at index 19 keeps the mark.
TEST_F(UserControlsTest, TheTwentyFirstControlEndsTheSection) {
  std::string text = "[UserControls]\n";
  for (int i = 0; i < MAX_USER_CONTROLS + 1; ++i) {
    text += "Name=U" + std::to_string(i) + "\nCommand1=X\nShutdownControl=1\n";
  }
  ASSERT_EQ(ReadUserControls(SplitLines(text)), 1);
  EXPECT_EQ(DriverTables.UserControlCount, MAX_USER_CONTROLS);
  EXPECT_EQ(DriverTables.UserControls[MAX_USER_CONTROLS - 1].Name, "U19");
  EXPECT_EQ(DriverTables.ShutdownControl, MAX_USER_CONTROLS - 1);
}

// A section that is absent returns 0, clears the control count, and sets the shutdown control and
// delay slot to -1.
TEST_F(UserControlsTest, MissingSectionResetsEverything) {
  DriverTables.UserControlCount = 3;
  DriverTables.ShutdownControl = 1;
  DriverTables.ShutdownDelayData = 0;
  EXPECT_EQ(ReadUserControls(SplitLines("[Variables]\nName=A\n")), 0);
  EXPECT_EQ(DriverTables.UserControlCount, 0);
  EXPECT_EQ(DriverTables.ShutdownControl, -1);
  EXPECT_EQ(DriverTables.ShutdownDelayData, -1);
}

}  // namespace
