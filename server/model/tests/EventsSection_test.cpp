/*
 * Feeds ReadEvents an [Events] section built from text and checks what it leaves in DriverTables.
 * That covers the event records, the global flagged-event indexes, the links into the commands'
 * event lists and the self-test transfer settings. A NameSet line opens a new record from its
 * start values, and the keys after it fill that latest record; keys before the first NameSet
 * belong to no record. ReadEvents returns 1 when the header is found and 0 otherwise. A read
 * replaces the earlier result, which several tests check by reading twice or by presetting the
 * globals.
 */
#include "server/model/EventsSection.h"

#include <gtest/gtest.h>

#include <vector>

#include "DriverTestSupport.h"

namespace {

using gw::test::DriverTablesFixture;
using gw::test::SplitLines;

using EventsTest = DriverTablesFixture;

// Prepends the header so that each test writes only the body. SplitLines opens no empty line after
// the final "\n", as the file reader does.
int Read(const std::string& body) { return ReadEvents(SplitLines("[Events]\n" + body)); }

// The Formula line before the first NameSet is dropped, so event 0 keeps only its later formula.
// The second event, Overload, gets no keys after it and so shows the untouched start values.
TEST_F(EventsTest, StartValuesAndEveryKey) {
  ASSERT_EQ(Read("Formula=before any event\n"
                 "NameSet=On Battery\n"
                 "NameClear=Utility Restored\n"
                 "Formula=[Power Source]==1\n"
                 "ActionMask=1001\n"
                 "BroadcastDelay=5\n"
                 "BroadcastInt=0\n"
                 "PageDelay=7\n"
                 "CommandDelay=8\n"
                 "Category=2\n"
                 "ColorSet=4\n"
                 "ColorClear=6\n"
                 "CommandFileSet=onbatt.sh\n"
                 "CommandFileClear=onutil.sh\n"
                 "OSDelay=100\n"
                 "UPSDelay=200\n"
                 "RSCDelay=120\n"
                 "PageRecipient=Night Shift\n"
                 "Type=3\n"
                 "NameSet=Overload\n"),
            1);
  ASSERT_EQ(DriverTables.EventCount, 2);
  const CUpsEvent& e = DriverTables.Events[0];
  EXPECT_EQ(e.NameSet, "On Battery");
  EXPECT_EQ(e.NameClear, "Utility Restored");
  EXPECT_EQ(e.Formula, "[Power Source]==1");  // stored as written
  // A short mask is padded with '0' to eight characters, so "1001" becomes "10010000". The
  // invariant checker requires at least eight.
  EXPECT_EQ(e.ActionMask, "10010000");
  EXPECT_EQ(e.BroadcastDelay, 5);
  EXPECT_EQ(e.BroadcastInt, 0);
  EXPECT_EQ(e.PageDelay, 7);
  EXPECT_EQ(e.CommandDelay, 8);
  EXPECT_EQ(e.Category, 2);
  EXPECT_EQ(e.ColorSet, 4);
  EXPECT_EQ(e.ColorClear, 6);
  EXPECT_EQ(e.CommandFileSet, "onbatt.sh");
  EXPECT_EQ(e.CommandFileClear, "onutil.sh");
  EXPECT_EQ(e.OSDelay, 100);
  EXPECT_EQ(e.UPSDelay, 200);
  EXPECT_EQ(e.RSCDelay, 120);
  EXPECT_EQ(e.PageRecipient, "Night Shift");
  EXPECT_EQ(e.Type, 3);

  const CUpsEvent& o = DriverTables.Events[1];
  EXPECT_EQ(o.NameSet, "Overload");
  EXPECT_EQ(o.Formula, "");
  EXPECT_EQ(o.ActionMask, "10000000");
  EXPECT_EQ(o.ColorSet, 1);
  EXPECT_EQ(o.ColorClear, 3);
  EXPECT_EQ(o.CommandType, COMMAND_TYPE_DATA);
  EXPECT_EQ(o.BroadcastDelay, 30);
  EXPECT_EQ(o.BroadcastInt, 60);
  EXPECT_EQ(o.PageDelay, 60);
  EXPECT_EQ(o.CommandDelay, 60);
  EXPECT_EQ(o.OSDelay, 300);
  EXPECT_EQ(o.UPSDelay, 360);
  EXPECT_EQ(o.RSCDelay, 60);
  EXPECT_EQ(o.State, 0);
  EXPECT_EQ(o.BroadcastTimer, nullptr);
}

// Keys match regardless of case, and a repeated key overwrites the earlier one: rscdelay=9 is
// replaced by the later RSCDelay=120. UPSCommEvent=1 marks the current event, index 0.
TEST_F(EventsTest, MixedCaseKeysAsTheEventWriterWritesThem) {
  ASSERT_EQ(Read("NAMESET=A\nrscdelay=9\nRSCDelay=120\nUPSCommEvent=1\n"), 1);
  EXPECT_EQ(DriverTables.Events[0].RSCDelay, 120);
  EXPECT_EQ(DriverTables.UpsCommEvent, 0);
}

// CommandType=C switches the lookup to the control commands; without it the data commands are
// searched. So event C's T[X][CR] finds nothing and shows up in no EventList. [CR] is expanded to
// \r before matching, while CommandText keeps the written form. Each linked event's index is
// appended to its command's EventList, so A and D give "0,3". VariableList stays empty.
TEST_F(EventsTest, CommandLinksTheEventAndKeepsTheWrittenText) {
  DriverTables.DataCommands[0].Command = "Q1\r";
  DriverTables.DataCommandCount = 1;
  DriverTables.ControlCommands[0].Command = "T[X]\r";
  DriverTables.ControlCommandCount = 1;
  ASSERT_EQ(Read("NameSet=A\nCommand=Q1[CR]\n"
                 "NameSet=B\nCommandType=C\nCommand=T[X][CR]\n"
                 "NameSet=C\nCommand=T[X][CR]\n"  // searched among the data commands
                 "NameSet=D\nCommand=Q1[CR]\n"),
            1);
  EXPECT_EQ(DriverTables.Events[1].CommandText, "T[X][CR]");
  EXPECT_EQ(DriverTables.Events[1].Command, "T[X]\r");
  EXPECT_EQ(DriverTables.DataCommands[0].EventList, "0,3");
  EXPECT_EQ(DriverTables.ControlCommands[0].EventList, "1");
  EXPECT_EQ(DriverTables.DataCommands[0].VariableList, "");
}

// A flag key with the value 1 marks the current event and a later one wins. A 0, a 2 or a flag
// before any NameSet leaves the index at -1. " 1x" still reads as 1, so leading blanks and
// trailing letters are tolerated.
TEST_F(EventsTest, FlaggedEvents) {
  struct Case {
    const char* body;
    int commEvent;
    int selfTestEvent;
    int shutdownActiveEvent = -1;
  } cases[] = {
      {"NameSet=A\nNameSet=B\n", -1, -1},
      {"NameSet=A\nUPSCommEvent=1\nNameSet=B\nSelfTestEvent=1\n", 0, 1},
      {"NameSet=A\nUPSCommEvent=1\nNameSet=B\nUPSCommEvent=1\n", 1, -1},  // the last one wins
      {"NameSet=A\nUPSCommEvent=0\nSelfTestEvent=2\n", -1, -1},
      {"UPSCommEvent=1\nNameSet=A\n", -1, -1},  // before any event: no record
      {"NameSet=A\nSelfTestEvent= 1x\n", -1, 0},
      {"NameSet=A\nNameSet=B\nShutdownActiveEvent=1\n", -1, -1, 1},
      {"NameSet=A\nShutdownActiveEvent=0\n", -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Presetting 5 makes an expected -1 prove that the reader resets each index rather than
    // leaving the old value.
    DriverTables.UpsCommEvent = 5;
    DriverTables.SelfTestEvent = 5;
    DriverTables.ShutdownActiveEvent = 5;
    ASSERT_EQ(Read(c.body), 1);
    EXPECT_EQ(DriverTables.UpsCommEvent, c.commEvent);
    EXPECT_EQ(DriverTables.SelfTestEvent, c.selfTestEvent);
    EXPECT_EQ(DriverTables.ShutdownActiveEvent, c.shutdownActiveEvent);
  }
}

// The keys of a self-test's transfer make their event the one whose set is checked; the line
// escapes of the requests are expanded, the texts kept as written for the rewrite.
TEST_F(EventsTest, SelfTestTransferKeys) {
  // Event A has no transfer keys. The keys after NameSet=On Battery tie the transfer to that
  // event, index 1, and the later NameSet=C does not move it. Commands get [CR] expanded, while
  // their Text fields keep what was written. Numbers are parsed, and texts such as LineMinimumText
  // also keep the written form.
  ASSERT_EQ(Read("NameSet=A\nNameSet=On Battery\nTransferCauseCommand=G[CR]\nSelfTestCause=S\n"
                 "LineCommand=L\nLineMinimum=80.5\nLowTransferCommand=l[CR]\nHighTransferCommand=u[CR]\n"
                 "LineMaximum=270\nFrequencyCommand=F\nFrequencyMinimum=45.5\nFrequencyMaximum=64\n"
                 "SelfTestLength=25\nLongestTest=900\nNameSet=C\n"), 1);
  const CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
  EXPECT_EQ(transfer.Event, 1);
  EXPECT_EQ(transfer.CauseCommand, "G\r");
  EXPECT_EQ(transfer.CauseCommandText, "G[CR]");
  EXPECT_EQ(transfer.SelfTestCause, "S");
  EXPECT_EQ(transfer.LineCommand, "L");
  EXPECT_DOUBLE_EQ(transfer.LineMinimum, 80.5);
  EXPECT_EQ(transfer.LineMinimumText, "80.5");
  EXPECT_EQ(transfer.LowTransferCommand, "l\r");
  EXPECT_EQ(transfer.LowTransferCommandText, "l[CR]");
  EXPECT_EQ(transfer.HighTransferCommand, "u\r");
  EXPECT_EQ(transfer.HighTransferCommandText, "u[CR]");
  EXPECT_DOUBLE_EQ(transfer.LineMaximum, 270.0);
  EXPECT_EQ(transfer.FrequencyCommand, "F");
  EXPECT_DOUBLE_EQ(transfer.FrequencyMinimum, 45.5);
  EXPECT_DOUBLE_EQ(transfer.FrequencyMaximum, 64.0);
  EXPECT_EQ(transfer.FrequencyMinimumText, "45.5");
  EXPECT_EQ(transfer.SelfTestLength, 25);
  EXPECT_EQ(transfer.LongestTest, 900);

  // None of them: no event is checked, also after a file that had them.
  ASSERT_EQ(Read("NameSet=A\nNameSet=B\n"), 1);
  // The second read has no transfer keys: it resets Event to -1 and empties the commands, so
  // nothing carries over from the first file.
  EXPECT_EQ(DriverTables.SelfTestTransfer.Event, -1);
  EXPECT_TRUE(DriverTables.SelfTestTransfer.CauseCommand.empty());
  EXPECT_TRUE(DriverTables.SelfTestTransfer.LowTransferCommand.empty());
}

// The unit's nominal line and the tolerances around it: read where given, the defaults kept where
// a value is missing or cannot hold, and every default in a driver without the keys.
TEST_F(EventsTest, NominalLineKeys) {
  // Without the nominal keys, the transfer gets the default voltage and frequency lists. It also
  // gets tolerances of 15 below, 10 above and 3 for frequency.
  ASSERT_EQ(Read("NameSet=On Battery\nTransferCauseCommand=G\nSelfTestCause=S\nLineCommand=L\n"), 1);
  // A default-constructed transfer supplies the expected range defaults, whose values this test
  // does not spell out.
  const CSelfTestTransfer defaults;
  {
    const CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
    EXPECT_EQ(transfer.NominalVoltages, (std::vector<double>{100, 110, 115, 120, 127, 200, 208, 220, 230, 240}));
    EXPECT_EQ(transfer.NominalFrequencies, (std::vector<double>{50, 60}));
    EXPECT_DOUBLE_EQ(transfer.LineToleranceBelow, 15);
    EXPECT_DOUBLE_EQ(transfer.LineToleranceAbove, 10);
    EXPECT_DOUBLE_EQ(transfer.FrequencyTolerance, 3);
    EXPECT_DOUBLE_EQ(transfer.LowTransferRangeFrom, defaults.LowTransferRangeFrom);
    EXPECT_DOUBLE_EQ(transfer.HighTransferRangeTo, defaults.HighTransferRangeTo);
    EXPECT_DOUBLE_EQ(transfer.FrequencyRangeFrom, defaults.FrequencyRangeFrom);
    EXPECT_TRUE(transfer.NominalVoltagesText.empty());
  }

  // Ranges are read as from,to, and LineTolerance as below,above: "12,8.5" gives 12 below and 8.5
  // above. A blank after a comma is accepted, as in "120, 240".
  ASSERT_EQ(Read("NameSet=On Battery\nTransferCauseCommand=G\nSelfTestCause=S\nLineCommand=L\n"
                 "NominalVoltages=120, 240\nNominalFrequencies=60\nLineTolerance=12,8.5\n"
                 "FrequencyTolerance=2.5\nLowTransferRange=75,92\nHighTransferRange=104,120\nFrequencyRange=40,70\n"),
            1);
  {
    const CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
    EXPECT_EQ(transfer.Event, 0);
    EXPECT_EQ(transfer.NominalVoltages, (std::vector<double>{120, 240}));
    EXPECT_EQ(transfer.NominalVoltagesText, "120, 240");
    EXPECT_EQ(transfer.NominalFrequencies, (std::vector<double>{60}));
    EXPECT_DOUBLE_EQ(transfer.LineToleranceBelow, 12);
    EXPECT_DOUBLE_EQ(transfer.LineToleranceAbove, 8.5);
    EXPECT_DOUBLE_EQ(transfer.FrequencyTolerance, 2.5);
    EXPECT_DOUBLE_EQ(transfer.LowTransferRangeFrom, 75);
    EXPECT_DOUBLE_EQ(transfer.LowTransferRangeTo, 92);
    EXPECT_DOUBLE_EQ(transfer.HighTransferRangeFrom, 104);
    EXPECT_DOUBLE_EQ(transfer.HighTransferRangeTo, 120);
    EXPECT_DOUBLE_EQ(transfer.FrequencyRangeFrom, 40);
    EXPECT_DOUBLE_EQ(transfer.FrequencyRangeTo, 70);
    EXPECT_EQ(transfer.FrequencyRangeText, "40,70");
  }

  // Values that cannot hold keep the defaults (and the texts as written, for the rewrite).
  ASSERT_EQ(Read("NameSet=On Battery\nLineCommand=L\nNominalVoltages=abc,-5\nNominalFrequencies=\n"
                 "LineTolerance=150,10\nFrequencyTolerance=-1\nLowTransferRange=95,70\nHighTransferRange=110\n"
                 "FrequencyRange=x\n"),
            1);
  // Each rejected value keeps its own default. The rejects are non-numeric or negative voltages,
  // an empty frequency list and a line tolerance of 150,10. So are a negative frequency tolerance,
  // a range whose from exceeds its to (95,70), a range with one value and a non-numeric range. The
  // text fields still hold what was written.
  const CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
  EXPECT_EQ(transfer.NominalVoltages, defaults.NominalVoltages);
  EXPECT_EQ(transfer.NominalFrequencies, defaults.NominalFrequencies);
  EXPECT_DOUBLE_EQ(transfer.LineToleranceBelow, defaults.LineToleranceBelow);
  EXPECT_DOUBLE_EQ(transfer.LineToleranceAbove, defaults.LineToleranceAbove);
  EXPECT_DOUBLE_EQ(transfer.FrequencyTolerance, defaults.FrequencyTolerance);
  EXPECT_DOUBLE_EQ(transfer.LowTransferRangeFrom, defaults.LowTransferRangeFrom);
  EXPECT_DOUBLE_EQ(transfer.LowTransferRangeTo, defaults.LowTransferRangeTo);
  EXPECT_DOUBLE_EQ(transfer.HighTransferRangeFrom, defaults.HighTransferRangeFrom);
  EXPECT_DOUBLE_EQ(transfer.FrequencyRangeTo, defaults.FrequencyRangeTo);
  EXPECT_EQ(transfer.LowTransferRangeText, "95,70");
}

// At most MAX_EVENTS records are kept, and the NameSet beyond them ends the section. Its
// UPSCommEvent therefore cannot move the index past the last stored record, E19 at MAX_EVENTS - 1.
TEST_F(EventsTest, TheTwentyFirstEventEndsTheSection) {
  std::string body;
  for (int i = 0; i < MAX_EVENTS + 1; ++i) {
    body += "NameSet=E" + std::to_string(i) + "\nUPSCommEvent=1\n";
  }
  ASSERT_EQ(Read(body), 1);
  EXPECT_EQ(DriverTables.EventCount, MAX_EVENTS);
  EXPECT_EQ(DriverTables.Events[MAX_EVENTS - 1].NameSet, "E19");
  EXPECT_EQ(DriverTables.UpsCommEvent, MAX_EVENTS - 1);
}

// Reading lines without an [Events] header returns 0 and still clears the count and the flag left
// by the earlier read.
TEST_F(EventsTest, MissingSectionLeavesNoEvents) {
  ASSERT_EQ(Read("NameSet=A\nUPSCommEvent=1\n"), 1);
  EXPECT_EQ(ReadEvents(SplitLines("[Variables]\nName=A\n")), 0);
  EXPECT_EQ(DriverTables.EventCount, 0);
  EXPECT_EQ(DriverTables.UpsCommEvent, -1);
}

}  // namespace
