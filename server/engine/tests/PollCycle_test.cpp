#include "server/engine/PollCycle.h"

#include "PollFakes.h"
#include "server/engine/ManualClock.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/ThreadTimer.h"
#include "server/engine/VariableUpdate.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"

#include <mutex>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace polltest;
using namespace std::chrono_literals;

namespace {

class PollCycleTest : public testing::Test {
 protected:
  void SetUp() override { ResetDriverTables(); }
  void TearDown() override { ResetDriverTables(); }

  // One step; returns PollUps's result and what it sent.
  std::int32_t Poll(CCommandSelection* sent = nullptr) {
    std::lock_guard<CRecursiveLock> guard(serverLock);  // as the poll step holds it
    CCommandSelection selection;
    const std::int32_t result = poll.PollUps(selection);
    if (sent) *sent = selection;
    return result;
  }
  void PollTimes(int count) {
    for (int i = 0; i < count; ++i) Poll();
  }

  CRecursiveLock serverLock;
  ScriptedLine line;
  CUpsStatus status;
  RecordingNotices notices;
  RecordingEventLog eventLog;
  RecordingEventFeed events;
  RecordingHost host;
  CVariableUpdate variables{status, notices, eventLog};
  CPollCycle poll{{serverLock, &line, variables, events, notices, host, status}};
};

TEST_F(PollCycleTest, InitCommandsOnceThenDataInACircle) {
  AddCommand(COMMAND_TYPE_INIT, "I0\r", "ok\r");
  AddCommand(COMMAND_TYPE_INIT, "I1\r", "ok\r");
  AddCommand(COMMAND_TYPE_DATA, "D0\r", "[X]\r");
  AddCommand(COMMAND_TYPE_DATA, "D1\r", "[X]\r");
  AddCommand(COMMAND_TYPE_DATA, "D2\r", "[X]\r");
  for (int i = 0; i < 7; ++i) line.answers.push_back(i < 2 ? "ok\r" : "1\r");
  PollTimes(7);
  const std::vector<std::string> expected = {"I0\r", "I1\r", "D0\r", "D1\r", "D2\r", "D0\r", "D1\r"};
  EXPECT_EQ(line.written, expected);
  EXPECT_EQ(DriverTables.InitPendingCount, 0);
  EXPECT_EQ(DriverTables.NextDataCommand, 2);
  EXPECT_EQ(DriverTables.DataCommands[0].Pending, 1);
}

// A failed init command waits for the next round of the data commands; the data commands go on.
TEST_F(PollCycleTest, FailedInitCommandWaitsForTheNextRoundOfData) {
  AddCommand(COMMAND_TYPE_INIT, "Y", "SM\r\n");
  AddCommand(COMMAND_TYPE_DATA, "B", "[X]\r\n");
  AddCommand(COMMAND_TYPE_DATA, "C", "[X]\r\n");
  line.answers = {"", "27.1\r\n", "", "SM\r\n", "27.1\r\n"};
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(Poll(), 0);  // the round is over: its turn again
  EXPECT_EQ(Poll(), 0);
  const std::vector<std::string> expected = {"Y", "B", "C", "Y", "B"};
  EXPECT_EQ(line.written, expected);
  EXPECT_EQ(DriverTables.InitPendingCount, 0);
  EXPECT_EQ(poll.FailureCount(), 0);
}

// An init command the UPS keeps answering with something unusable (an echo, a refusal) is given
// up after kInitAttempts answers; its readings show "NA" from the first one, never the echo.
TEST_F(PollCycleTest, InitCommandAnsweredUnusablyIsGivenUp) {
  AddCommand(COMMAND_TYPE_INIT, "F\r", "#[X]\r", 4, "99.9");
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r");
  const int rated = AddVariable("Rated Voltage", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_INIT, "F\r");
  DriverTables.Variables[static_cast<std::size_t>(rated)].Value = "230.0";
  for (int i = 0; i < CPollCycle::kInitAttempts; ++i) {
    line.answers.push_back("F\r");  // echoed
    line.answers.push_back("(1\r");
  }
  PollTimes(2 * CPollCycle::kInitAttempts + 2);
  const std::vector<std::string> expected = {"F\r", "Q1\r", "F\r", "Q1\r", "F\r", "Q1\r", "Q1\r", "Q1\r"};
  EXPECT_EQ(line.written, expected);
  EXPECT_EQ(DriverTables.InitPendingCount, 0);
  EXPECT_EQ(DriverTables.Variables[static_cast<std::size_t>(rated)].NewValue, kUnavailableText);
  ASSERT_FALSE(notices.OfCode(201).empty());
  EXPECT_EQ(notices.OfCode(201)[0].text, "0,NA,0");
  EXPECT_EQ(status.CommunicationsLost, 0);
}

// One reading the UPS refuses does not starve the others: the circle goes on, the refused one is
// asked again in its turn, shows "NA" (at once while it never had a value, else at the second
// refusal in a row), and the UPS, answering, is never lost.
TEST_F(PollCycleTest, RefusedReadingDoesNotStarveTheOthers) {
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]\r\n", 2, "HH");
  AddCommand(COMMAND_TYPE_DATA, "C", "[X]\r\n", 5, "999.9");
  AddCommand(COMMAND_TYPE_DATA, "L", "[X]\r\n", 5, "999.9");
  const int flags = AddVariable("Flags", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "Q");
  const int temperature = AddVariable("Temperature", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "C");
  const int input = AddVariable("Input", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "L");
  auto value = [](int v) { return DriverTables.Variables[static_cast<std::size_t>(v)].NewValue; };

  for (int round = 0; round < 10; ++round) {
    line.answers.push_back(round < 5 ? "08\r\n" : "10\r\n");
    line.answers.push_back("NA\r\n");
    line.answers.push_back("230.0\r\n");
  }
  PollTimes(3);
  EXPECT_EQ(value(temperature), kUnavailableText) << "never answered: no stale default";
  PollTimes(27);
  EXPECT_EQ(std::count(line.written.begin(), line.written.end(), "Q"), 10);
  EXPECT_EQ(std::count(line.written.begin(), line.written.end(), "C"), 10);
  EXPECT_EQ(value(flags), "10");
  EXPECT_EQ(value(input), "230.0");
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_TRUE(notices.OfCode(301).empty());

  // An answered reading shows "NA" only at the second refusal in a row, not at one glitch.
  line.answers = {"10\r\n", "031.0\r\n", "230.0\r\n", "10\r\n", "03!.0\r\n", "230.0\r\n",
                  "10\r\n", "NA\r\n", "230.0\r\n"};
  PollTimes(3);
  EXPECT_EQ(value(temperature), "31.0");
  PollTimes(3);
  EXPECT_EQ(value(temperature), "31.0");
  PollTimes(3);
  EXPECT_EQ(value(temperature), kUnavailableText);
}

// A data command that repeats an earlier one's text (the status asked between the readings)
// feeds the variables and events of the first.
TEST_F(PollCycleTest, RepeatedDataCommandFeedsTheFirstRecord) {
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]\r\n");
  AddCommand(COMMAND_TYPE_DATA, "L", "[X]\r\n");
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]\r\n");
  AddVariable("Flags", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "Q");
  DriverTables.DataCommands[0].EventList = "0";
  line.answers = {"08\r\n", "230.0\r\n", "10\r\n"};
  PollTimes(3);
  EXPECT_EQ(DriverTables.Variables[0].Value, "10");
  const std::vector<RecordingEventFeed::Evaluation> fed = {
      {"08", 0, COMMAND_TYPE_DATA}, {"230.0", 1, COMMAND_TYPE_DATA}, {"10", 0, COMMAND_TYPE_DATA}};
  EXPECT_EQ(events.evaluations, fed);
  EXPECT_EQ(DriverTables.NextDataCommand, 0);
}

TEST_F(PollCycleTest, NothingDueSendsNothing) {
  CCommandSelection sent;
  EXPECT_EQ(Poll(&sent), 1);
  EXPECT_EQ(sent.code, SELECT_NOTHING);
  EXPECT_TRUE(line.written.empty());
  EXPECT_EQ(line.reads, 0);
  EXPECT_EQ(poll.FailureCount(), 0);
}

TEST_F(PollCycleTest, TenFailuresThenAnAnswerSendNoNotice) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r");
  const int comm = AddEvent("Communications Lost");
  DriverTables.UpsCommEvent = comm;
  PollTimes(10);
  EXPECT_EQ(poll.FailureCount(), 10);
  line.answers.push_back("(1\r");
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(poll.FailureCount(), 0);
  EXPECT_TRUE(notices.OfCode(301).empty());
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_TRUE(events.changes.empty());
}

TEST_F(PollCycleTest, EleventhFailureLosesTheUpsAndTheNextAnswerRestoresIt) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r");
  const int comm = AddEvent("Communications Lost");
  DriverTables.UpsCommEvent = comm;
  host.statusText = "Communications lost";

  PollTimes(10);
  EXPECT_EQ(line.lostNotices, 0);
  PollTimes(1);
  EXPECT_EQ(line.lostNotices, 1);  // the line is told, so that it can reopen its device
  ASSERT_EQ(notices.OfCode(301).size(), 1u);
  EXPECT_EQ(notices.OfCode(301)[0], (Notice{301, CLIENT_CLASS_ALL, "Communications lost"}));
  EXPECT_EQ(status.CommunicationsLost, 1);
  EXPECT_EQ(poll.FailureCount(), 0);
  ASSERT_EQ(events.changes.size(), 1u);
  EXPECT_EQ(events.changes[0], (RecordingEventFeed::StateChange{comm, 0, 1}));

  PollTimes(10);  // ten more: nothing new
  EXPECT_EQ(notices.OfCode(301).size(), 1u);
  Poll();  // the next eleventh repeats the notice; the event was already set
  EXPECT_EQ(notices.OfCode(301).size(), 2u);
  EXPECT_EQ(line.lostNotices, 2);
  ASSERT_EQ(events.changes.size(), 2u);
  EXPECT_EQ(events.changes[1], (RecordingEventFeed::StateChange{comm, 1, 1}));

  host.statusText = "On line";
  line.answers.push_back("(1\r");
  EXPECT_EQ(Poll(), 0);
  ASSERT_EQ(notices.OfCode(301).size(), 3u);
  EXPECT_EQ(notices.OfCode(301)[2].text, "On line");
  EXPECT_EQ(status.CommunicationsLost, 0);
  ASSERT_EQ(events.changes.size(), 3u);
  EXPECT_EQ(events.changes[2], (RecordingEventFeed::StateChange{comm, 1, 0}));

  line.answers.push_back("(1\r");
  Poll();
  EXPECT_EQ(notices.OfCode(301).size(), 3u);
}

TEST_F(PollCycleTest, WithoutACommunicationsEventOnlyTheNoticeTells) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r");
  AddEvent("On Battery");
  DriverTables.UpsCommEvent = 5;  // names no event in the table
  PollTimes(11);
  EXPECT_EQ(notices.OfCode(301).size(), 1u);
  EXPECT_TRUE(events.changes.empty());
}

TEST_F(PollCycleTest, DeviceErrorsFailEvenWhenNoAnswerIsExpected) {
  const int control = AddCommand(COMMAND_TYPE_CONTROL, "T\r", "");
  (void)control;
  const int user = AddUserControl("Battery Test", {{COMMAND_TYPE_CONTROL, "T\r"}});
  RequestUserControl(user);

  line.answers.push_back(ScriptedLine::kReadError);
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(poll.FailureCount(), 1);
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 1);

  line.failWrites = true;
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(poll.FailureCount(), 2);

  line.failWrites = false;
  EXPECT_EQ(Poll(), 0);  // a silent answer is what this command expects
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

TEST_F(PollCycleTest, NoLineFailsEveryExchange) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "");
  poll.SetLine(nullptr);
  PollTimes(11);
  EXPECT_EQ(status.CommunicationsLost, 1);
}

TEST_F(PollCycleTest, AnswerIsCutAtEightyBytesAndItsRestReadNext) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "[X]\r");
  line.answers.push_back(std::string(100, '7') + "\r");
  EXPECT_EQ(Poll(), 1);  // 80 bytes without the CR
  EXPECT_EQ(Poll(), 0);  // the remaining 20 digits and the CR
  EXPECT_EQ(line.written.size(), 2u);
}

// The input is flushed before every request: what is left of an earlier answer, or came late,
// is not taken for the next answer.
TEST_F(PollCycleTest, InputIsFlushedBeforeEachRequest) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "[X]\r");
  line.flushDropsLeftovers = true;
  line.answers = {std::string(100, '7') + "\r", "1\r"};
  EXPECT_EQ(Poll(), 1);  // 80 bytes without the CR
  EXPECT_EQ(Poll(), 0);  // the rest was dropped: the new answer
  EXPECT_EQ(line.flushes, 2);
  EXPECT_EQ(line.written.size(), 2u);
}

// The line is told the character an answer ends with: the expected response's last literal.
TEST_F(PollCycleTest, LineIsToldTheAnswersLastCharacter) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r");
  AddCommand(COMMAND_TYPE_DATA, "K", "[X]");
  AddCommand(COMMAND_TYPE_DATA, "Z", "");
  AddCommand(COMMAND_TYPE_DATA, "j", "[X]:\r\n");
  PollTimes(4);
  const std::vector<int> expected = {'\r', -1, -1, '\n'};
  EXPECT_EQ(line.ends, expected);
}

TEST_F(PollCycleTest, AnswerEndsAtItsFirstZeroByte) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "[X]");
  AddVariable("Raw", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "Q1\r");
  line.answers.push_back(std::string("ab\0cd", 5));
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(DriverTables.Variables[0].Value, "ab");
}

TEST_F(PollCycleTest, FittingAnswerFeedsVariablesThenEventsAndReports) {
  AddCommand(COMMAND_TYPE_DATA, "L", "[X]\r\n", -1, "999.9");
  const int voltage = AddVariable("Input Voltage", VALUE_TYPE_FLOAT, "[X]", COMMAND_TYPE_DATA, "L");
  DriverTables.Variables[static_cast<std::size_t>(voltage)].Thresholds = {200, 250};
  DriverTables.Variables[static_cast<std::size_t>(voltage)].MeterColors = "131";
  DriverTables.Variables[static_cast<std::size_t>(voltage)].Status = 1;
  DriverTables.DataCommands[0].EventList = "0";

  line.answers = {"230.0\r\n", "230.0\r\n", "260.0\r\n", "2x0.0\r\n"};
  Poll();
  ASSERT_EQ(notices.OfCode(201).size(), 1u);
  EXPECT_EQ(notices.OfCode(201)[0], (Notice{201, CLIENT_CLASS_MONITOR, "0,230.0,0"}));
  EXPECT_EQ(notices.OfCode(301).size(), 1u);  // a status variable changed
  ASSERT_EQ(events.evaluations.size(), 1u);
  EXPECT_EQ(events.evaluations[0], (RecordingEventFeed::Evaluation{"230.0", 0, COMMAND_TYPE_DATA}));
  EXPECT_EQ(host.dataRecords, 0);

  Poll();  // same value: nothing to report, events evaluated all the same
  EXPECT_EQ(notices.OfCode(201).size(), 1u);
  EXPECT_EQ(notices.OfCode(301).size(), 1u);
  EXPECT_EQ(events.evaluations.size(), 2u);

  Poll();  // into the top band: 201 with its colour, 403, the log line and a data record
  ASSERT_EQ(notices.OfCode(201).size(), 2u);
  EXPECT_EQ(notices.OfCode(201)[1].text, "0,260.0,1");
  EXPECT_EQ(notices.OfCode(403).size(), 1u);
  EXPECT_EQ(eventLog.lines.size(), 1u);
  EXPECT_EQ(host.dataRecords, 1);

  Poll();  // fails the mask: nothing fed
  EXPECT_EQ(events.evaluations.size(), 3u);
  EXPECT_EQ(DriverTables.Variables[0].Value, "260.0");
}

TEST_F(PollCycleTest, CommandFeedingNoVariableReportsNothingAgain) {
  AddCommand(COMMAND_TYPE_DATA, "A", "[X]");
  AddCommand(COMMAND_TYPE_DATA, "B", "[X]");
  AddVariable("Fed by A", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "A");
  line.answers = {"one", "two"};
  Poll();
  Poll();
  EXPECT_EQ(notices.OfCode(201).size(), 1u);
  EXPECT_TRUE(variables.VariablesChanged());  // still the state of the feed by A
}

TEST_F(PollCycleTest, UserControlRunsItsStepsOnConsecutivePolls) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "[X]\r");
  const int selfTest = AddCommand(COMMAND_TYPE_CONTROL, "W", "OK\r\n");
  (void)selfTest;
  AddCommand(COMMAND_TYPE_CONTROL, "X", "[X]\r\n");
  AddVariable("Test Result", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_CONTROL, "X");
  DriverTables.ControlCommands[1].EventList = "0";
  const int user = AddUserControl("Self Test", {{COMMAND_TYPE_CONTROL, "W"},
                                                {COMMAND_TYPE_CONTROL, "X"}});
  RequestUserControl(user);

  line.answers = {"OK\r\n", "OK\r\n", "1\r"};
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(DriverTables.UserControls[0].Step, 1);
  EXPECT_EQ(Poll(), 0);  // the result feeds its variable and event through the control command
  EXPECT_EQ(DriverTables.Variables[0].Value, "OK");
  const std::vector<RecordingEventFeed::Evaluation> fed = {{"", 0, COMMAND_TYPE_CONTROL},
                                                          {"OK", 1, COMMAND_TYPE_CONTROL}};
  EXPECT_EQ(events.evaluations, fed);
  EXPECT_EQ(DriverTables.UserControls[0].Requested, 0);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(Poll(), 0);
  const std::vector<std::string> expected = {"W", "X", "Q1\r"};
  EXPECT_EQ(line.written, expected);
}

// A control step goes out once, whatever comes back: no answer lets the control go on; an answer
// that does not fit is a refusal, which is logged and ends the control before its later steps
// (a refused self-test never reads a result). Only a failed device sends it again.
TEST_F(PollCycleTest, ControlStepIsSentOnceAndARefusalIsLogged) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r");
  AddCommand(COMMAND_TYPE_CONTROL, "W", "OK\r\n");
  AddCommand(COMMAND_TYPE_CONTROL, "X", "[X]\r\n");
  AddVariable("Test Result", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_CONTROL, "X");
  const int user = AddUserControl("Self Test", {{COMMAND_TYPE_CONTROL, "W"}, {COMMAND_TYPE_CONTROL, "X"}});
  DriverTables.Variables[0].Value = "None";

  struct Case {
    const char* name;
    std::vector<std::string> answers;
    std::vector<std::string> written;
    std::string logged;  // "" for no line
    const char* result;
  };
  const Case cases[] = {
      {"acknowledged", {"OK\r\n", "OK\r\n", "(1\r"}, {"W", "X", "Q1\r"}, "", "OK"},
      // The result request went unanswered: no result, and no stale one either.
      {"no answer to either", {"", "", "(1\r"}, {"W", "X", "Q1\r"}, "", "NA"},
      {"refused", {"NA\r\n", "(1\r", "(1\r"}, {"W", "Q1\r", "Q1\r"}, "Self Test refused by the UPS: NA", "None"},
      {"refused with noise", {std::string("\x01(N,A|K\r", 8), "(1\r"}, {"W", "Q1\r"},
       "Self Test refused by the UPS: (NAK", "None"},
      {"result refused", {"OK\r\n", "OK\r\n\r\n", "(1\r"}, {"W", "X", "Q1\r"},
       "Self Test refused by the UPS: OK", "NA"},
      {"device error", {ScriptedLine::kReadError, "OK\r\n", "OK\r\n"}, {"W", "W", "X"}, "", "OK"},
  };
  constexpr std::uint64_t kAsker = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.written.clear();
    eventLog.lines.clear();
    notices.toAskers.clear();
    DriverTables.Variables[0].Value = "None";
    ASSERT_EQ(RequestUserControl(user, kAsker), 1);
    line.answers.assign(c.answers.begin(), c.answers.end());
    PollTimes(static_cast<int>(c.written.size()));
    EXPECT_EQ(line.written, c.written);
    EXPECT_EQ(DriverTables.WaitingUserControls, 0);
    EXPECT_TRUE(DriverTables.UserControlAskers[static_cast<std::size_t>(user)].empty()) << "a control that ends forgets who asked";
    EXPECT_EQ(DriverTables.Variables[0].Value, c.result);
    if (c.logged.empty()) {
      EXPECT_TRUE(eventLog.lines.empty());
      EXPECT_TRUE(notices.toAskers.empty());
    } else {
      ASSERT_EQ(eventLog.lines.size(), 1u);
      EXPECT_EQ(eventLog.lines[0].text, c.logged);
      EXPECT_EQ(eventLog.lines[0].colour, 1);
      // The client that asked hears the same, as the error reply of its request.
      const std::vector<AskerNotice> told = {{kAsker, 902, c.logged}};
      EXPECT_EQ(notices.toAskers, told);
    }
  }
}

// A self-test result request answered in the expected form but with no result the driver knows
// ("NA" from a model without it): the result shows "NA", no event reads it (so no "passed"),
// and it is a refusal, told to every client that asked for the control and to nobody else.
TEST_F(PollCycleTest, ResultStepGivingNoReadingIsARefusalTellingEachAsker) {
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]\r\n");
  AddCommand(COMMAND_TYPE_CONTROL, "W", "OK\r\n");
  const int x = AddCommand(COMMAND_TYPE_CONTROL, "X", "[X]\r\n", 2, "AA");
  const int result = AddVariable("Self-Test Result", VALUE_TYPE_ENUM, "Table3([X],4,OK,BT,NG,NO,0,1,2,3,-1)",
                                 COMMAND_TYPE_CONTROL, "X");
  DriverTables.Variables[static_cast<std::size_t>(result)].Units = "Passed,Battery Bad,Not Completed,None";
  DriverTables.ControlCommands[static_cast<std::size_t>(x)].EventList = "0";
  const int user = AddUserControl("Self Test", {{COMMAND_TYPE_CONTROL, "W"}, {COMMAND_TYPE_CONTROL, "X"}});
  const int other = AddUserControl("Other", {{COMMAND_TYPE_CONTROL, "W"}});

  // Two clients ask (one twice); a third asks for another control.
  ASSERT_EQ(RequestUserControl(user, 5), 1);
  ASSERT_EQ(RequestUserControl(user, 6), 0);
  ASSERT_EQ(RequestUserControl(user, 5), 0);
  ASSERT_EQ(RequestUserControl(other, 9), 1);
  line.answers = {"OK\r\n", "NA\r\n", "OK\r\n"};
  PollTimes(3);
  const std::vector<std::string> written = {"W", "X", "W"};
  EXPECT_EQ(line.written, written);
  EXPECT_EQ(DriverTables.Variables[static_cast<std::size_t>(result)].Value, "NA");
  EXPECT_TRUE(std::none_of(events.evaluations.begin(), events.evaluations.end(),
                           [&](const RecordingEventFeed::Evaluation& e) { return e.recordIndex == x; }))
      << "no event reads a result that did not come";
  ASSERT_EQ(eventLog.lines.size(), 1u);
  EXPECT_EQ(eventLog.lines[0].text, "Self Test refused by the UPS: NA");
  const std::vector<AskerNotice> told = {{5, 902, "Self Test refused by the UPS: NA"},
                                         {6, 902, "Self Test refused by the UPS: NA"}};
  EXPECT_EQ(notices.toAskers, told);
  const auto changed = notices.OfCode(201);
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().text, std::to_string(result) + ",NA,0");
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);

  // The next run answers with a result: it is fed to its event, and nobody is told anything.
  notices.toAskers.clear();
  events.evaluations.clear();
  ASSERT_EQ(RequestUserControl(user), 1);  // the schedule's run: no asker
  line.answers = {"OK\r\n", "BT\r\n"};
  PollTimes(2);
  EXPECT_EQ(DriverTables.Variables[static_cast<std::size_t>(result)].Value, "1");
  const std::vector<RecordingEventFeed::Evaluation> fed = {{"", 0, COMMAND_TYPE_CONTROL},
                                                          {"BT", x, COMMAND_TYPE_CONTROL}};
  EXPECT_EQ(events.evaluations, fed);
  EXPECT_TRUE(notices.toAskers.empty());
  EXPECT_EQ(eventLog.lines.size(), 1u);
}

TEST_F(PollCycleTest, StepWithoutItsCommandRecordFeedsNothing) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "[X]\r");
  AddVariable("V", VALUE_TYPE_TEXT, "[X]", COMMAND_TYPE_DATA, "Q1\r");
  const int user = AddUserControl("Odd", {{COMMAND_TYPE_DATA, "unknown"}, {0, "untyped"}});
  RequestUserControl(user);
  EXPECT_EQ(Poll(), 0);  // empty pattern, silent line: fits
  EXPECT_EQ(Poll(), 0);  // a step without a command type is booked too
  EXPECT_TRUE(events.evaluations.empty());
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(DriverTables.Variables[0].Value, "");
}

TEST_F(PollCycleTest, ContactTypeStepFeedsTheContactVariables) {
  AddVariable("On Battery", VALUE_TYPE_INTEGER);
  AddVariable("Battery Low", VALUE_TYPE_INTEGER);
  const int user = AddUserControl("Probe", {{6, "probe"}});
  RequestUserControl(user);
  line.answers.push_back("");
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(DriverTables.Variables[0].Value, "0");  // the empty answer gives 0
  ASSERT_EQ(events.evaluations.size(), 1u);
  EXPECT_EQ(events.evaluations[0].commandType, 6);
}

// A self-test's wait for its result holds only the self-test: the status is read at the poll
// interval meanwhile, and the result is asked for once the pause has passed.
TEST_F(PollCycleTest, PauseHoldsOnlyItsControlWhileTheStatusIsPolled) {
  auto clock = std::make_shared<CManualClock>();
  poll.SetClock(clock);
  AddCommand(COMMAND_TYPE_DATA, "Q", "[X]\r\n");
  AddCommand(COMMAND_TYPE_CONTROL, "W", "OK\r\n");
  AddCommand(COMMAND_TYPE_CONTROL, "X", "[X]\r\n");
  poll.SetPollInterval(500);
  const int test = AddUserControl("Self Test", {{COMMAND_TYPE_CONTROL, "W"},
                                                {COMMAND_TYPE_PAUSE, "PAUSE", "15"},
                                                {COMMAND_TYPE_CONTROL, "X"}});
  RequestUserControl(test);
  line.answers = {"OK\r\n", "08\r\n", "10\r\n", "10\r\n", "08\r\n", "OK\r\n"};
  EXPECT_EQ(poll.PollStep(), 500);  // W
  EXPECT_EQ(poll.PollStep(), 500);  // the pause: nothing sent, and the poll goes on
  EXPECT_TRUE(poll.ControlHeld(test));
  clock->Advance(500ms);
  EXPECT_EQ(poll.PollStep(), 500);
  clock->Advance(500ms);
  EXPECT_EQ(poll.PollStep(), 500);
  clock->Advance(13999ms);
  EXPECT_EQ(poll.PollStep(), 500);
  const std::vector<std::string> during = {"W", "Q", "Q", "Q"};
  EXPECT_EQ(line.written, during);
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);

  clock->Advance(1ms);  // 15 seconds after the pause began
  EXPECT_FALSE(poll.ControlHeld(test));
  EXPECT_EQ(poll.PollStep(), 500);
  EXPECT_EQ(line.written.back(), "X");
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(poll.FailureCount(), 0);
}

// While one control waits in its pause, another control's steps go out.
TEST_F(PollCycleTest, OtherControlsRunDuringAPause) {
  auto clock = std::make_shared<CManualClock>();
  poll.SetClock(clock);
  AddCommand(COMMAND_TYPE_DATA, "Q", "");
  AddCommand(COMMAND_TYPE_CONTROL, "W", "");
  AddCommand(COMMAND_TYPE_CONTROL, "S", "");
  const int test = AddUserControl("Self Test", {{COMMAND_TYPE_CONTROL, "W"},
                                                {COMMAND_TYPE_PAUSE, "PAUSE", "60"},
                                                {COMMAND_TYPE_CONTROL, "W"}});
  const int shutdown = AddUserControl("Soft Shutdown", {{COMMAND_TYPE_CONTROL, "S"}});
  RequestUserControl(test);
  poll.PollStep();
  poll.PollStep();
  RequestUserControl(shutdown);
  poll.PollStep();
  const std::vector<std::string> sent = {"W", "S"};
  EXPECT_EQ(line.written, sent);
  EXPECT_TRUE(poll.ControlHeld(test));
  EXPECT_EQ(DriverTables.WaitingUserControls, 1);
}

TEST_F(PollCycleTest, PauseLengthsStayWithinTheTimerRange) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"2", 2000}, {"0", 0}, {"-5", 0}, {"2147483", 2147483000},
      {"2147484", std::numeric_limits<std::int32_t>::max()},
      {"99999999999", std::numeric_limits<std::int32_t>::max()}, {"ten", 0}};
  for (const auto& [data, interval] : cases) {
    ResetDriverTables();
    auto clock = std::make_shared<CManualClock>();
    poll.SetClock(clock);
    const int hold = AddUserControl("Hold", {{COMMAND_TYPE_PAUSE, "PAUSE", data}, {COMMAND_TYPE_CONTROL, "C"}});
    RequestUserControl(hold);
    EXPECT_EQ(poll.PollStep(), 1000) << data;  // the poll interval, whatever the pause
    if (interval > 0) {
      clock->Advance(std::chrono::milliseconds(interval - 1));
      EXPECT_TRUE(poll.ControlHeld(hold)) << data;
      clock->Advance(1ms);
    }
    EXPECT_FALSE(poll.ControlHeld(hold)) << data;
  }
}

TEST_F(PollCycleTest, LocalRequestsAreServedOnlyWithoutTcp) {
  host.lock = &serverLock;
  poll.PollStep();
  EXPECT_EQ(host.localServings, 0);
  host.tcpMode = false;
  poll.PollStep();
  poll.PollStep();
  EXPECT_EQ(host.localServings, 2);
  // Waiting for the local client's block must not hold up everyone else.
  EXPECT_EQ(host.servedUnderLock, 0);
}

TEST_F(PollCycleTest, PollTimerKeepsThePollIntervalThroughAPause) {
  auto clock = std::make_shared<CManualClock>();
  auto lock = std::make_shared<CRecursiveLock>();
  CPollCycle timed{{*lock, &line, variables, events, notices, host, status}};
  timed.SetClock(clock);
  timed.SetPollInterval(1000);
  RequestUserControl(AddUserControl("Hold", {{COMMAND_TYPE_PAUSE, "PAUSE", "30"}}));

  CThreadTimer timer(1000, [&](CThreadTimer& t) { return timed.OnPollTimer(t); },
                     CTimerContext{lock, clock});
  ASSERT_TRUE(clock->WaitForSleepers(1));
  clock->Advance(1000ms);
  ASSERT_TRUE(clock->WaitForSleepers(1));
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);  // the pause step was taken
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_TRUE(timer.IsEnabled());
}

struct ContactCase {
  int mode;
  bool cts;
  bool dcd;
  const char* onBattery;
  const char* batteryLow;
};

class ContactClosure : public PollCycleTest, public testing::WithParamInterface<ContactCase> {};

TEST_P(ContactClosure, InputsFeedTheFirstVariablesAndEvents) {
  const ContactCase& c = GetParam();
  AddVariable("On Battery", VALUE_TYPE_INTEGER);
  AddVariable("Battery Low", VALUE_TYPE_INTEGER);
  poll.SetMode(c.mode);
  line.cts = c.cts;
  line.dcd = c.dcd;

  CCommandSelection sent;
  EXPECT_EQ(Poll(&sent), 0);
  EXPECT_EQ(sent.command, "");
  EXPECT_TRUE(line.written.empty());
  EXPECT_EQ(DriverTables.Variables[0].Value, c.onBattery);
  EXPECT_EQ(DriverTables.Variables[1].Value, c.batteryLow);
  const std::vector<RecordingEventFeed::Evaluation> expected = {{c.onBattery, 0, 6},
                                                                {c.batteryLow, 0, 7}};
  EXPECT_EQ(events.evaluations, expected);
  EXPECT_EQ(status.Battery, c.batteryLow);
}

// CTS is the on-battery contact, DCD the battery-low one; NO: active while the contact is
// open, i.e. the line is off; NC: while the line is on.
INSTANTIATE_TEST_SUITE_P(
    Modes, ContactClosure,
    testing::Values(ContactCase{UPS_MODE_NCNO, true, true, "1", "0"},
                    ContactCase{UPS_MODE_NCNO, false, false, "0", "1"},
                    ContactCase{UPS_MODE_NCNO, true, false, "1", "1"},
                    ContactCase{UPS_MODE_NCNO, false, true, "0", "0"},
                    ContactCase{UPS_MODE_NONO, false, false, "1", "1"},
                    ContactCase{UPS_MODE_NONO, true, true, "0", "0"},
                    ContactCase{UPS_MODE_NONC, false, true, "1", "1"},
                    ContactCase{UPS_MODE_NONC, true, false, "0", "0"},
                    ContactCase{UPS_MODE_NCNC, true, true, "1", "1"},
                    ContactCase{UPS_MODE_NCNC, false, false, "0", "0"}));

TEST_F(PollCycleTest, ContactChangesReportTogether) {
  AddVariable("On Battery", VALUE_TYPE_INTEGER);
  AddVariable("Battery Low", VALUE_TYPE_INTEGER);
  poll.SetMode(UPS_MODE_NCNO);
  line.cts = false;
  line.dcd = true;  // on line, battery fine
  Poll();
  EXPECT_EQ(notices.OfCode(201).size(), 2u);  // both variables got their first value
  EXPECT_EQ(notices.OfCode(301).size(), 2u);
  EXPECT_EQ(host.dataRecords, 2);

  Poll();  // no change: no report
  EXPECT_EQ(notices.OfCode(201).size(), 2u);
  EXPECT_EQ(host.dataRecords, 2);

  line.cts = true;  // on battery
  Poll();
  ASSERT_EQ(notices.OfCode(201).size(), 3u);
  EXPECT_EQ(notices.OfCode(201)[2].text, "0,1,0");
  EXPECT_EQ(notices.OfCode(301).size(), 3u);
  EXPECT_EQ(host.dataRecords, 3);
}

TEST_F(PollCycleTest, ContactModeFeedsInitCommandZeroOnceWithoutWritingIt) {
  AddCommand(COMMAND_TYPE_INIT, "INIT", "");
  AddVariable("On Battery", VALUE_TYPE_INTEGER, "[X]", COMMAND_TYPE_INIT, "INIT");
  DriverTables.InitCommands[0].EventList = "0";
  poll.SetMode(UPS_MODE_NONO);
  line.cts = true;
  line.dcd = true;
  Poll();
  Poll();
  EXPECT_TRUE(line.written.empty());
  EXPECT_EQ(DriverTables.InitPendingCount, 0);
  const RecordingEventFeed::Evaluation initFeed{"0", 0, COMMAND_TYPE_INIT};
  EXPECT_EQ(std::count(events.evaluations.begin(), events.evaluations.end(), initFeed), 1);
  EXPECT_EQ(events.evaluations.front(), initFeed);
}

// Contacts that cannot be read change nothing they stand for (idle lines would read as both
// conditions active); they are a failed answer, as a smart unit's silence is: the eleventh in a
// row loses the communications (notice, event, the line told), and the next reading restores them.
TEST_F(PollCycleTest, UnreadableContactsChangeNothingAndCountAsFailedAnswers) {
  AddVariable("On Battery", VALUE_TYPE_INTEGER);
  AddVariable("Battery Low", VALUE_TYPE_INTEGER);
  AddEvent("On Battery");
  AddEvent("Battery Low");
  const int comm = AddEvent("Communications Lost");
  DriverTables.UpsCommEvent = comm;
  poll.SetMode(UPS_MODE_NONO);  // both conditions would read as active from idle lines
  line.linesReadable = false;
  EXPECT_EQ(Poll(), 1);
  EXPECT_TRUE(events.evaluations.empty());
  EXPECT_EQ(DriverTables.Variables[0].Value, "");
  EXPECT_TRUE(notices.sent.empty());
  PollTimes(CPollCycle::kFailuresTolerated - 1);
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_EQ(line.lostNotices, 0);
  Poll();
  EXPECT_EQ(status.CommunicationsLost, 1);
  EXPECT_EQ(line.lostNotices, 1);
  EXPECT_EQ(notices.OfCode(301).size(), 1u);
  const std::vector<RecordingEventFeed::StateChange> lost = {{comm, 0, 1}};
  EXPECT_EQ(events.changes, lost);
  EXPECT_TRUE(events.evaluations.empty());
  EXPECT_EQ(DriverTables.Variables[0].Value, "");

  line.linesReadable = true;
  line.cts = true;
  line.dcd = true;  // on utility, battery fine
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(status.CommunicationsLost, 0);
  const std::vector<RecordingEventFeed::StateChange> restored = {{comm, 0, 1}, {comm, 1, 0}};
  EXPECT_EQ(events.changes, restored);
  EXPECT_EQ(DriverTables.Variables[0].Value, "0");
  EXPECT_EQ(DriverTables.Variables[1].Value, "0");
}

}  // namespace
