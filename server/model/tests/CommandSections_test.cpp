/*
 * Tests the readers of the four command sections of a driver configuration. Each reader takes the
 * file's lines, or a path, and finds its own section by a header that matches the name exactly. It
 * starts a record at each Command key and lets later keys fill the latest record. All tests work
 * on the DriverTables block that the fixture provides, and check each table's count, pending count
 * and record fields.
 */
#include "server/model/CommandSections.h"

#include <gtest/gtest.h>

#include "DriverTestSupport.h"
#include "TestSupport.h"

namespace {

using gw::test::DriverTablesFixture;
using gw::test::SplitLines;

using CommandSectionsTest = DriverTablesFixture;

// Keys that come before the first Command have no record to fill and are dropped. Key names match
// in any letter case ("command", "MASK"). A blank before "=" makes the key unknown, while a blank
// after it stays in the value. Formula and AlsoAccept are not kept for data commands, and a line
// without "=" is skipped.
TEST_F(CommandSectionsTest, CommandStartsRecordsAndOtherKeysFillTheLatest) {
  const auto lines = SplitLines(
      "[DataCommands]\n"
      "Response=ignored before the first command\n"
      "Length=7\n"
      "Command=Q1[CR]\n"
      "Response=([X][CR]\n"
      "Length=45\n"
      "Mask=999.9\n"
      "Length=46\n"
      "command=F[CR][LF]\n"
      "MASK=HH\n"
      "Command =not a key: the blank belongs to it\n"
      "Response= keeps its blank\n"
      "Formula=only control commands have one\n"
      "AlsoAccept=nor this\n"
      "Unknown=skipped\n"
      "no equals sign\n");
  // A return of 1 means the section was found, whatever its keys held.
  ASSERT_EQ(ReadDataCommands(lines), 1);
  // There are only two records because "Command =" is an unknown key and starts none.
  ASSERT_EQ(DriverTables.DataCommandCount, 2);
  EXPECT_EQ(DriverTables.DataPendingCount, 2);

  const CDataCommand& q1 = DriverTables.DataCommands[0];
  // [CR] and [LF] become "\r" and "\n", while [X] stays as written.
  EXPECT_EQ(q1.Command, "Q1\r");
  EXPECT_EQ(q1.Response, "([X]\r");
  EXPECT_EQ(q1.Length, 46);  // a later key replaces the earlier value
  EXPECT_EQ(q1.Mask, "999.9");
  EXPECT_EQ(q1.Pending, 1);

  const CDataCommand& f = DriverTables.DataCommands[1];
  EXPECT_EQ(f.Command, "F\r\n");
  EXPECT_EQ(f.Response, " keeps its blank");
  // The Length=7 read before any command does not carry over, and -1 is what a record without a
  // Length key holds.
  EXPECT_EQ(f.Length, -1);
  EXPECT_EQ(f.Mask, "HH");
}

// A header inside a ";" line is not a section, so "Command=I0" belongs to no section. Each section
// then applies its own rule: init and data records are pending and counted, config records are
// pending but their count stays 0, and control records are neither.
TEST_F(CommandSectionsTest, EachSectionFillsItsOwnTableWithItsPendingRule) {
  const auto lines = SplitLines(
      "; a comment naming [InitCommands] is no header\n"
      "Command=I0\n"
      "[InitCommands]\n"
      "Command=I1\n"
      "Command=I2\n"
      "[ControlCommands]\n"
      "Command=S[X]\n"
      "Formula=[X]\n"
      "AlsoAccept=OK[CR]\n"
      "AlsoAccept=*\n"
      "[ConfigCommands]\n"
      "Command=R\n"
      "[DataCommands]\n"
      "Command=D\n");
  DriverTables.ControlPendingCount = 5;  // reading sets these back to 0
  DriverTables.ConfigPendingCount = 5;
  EXPECT_EQ(ReadInitCommands(lines), 1);
  EXPECT_EQ(ReadControlCommands(lines), 1);
  EXPECT_EQ(ReadConfigCommands(lines), 1);
  EXPECT_EQ(ReadDataCommands(lines), 1);

  EXPECT_EQ(DriverTables.InitCommandCount, 2);
  EXPECT_EQ(DriverTables.InitPendingCount, 2);
  EXPECT_EQ(DriverTables.InitCommands[1].Command, "I2");
  EXPECT_EQ(DriverTables.InitCommands[1].Pending, 1);
  EXPECT_EQ(DriverTables.ControlCommandCount, 1);
  EXPECT_EQ(DriverTables.ControlPendingCount, 0);
  EXPECT_EQ(DriverTables.ControlCommands[0].Pending, 0);
  EXPECT_EQ(DriverTables.ControlCommands[0].Formula, "[X]");
  // AlsoAccept keys pile up in file order, each translated like Command, so "[CR]" becomes "\r".
  EXPECT_EQ(DriverTables.ControlCommands[0].AlsoAccept, (std::vector<std::string>{"OK\r", "*"}));
  EXPECT_EQ(DriverTables.ConfigCommandCount, 1);
  EXPECT_EQ(DriverTables.ConfigPendingCount, 0);
  EXPECT_EQ(DriverTables.ConfigCommands[0].Pending, 1);
  EXPECT_EQ(DriverTables.DataCommandCount, 1);
  EXPECT_EQ(DriverTables.DataPendingCount, 1);
}

// A [Name] in a formula becomes [V<index>] only for a variable already in the tables when the
// section is read. "[X]" and the unknown "[Later]" stay as written.
TEST_F(CommandSectionsTest, ControlFormulasAreResolvedAgainstTheTablesAsTheyStand) {
  DriverTables.Variables[0].Name = "Input Voltage";
  DriverTables.VariableCount = 1;
  const auto lines = SplitLines(
      "[ControlCommands]\n"
      "Command=K[X]\n"
      "Formula=[X]+[Input Voltage]+[Later]\n");
  ASSERT_EQ(ReadControlCommands(lines), 1);
  EXPECT_EQ(DriverTables.ControlCommands[0].Formula, "[X]+[V0]+[Later]");
}

// Each section gets three records more than it can hold. The reader keeps the first ones, drops
// the rest and still returns 1.
TEST_F(CommandSectionsTest, CapacityKeepsTheFirstRecordsAndStops) {
  struct Case {
    const char* section;
    int capacity;
    // The reader taking the lines, so one table of cases can drive all four sections.
    int (*read)(const std::vector<std::string>&);
    const std::int32_t* count;
    const CUpsCommand* last;
  };
  const Case cases[] = {
      {"InitCommands", MAX_INIT_COMMANDS, ReadInitCommands, &DriverTables.InitCommandCount,
       &DriverTables.InitCommands[MAX_INIT_COMMANDS - 1]},
      {"ControlCommands", MAX_CONTROL_COMMANDS, ReadControlCommands,
       &DriverTables.ControlCommandCount, &DriverTables.ControlCommands[MAX_CONTROL_COMMANDS - 1]},
      {"ConfigCommands", MAX_CONFIG_COMMANDS, ReadConfigCommands,
       &DriverTables.ConfigCommandCount, &DriverTables.ConfigCommands[MAX_CONFIG_COMMANDS - 1]},
      {"DataCommands", MAX_DATA_COMMANDS, ReadDataCommands, &DriverTables.DataCommandCount,
       &DriverTables.DataCommands[MAX_DATA_COMMANDS - 1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    std::string text = std::string("[") + c.section + "]\n";
    for (int i = 0; i < c.capacity + 3; ++i) {
      text += "Command=C" + std::to_string(i) + "\nResponse=R" + std::to_string(i) + "\n";
    }
    ASSERT_EQ(c.read(SplitLines(text)), 1);
    EXPECT_EQ(*c.count, c.capacity);
    const std::string lastIndex = std::to_string(c.capacity - 1);
    EXPECT_EQ(c.last->Command, "C" + lastIndex);
    // Keys of the surplus records C<capacity> onward do not land in the last slot.
    EXPECT_EQ(c.last->Response, "R" + lastIndex);  // the record that fits keeps its keys
  }
  // Pending counts stop at capacity as well.
  EXPECT_EQ(DriverTables.InitPendingCount, MAX_INIT_COMMANDS);
  EXPECT_EQ(DriverTables.DataPendingCount, MAX_DATA_COMMANDS);
}

// Reading again without the section clears what an earlier read stored, both the count and the
// pending count, and gives 0.
TEST_F(CommandSectionsTest, MissingSectionOrFileEmptiesTheTableAndGivesZero) {
  ASSERT_EQ(ReadInitCommands(SplitLines("[InitCommands]\nCommand=A\n")), 1);
  ASSERT_EQ(DriverTables.InitCommandCount, 1);
  // Section names are matched exactly, so "[initcommands]" is not found.
  EXPECT_EQ(ReadInitCommands(SplitLines("[initcommands]\nCommand=A\n")), 0);
  EXPECT_EQ(DriverTables.InitCommandCount, 0);
  EXPECT_EQ(DriverTables.InitPendingCount, 0);

  gw::test::TempDir dir;
  // The path form gives 0 for a file that cannot be opened.
  EXPECT_EQ(ReadDataCommands(dir.File("missing.DRC")), 0);
  // CRLF line ends are accepted: Length reads 3 and Command holds only the "\r" made from [CR].
  const std::string path = dir.Write("x.DRC", "[DataCommands]\r\nCommand=Q[CR]\r\nLength=3\r\n");
  EXPECT_EQ(ReadDataCommands(path), 1);
  EXPECT_EQ(DriverTables.DataCommands[0].Command, "Q\r");
  EXPECT_EQ(DriverTables.DataCommands[0].Length, 3);
}

}  // namespace
