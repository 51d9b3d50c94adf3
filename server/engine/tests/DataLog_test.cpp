/*
 * Tests the data logger: how one record is built from the variables that carry a list index, and
 * how its timer appends records to the data file and takes up a changed interval. Variables are
 * written straight into the shared driver tables, and the logger works on the fixture's settings
 * and logs.
 */
#include "EventTestSupport.h"

namespace {

using eventtest::EngineFixture;

class DataLogTest : public EngineFixture {
 protected:
  // Appends at VariableCount and raises the count, so each call fills the next free slot;
  // resetting VariableCount empties the table again.
  CUpsVariable& AddVariable(std::int32_t type, std::int32_t listIndex) {
    CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(DriverTables.VariableCount++)];
    variable.Type = type;
    variable.ListIndex = listIndex;
    return variable;
  }
  std::string DataLog() const { return dir.Read("FWLINE/Data/19980401.DAT"); }

  CDataLogger logger{settings, logs};
};

TEST_F(DataLogTest, TheRecordHoldsTheListedVariablesInTableOrder) {
  AddVariable(VALUE_TYPE_FLOAT, 1).NewValue = "230.5";
  CUpsVariable& enumerated = AddVariable(VALUE_TYPE_ENUM, 2);
  enumerated.Value = "1";
  enumerated.NewValue = "On battery";
  AddVariable(VALUE_TYPE_INTEGER, -1).NewValue = "99";  // not listed
  // Float fields come from NewValue, but the enumerated field is its Value "1", not the text "On
  // battery"; list index -1 keeps a variable out.
  EXPECT_EQ(BuildDataRecord(), "230.5,1");

  AddVariable(VALUE_TYPE_TEXT, 3).Value = "ok, fine";  // not quoted: adds a field
  AddVariable(VALUE_TYPE_DATE, 4).Value = "04/08/1998";
  AddVariable(VALUE_TYPE_INTEGER, 5).NewValue = "12";
  enumerated.Value = "";
  // An empty Value still takes its place, as the empty field between the commas.
  EXPECT_EQ(BuildDataRecord(), "230.5,,ok, fine,04/08/1998,12");
  enumerated.Value = "NA";  // a reading the UPS does not give is written so, not as value 0
  EXPECT_EQ(BuildDataRecord(), "230.5,NA,ok, fine,04/08/1998,12");
  DriverTables.VariableCount = 0;
  EXPECT_EQ(BuildDataRecord(), "");
}

TEST_F(DataLogTest, TheTimerWritesARecordEachIntervalAndTakesANewIntervalAtTheNextTick) {
  AddVariable(VALUE_TYPE_FLOAT, 1).NewValue = "230.5";
  // A 5 s interval is below the shortest one, so the timer keeps 15000 ms, and the first tick
  // clears IntervalChanged.
  settings.DataInterval = 5;  // below the shortest interval
  ASSERT_EQ(settings.IntervalChanged, 1);
  CThreadTimer timer(15000, [this](CThreadTimer& t) { return logger.OnDataLogTimer(t); }, timers);
  Tick(15, 1);
  EXPECT_EQ(DataLog(), "1998,04,08,14:03:24,230.5\r\n");
  EXPECT_EQ(settings.IntervalChanged, 0);
  EXPECT_EQ(timer.Interval(), 15000);

  // A change of the logging settings applies after the interval under way.
  {
    std::lock_guard guard(*lock);
    settings.DataInterval = 60;
    settings.IntervalChanged = 1;
  }
  // The record at 14:03:39 is still written on the old 15 s interval; only then does the timer
  // switch to 60000 ms, so the next record comes 60 s later, at 14:04:39.
  Tick(15, 1);
  EXPECT_EQ(timer.Interval(), 60000);
  Tick(59, 1);
  EXPECT_EQ(DataLog(), "1998,04,08,14:03:24,230.5\r\n1998,04,08,14:03:39,230.5\r\n");
  Tick(1, 1);
  EXPECT_EQ(DataLog(), "1998,04,08,14:03:24,230.5\r\n1998,04,08,14:03:39,230.5\r\n1998,04,08,14:04:39,230.5\r\n");
}

}  // namespace
