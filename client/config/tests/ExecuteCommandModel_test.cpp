// The execute command dialog's decisions: the command list, the grid's rows by data type, the
// checks of "Execute" and its request 600.
#include "client/config/ExecuteCommandModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace gw {
namespace {

CUserControl Control(const std::string& name) {
  CUserControl control;
  control.Name = name;
  return control;
}

// Fills one parameter slot of a command. Limits default to 0 and choice names to empty for types
// that do not use them.
void Parameter(CUserControl& control, int slot, const std::string& description, int type, const std::string& data,
               float minimum = 0, float maximum = 0, const std::string& names = {}) {
  const auto s = static_cast<std::size_t>(slot);
  control.DataDesc[s] = description;
  control.DataType[s] = type;
  control.Data[s] = data;
  control.Minimum[s] = minimum;
  control.Maximum[s] = maximum;
  control.EnumValues[s] = names;
}

// The table holds three commands. Command 0 has no parameters. Command 1 has an integer in slot 0
// and a float in slot 3, with slots 1 and 2 empty. Command 2 has two enumerations and a text. The
// fractional limits show how limits are displayed differently from how they are checked.
std::vector<CUserControl> Table() {
  std::vector<CUserControl> table{Control("Toggle Beeper"), Control("Shutdown UPS"), Control("Settings")};
  Parameter(table[1], 0, "Delay", VALUE_TYPE_INTEGER, "5", 1.9f, 10.5f);
  Parameter(table[1], 3, "Restore", VALUE_TYPE_FLOAT, "0.5", 0.2f, 9.87f);
  Parameter(table[2], 0, "Mode", VALUE_TYPE_ENUM, "5", 0, 0, "Off,On");
  Parameter(table[2], 1, "Other", VALUE_TYPE_ENUM, "-1", 0, 0, "Off,On");
  Parameter(table[2], 2, "Label", VALUE_TYPE_TEXT, "hello");
  return table;
}

TEST(ExecuteCommandModel, TheListOffersShutdownEntriesOnlyOnTcp) {
  const auto table = Table();
  const auto tcp = CommandEntries(table, true);
  // Over TCP the cancel (-2) and initiate (-1) entries come first. Table commands carry their
  // table index as their number.
  ASSERT_EQ(tcp.size(), 5u);
  EXPECT_EQ(tcp[0], (CommandEntry{-2, "Cancel Operating System Shutdown", false}));
  EXPECT_EQ(tcp[1], (CommandEntry{-1, "Initiate Operating System Shutdown", false}));
  EXPECT_EQ(tcp[2], (CommandEntry{0, "Toggle Beeper", true}));
  EXPECT_EQ(tcp[4].number, 2);
  const auto local = CommandEntries(table, false);
  ASSERT_EQ(local.size(), 3u);
  EXPECT_EQ(local[0].number, 0);
  EXPECT_TRUE(CommandEntries({}, false).empty());
}

TEST(ExecuteCommandModel, RowsFollowTheDataTypes) {
  const auto table = Table();
  const auto beeper = ParameterRows(0, table);
  ASSERT_TRUE(beeper.has_value());
  EXPECT_TRUE(beeper->empty());

  const auto shutdown = ParameterRows(1, table);
  ASSERT_TRUE(shutdown.has_value());
  ASSERT_EQ(shutdown->size(), 2u) << "slots 0 and 3 only";
  EXPECT_EQ((*shutdown)[0].slot, 0);
  EXPECT_EQ((*shutdown)[0].value, "5");
  // Integer limits are shown without their fractions (1.9 → 1, 10.5 → 10). Float limits are shown
  // to one decimal (9.87 → 9.9).
  EXPECT_EQ((*shutdown)[0].minimum, "1");
  EXPECT_EQ((*shutdown)[0].maximum, "10");
  EXPECT_EQ((*shutdown)[0].dataType, "0");
  EXPECT_EQ((*shutdown)[1].slot, 3);
  EXPECT_EQ((*shutdown)[1].minimum, "0.2");
  EXPECT_EQ((*shutdown)[1].maximum, "9.9");

  const auto settings = ParameterRows(2, table);
  ASSERT_TRUE(settings.has_value());
  ASSERT_EQ(settings->size(), 3u);
  // Enumerated defaults are held within the choices: 5 with two choices becomes 1, and -1 becomes
  // 0.
  EXPECT_EQ((*settings)[0].value, "1") << "a default of 5 is held within two choices";
  EXPECT_EQ((*settings)[1].value, "0") << "a negative default gives 0";
  EXPECT_EQ((*settings)[0].choices, (std::vector<std::string>{"Off", "On"}));
  EXPECT_EQ((*settings)[0].minimum, "");
  EXPECT_EQ((*settings)[2].value, "hello");
  EXPECT_EQ(DescriptionWithChoices("Mode", {"Off", "On"}), "Mode (0 = Off, 1 = On)");
  EXPECT_EQ(DescriptionWithChoices("Label", {}), "Label");

  const auto delay = ParameterRows(-1, table);
  ASSERT_TRUE(delay.has_value());
  ASSERT_EQ(delay->size(), 1u);
  // The initiate entry has one fixed row in slot 0: delay in minutes, default 10, limits 0 to 60.
  EXPECT_EQ((*delay)[0], (ParameterRow{"Shutdown Delay (minutes)", false, {}, "10", "0", "60", 0, ""}));
  EXPECT_TRUE(ParameterRows(-2, table)->empty());
  // An index past the table's end, or below -2, gives no rows at all. A command without parameters
  // gives an empty list instead.
  EXPECT_FALSE(ParameterRows(3, table).has_value());
  EXPECT_FALSE(ParameterRows(-3, table).has_value());
}

TEST(ExecuteCommandModel, RequestsCarryTheCommandAndItsPairs) {
  // The second argument is sent only for command -1, as "0," followed by the type, ahead of the
  // slot-value pairs. For command 0 it is dropped, giving "600,0".
  EXPECT_EQ(CommandRequest(-2, 0, {}), "600,-2");
  EXPECT_EQ(CommandRequest(-1, 1, {{0, "10"}}), "600,-1,0,1,0,10");
  EXPECT_EQ(CommandRequest(1, 0, {{0, "5"}, {3, "0.5"}}), "600,1,0,5,3,0.5");
  EXPECT_EQ(CommandRequest(0, 2, {}), "600,0");
}

TEST(ExecuteCommandModel, ValuesAreCheckedAsTheServerChecksThem) {
  const auto table = Table();
  struct Case {
    int command;
    std::vector<RowValue> rows;
    int row;  // -1: accepted
    const char* message;
    const char* minimum;
    const char* maximum;
  };
  // A refusal names the failing row and the message still holding its placeholders, along with the
  // raw limits. For 5.5 against 1.9 to 10.5, the limits are "1.9" and "10.5", not the shown 1 and
  // 10. A decimal comma ("1,5") is refused. Text may not hold a comma, a bar or a tab. The
  // initiate delay accepts 0 to 60.
  const Case cases[] = {
      {1, {{0, "5"}, {3, "0.5"}}, -1, nullptr, "", ""},
      {1, {{0, "1"}, {3, "0.5"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "1.9", "10.5"},
      {1, {{0, "11"}, {3, "0.5"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "1.9", "10.5"},
      {1, {{0, "5.5"}, {3, "0.5"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "1.9", "10.5"},
      {1, {{0, "5"}, {3, "10"}}, 1, "Please enter a number from %2 to %3 for \"%1\"", "0.2", "9.87"},
      {1, {{0, "5"}, {3, "1,5"}}, 1, "Please enter a number from %2 to %3 for \"%1\"", "0.2", "9.87"},
      {2, {{0, "1"}, {1, "0"}, {2, "text ok"}}, -1, nullptr, "", ""},
      {2, {{0, "2"}, {1, "0"}, {2, "x"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "0", "1"},
      {2, {{0, "1"}, {1, "0"}, {2, "a,b"}}, 2,
       "The value for \"%1\" may hold only printable characters other than \",\" and \"|\"", "", ""},
      {2, {{0, "1"}, {1, "0"}, {2, "a|b"}}, 2,
       "The value for \"%1\" may hold only printable characters other than \",\" and \"|\"", "", ""},
      {2, {{0, "1"}, {1, "0"}, {2, "tab\there"}}, 2,
       "The value for \"%1\" may hold only printable characters other than \",\" and \"|\"", "", ""},
      {-1, {{0, "10"}}, -1, nullptr, "", ""},
      {-1, {{0, "0"}}, -1, nullptr, "", ""},
      {-1, {{0, "61"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "0", "60"},
      {-1, {{0, "-1"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "0", "60"},
      {-1, {{0, "ten"}}, 0, "Please enter a whole number from %2 to %3 for \"%1\"", "0", "60"},
      {-2, {}, -1, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // Labels each case with its command and the value of its last row.
    SCOPED_TRACE(std::to_string(c.command) + " " + (c.rows.empty() ? "" : c.rows.back().value));
    const auto refusal = CheckCommandValues(c.command, c.rows, table);
    // A row of -1 marks a case that must be accepted.
    if (c.row < 0) {
      EXPECT_FALSE(refusal.has_value());
      continue;
    }
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->row, c.row);
    EXPECT_EQ(refusal->message, c.message);
    EXPECT_EQ(refusal->minimum, c.minimum);
    EXPECT_EQ(refusal->maximum, c.maximum);
  }
}

TEST(ExecuteCommandModel, PlaceholdersAreFilled) {
  EXPECT_EQ(FillPlaceholders("from %2 to %3 for \"%1\"", "Delay", "0", "60"), "from 0 to 60 for \"Delay\"");
  // Inserted text is not scanned again: the "%1" inside the name stays as it is instead of being
  // replaced once more.
  EXPECT_EQ(FillPlaceholders("%1 %1", "%1x", "", ""), "%1x %1x");
}

}  // namespace
}  // namespace gw
