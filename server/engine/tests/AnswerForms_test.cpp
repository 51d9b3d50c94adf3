// The forms real units give their answers in, read by the poll cycle: CR LF endings (in one read,
// or a stray LF before the next answer), a Q1 status answer padded with blanks, numbers with
// more decimals and fewer leading zeros than a mask shows, a Q1 unit without an F answer; and
// the readings before the UPS has answered at all. The shipped drivers run against the
// simulated UPS's protocol engine answering in each form.
#include "PollFakes.h"
#include "ShippedDriverSupport.h"
#include "UpsSimulator.h"
#include "server/engine/CommandSelection.h"
#include "server/engine/PollCycle.h"
#include "server/engine/VariableUpdate.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "common/TranslateText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

using namespace drivertest;
using namespace polltest;

namespace {

// The parts of the poll cycle, recorded; a line that answers from a script, or from a simulated
// UPS once Start has run.
class AnswerForms : public testing::Test, protected DriverRunState {
 protected:
  void SetUp() override {
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }
  void TearDown() override { ResetDriverTables(); }

  // The shipped driver `stem` against a simulated UPS answering as `variant` says.
  void Start(const std::string& stem, UpsProtocol protocol, const UpsVariant& variant) {
    simulator = std::make_unique<UpsSimulator>(protocol, 7, variant);
    simulated = std::make_unique<SimulatorLine>(*simulator);
    poll = std::make_unique<CPollCycle>(CPollParts{lock, simulated.get(), variables, events, notices, host, status});
    std::lock_guard<CRecursiveLock> guard(lock);
    ASSERT_EQ(LoadShippedDriver(stem, variables), UPS_MODE_SMART);
    variables.MarkUpsReadingsUnread(false);
  }
  void Step(double seconds = 1.0) {
    std::lock_guard<CRecursiveLock> guard(lock);
    CCommandSelection selection;
    poll->PollUps(selection);
    if (simulator) simulator->Advance(seconds);
  }
  void Steps(int count, double seconds = 1.0) {
    for (int i = 0; i < count; ++i) Step(seconds);
  }
  double Number(const std::string& name) { return LenientDouble(Variable(name).NewValue); }
  bool Refused() const {
    return std::any_of(eventLog.lines.begin(), eventLog.lines.end(), [](const EventLine& line) {
      return line.text.find("refused by the UPS") != std::string::npos;
    });
  }

  ScriptedLine scripted;
  std::unique_ptr<UpsSimulator> simulator;
  std::unique_ptr<SimulatorLine> simulated;
  std::unique_ptr<CPollCycle> poll = std::make_unique<CPollCycle>(
      CPollParts{lock, &scripted, variables, events, notices, host, status});
};

// ---------------------------------------------------------------------------------------------
// CR LF where the expected answer ends in CR.

TEST_F(AnswerForms, LineFeedsAroundAnAnswerEndingInCarriageReturnAreDropped) {
  AddCommand(COMMAND_TYPE_DATA, "Q1\r", "([X]\r", 3, "999");
  const int value = AddVariable("Value", VALUE_TYPE_INTEGER, "[X]", COMMAND_TYPE_DATA, "Q1\r");
  struct Case {
    const char* answer;
    bool fits;
    const char* value;
  };
  const Case cases[] = {
      {"(123\r\n", true, "123"},     // CR LF in one read
      {"\n(124\r", true, "124"},     // the LF of the answer before came late
      {"\n(125\r\n", true, "125"},   // both
      {"(126\r", true, "126"},       // CR alone, as before
      {"(127\n\r", false, ""},       // a line feed inside the answer is not an ending
      {"(128\r\n\n", false, ""},     // one LF after the CR, no more
      {"(129\r\r\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    scripted.answers.push_back(c.answer);
    Step();
    EXPECT_EQ(poll->FailureCount(), c.fits ? 0 : 1);
    if (c.fits) {
      EXPECT_EQ(DriverTables.Variables[static_cast<std::size_t>(value)].Value, c.value);
    }
    scripted.answers.push_back("(100\r");  // a fitting answer between the cases
    Step();
  }
}

TEST_F(AnswerForms, AnswersEndingInLineFeedAreTakenAsTheyCome) {
  AddCommand(COMMAND_TYPE_DATA, "B", "[X]\r\n", -1, "99.99");
  scripted.answers = {"27.10\r\n", "\n27.10\r\n", "27.10\r\n\n"};
  Steps(3);
  EXPECT_EQ(poll->FailureCount(), 2) << "only an answer ending in CR gets its line feeds dropped";
}

TEST_F(AnswerForms, Q1UnitEndingItsAnswersInCrLfIsReadAndItsControlsAccepted) {
  UpsVariant variant;
  variant.crlf = true;
  variant.controls = ControlAnswer::Ack;
  Start("q1line", UpsProtocol::Q1, variant);
  Steps(3);
  const UpsReadings r = simulator->Readings();
  Step();
  EXPECT_EQ(poll->FailureCount(), 0);
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_NEAR(Number("Input Voltage"), r.inputVoltage, 0.051);
  EXPECT_EQ(Variable("Rated Voltage").NewValue, "230.0");
  EXPECT_EQ(Variable("UPS Identity").Value.rfind("UPSSIM ", 0), 0u);
  simulator->FailUtility();
  Step();
  EXPECT_TRUE(events.Saw("On Battery", 1));

  const int beeper = ControlNamed("Toggle Beeper");
  ASSERT_GE(beeper, 0);
  ASSERT_EQ(RequestUserControl(beeper), 1);
  Steps(2);
  EXPECT_FALSE(simulator->Readings().beeperOn);
  EXPECT_FALSE(Refused()) << "\"(ACK\" CR LF accepts";
  EXPECT_EQ(Variable("Beeper").NewValue, "Off");
}

// ---------------------------------------------------------------------------------------------
// A padded Q1 status answer.

TEST_F(AnswerForms, Q1StatusAnswerPaddedWithABlankIsRead) {
  UpsVariant variant;
  variant.paddedStatus = true;
  Start("q1line", UpsProtocol::Q1, variant);
  Steps(3);
  const UpsReadings r = simulator->Readings();
  Step();
  EXPECT_EQ(poll->FailureCount(), 0);
  EXPECT_NEAR(Number("Input Voltage"), r.inputVoltage, 0.051);
  EXPECT_EQ(Variable("Beeper").NewValue, "On");
  EXPECT_EQ(Variable("UPS Type").NewValue, "Standby");
  simulator->FailUtility();
  Step();
  EXPECT_TRUE(events.Saw("On Battery", 1));
  EXPECT_EQ(status.PowerSource, "1");
}

// What still fails: the fields must read where the driver cuts them.
TEST_F(AnswerForms, Q1StatusAnswerWhoseFieldsDoNotReadIsRefused) {
  ASSERT_EQ(LoadShippedDriver("q1line", variables), UPS_MODE_SMART);
  DriverTables.InitPendingCount = 0;
  for (int i = 0; i < DriverTables.InitCommandCount; ++i) DriverTables.InitCommands[static_cast<std::size_t>(i)].Pending = 0;
  const std::string good = "(230.0 230.0 230.0 030 50.0 27.3 30.4 00001001";
  struct Case {
    std::string answer;
    bool fits;
  };
  const Case cases[] = {
      {good + "\r", true},
      {good + " \r", true},
      {good + "   \r", true},
      {good + " \r\n", true},
      {good.substr(0, good.size() - 1) + "\r", false},                  // a status bit short
      {"(230.0 230.0 230.0 30 50.0 27.3 30.4 00001001 \r", false},      // a field too narrow
      {"(2300.0 230.0 230.0 030 50.0 27.3 30.4 00001001\r", false},     // a field too wide
      {"(230.0 230.0 230.0 030 50.0 27.3 30.4 00002001\r", false},      // a status bit not 0 or 1
      {"(230.4,229.8,229.9,014,50.1,27.2,30.5,11111111\r", false},      // commas where blanks belong
      {"(230.0 230.0 230.0 030 50.0 27.3 30.4 00001001 ,\r", false},   // a comma after the fields
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    scripted.answers.push_back(c.answer);
    const std::int32_t before = poll->FailureCount();
    Step();
    EXPECT_EQ(poll->FailureCount(), c.fits ? 0 : before + 1);
  }
}

// A unit whose status line has commas where its blanks belong: the line passes the mask, but
// its fields do not read as numbers. It is an unreadable answer like any other: no reading of 0,
// no event set from it, no data-log record, and the UPS is lost when nothing else comes.
TEST_F(AnswerForms, Q1StatusLineWithCommasIsAnUnreadableAnswer) {
  UpsVariant variant;
  variant.statusCommas = true;
  Start("q1line", UpsProtocol::Q1, variant);
  Steps(2);  // the identity and the ratings, as ever
  EXPECT_NE(Variable("Rated Voltage").NewValue, kUnavailableText);
  notices.sent.clear();
  Step();
  EXPECT_EQ(poll->FailureCount(), 1);
  for (const char* reading : {"Input Voltage", "Battery Voltage", "Output Load", "Power Source", "Battery Capacity"}) {
    EXPECT_EQ(Variable(reading).NewValue, kUnavailableText) << reading;
  }
  EXPECT_EQ(status.PowerSource, kUnavailableText);
  EXPECT_TRUE(events.changes.empty()) << "no event reads the line";
  EXPECT_EQ(host.dataRecords, 0);
  for (const Notice& notice : notices.OfCode(201)) {
    EXPECT_EQ(notice.text.find(",0.0,"), std::string::npos) << notice.text;
  }
  Steps(CPollCycle::kFailuresTolerated);
  EXPECT_EQ(status.CommunicationsLost, 1);
}

// ---------------------------------------------------------------------------------------------
// Numbers with more decimals than the mask shows, without leading zeros.

TEST_F(AnswerForms, SmartNumbersWithThreeDecimalsAndNoLeadingZerosAreRead) {
  UpsVariant variant;
  variant.threeDecimals = true;
  variant.unpaddedNumbers = true;
  Start("smartsig", UpsProtocol::Smart, variant);
  Steps(2);
  for (int circle = 0; circle < 2; ++circle) {
    const UpsReadings r = simulator->Readings();
    Steps(16, 0.01);
    SCOPED_TRACE(circle);
    EXPECT_NEAR(Number("Input Voltage"), r.inputVoltage, 0.2);
    EXPECT_NEAR(Number("Output Load"), r.loadPercent, 0.2);
    EXPECT_NEAR(Number("Battery Capacity"), r.batteryCapacity, 1.0);
    EXPECT_NEAR(Number("Battery Voltage"), r.batteryVoltage, 0.02);
    EXPECT_NEAR(Number("Temperature"), r.temperature, 0.2);
    EXPECT_NEAR(Number("Input Frequency"), r.frequency, 0.1);
  }
  EXPECT_NE(Variable("Output Load").NewValue, kUnavailableText);
  EXPECT_EQ(poll->FailureCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// A Q1 unit without an F answer.

TEST_F(AnswerForms, Q1UnitWithoutRatingsGivesFUpAndShowsWhatItCannotKnowAsNA) {
  struct Case {
    const char* name;
    RatingsAnswer ratings;
    int batteryVolts;  // 0: per cell
  };
  const Case cases[] = {
      {"echoed, 24 V", RatingsAnswer::Echo, 24},
      {"silent, 48 V", RatingsAnswer::Silent, 48},
      {"echoed, per cell", RatingsAnswer::Echo, 0},
      {"silent, per cell", RatingsAnswer::Silent, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDriverTables();
    UpsVariant variant;
    variant.ratings = c.ratings;
    variant.batteryVolts = c.batteryVolts;
    Start("q1line", UpsProtocol::Q1, variant);
    Steps(12);
    const auto& written = simulated->written;
    // Silence costs the read time-out at each try: one is enough.
    EXPECT_EQ(std::count(written.begin(), written.end(), "F\r"),
              c.ratings == RatingsAnswer::Silent ? 1 : CPollCycle::kInitAttempts);
    EXPECT_TRUE(std::all_of(written.end() - 5, written.end(), [](const std::string& w) { return w == "Q1\r"; }))
        << "Q1 at every step once F is given up";
    EXPECT_EQ(Variable("Rated Battery Voltage").NewValue, kUnavailableText);
    EXPECT_EQ(Variable("Rated Voltage").NewValue, kUnavailableText);
    EXPECT_EQ(Variable("Rated Frequency").NewValue, kUnavailableText);
    if (c.batteryVolts == 0) {
      // A per-cell voltage tells the battery's state by itself.
      EXPECT_NEAR(Number("Battery Capacity"), simulator->Readings().batteryCapacity, 5.0);
      EXPECT_EQ(status.Battery, Variable("Battery Capacity").NewValue);
    } else {
      EXPECT_EQ(Variable("Battery Capacity").NewValue, kUnavailableText);
      EXPECT_EQ(status.Battery, kUnavailableText);
    }
    EXPECT_NE(Variable("Input Voltage").NewValue, kUnavailableText);
    EXPECT_EQ(Variable("Power Source").NewValue, "Utility");
    EXPECT_EQ(status.CommunicationsLost, 0);
    // The whole battery's voltage itself is still read.
    EXPECT_NE(Variable("Battery Voltage").NewValue, kUnavailableText);
  }
}

// A request the unit leaves unanswered takes the read time-out: the status reading comes right
// after it, not a poll interval later, at the start and after the communications come back.
TEST_F(AnswerForms, Q1StatusFollowsAtOnceAfterTheUnansweredRatingsRequest) {
  UpsVariant variant;
  variant.ratings = RatingsAnswer::Silent;
  Start("q1line", UpsProtocol::Q1, variant);
  poll->SetPollInterval(1000);
  const auto& written = simulated->written;
  // The step, what it sent, and the milliseconds to the next one.
  const auto pollStep = [&]() {
    const std::int32_t next = poll->PollStep();
    simulator->Advance(1);
    return std::pair{written.back(), next};
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "at the start" : "after the communications came back");
    EXPECT_EQ(pollStep(), (std::pair<std::string, std::int32_t>{"I\r", 1000}));
    EXPECT_EQ(pollStep(), (std::pair<std::string, std::int32_t>{"F\r", 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pollStep(), (std::pair<std::string, std::int32_t>{"Q1\r", 1000}));
    simulator->SetAnswerMode(AnswerMode::Silent);
    while (status.CommunicationsLost == 0 && written.size() < 100) pollStep();
    ASSERT_EQ(status.CommunicationsLost, 1);
    simulator->SetAnswerMode(AnswerMode::Normal);
  }
}

// A UPS that is silent at start (switched off, cable not yet in) gives no init command up: only
// silence while the UPS answers other requests counts.
TEST_F(AnswerForms, SilenceOfAUpsThatAnswersNothingGivesNoInitCommandUp) {
  UpsVariant variant;
  Start("q1line", UpsProtocol::Q1, variant);
  simulator->SetAnswerMode(AnswerMode::Silent);
  Steps(30);
  simulator->SetAnswerMode(AnswerMode::Normal);
  Steps(4);
  const auto& written = simulated->written;
  EXPECT_GT(std::count(written.begin(), written.end(), "F\r"), CPollCycle::kInitAttempts);
  EXPECT_EQ(DriverTables.InitPendingCount, 0);
  EXPECT_EQ(Variable("Rated Battery Voltage").NewValue, "24.0");
  EXPECT_EQ(Variable("UPS Identity").Value.rfind("UPSSIM ", 0), 0u);
  EXPECT_NEAR(Number("Battery Capacity"), simulator->Readings().batteryCapacity, 5.0);
}

// ---------------------------------------------------------------------------------------------
// Before the first answer.

TEST_F(AnswerForms, ReadingsShowNAUntilTheUpsHasGivenThem) {
  for (const auto& [stem, protocol] : {std::pair{"q1line", UpsProtocol::Q1}, std::pair{"smartsig", UpsProtocol::Smart}}) {
    SCOPED_TRACE(stem);
    ResetDriverTables();
    Start(stem, protocol, UpsVariant{});
    for (int i = 0; i < DriverTables.VariableCount; ++i) {
      const CUpsVariable& v = DriverTables.Variables[static_cast<std::size_t>(i)];
      SCOPED_TRACE(v.Name);
      if (v.Command.empty()) {
        EXPECT_NE(v.NewValue, kUnavailableText) << "set in the setup program, never read from the UPS";
      } else {
        EXPECT_EQ(v.Value, kUnavailableText);
        EXPECT_EQ(v.NewValue, kUnavailableText);
        EXPECT_EQ(v.Band, -1);
      }
    }
    EXPECT_EQ(status.PowerSource, kUnavailableText);
    EXPECT_EQ(status.Battery, kUnavailableText);
    EXPECT_EQ(Variable("Date UPS Installed").Value, "None");
  }
  // Each first answer brings its readings, without a threshold crossing from a default: Y, V,
  // the status, the input voltage.
  Steps(4);
  EXPECT_NEAR(Number("Input Voltage"), simulator->Readings().inputVoltage, 0.2);
  EXPECT_EQ(Variable("Power Source").NewValue, "Utility");
  EXPECT_EQ(status.PowerSource, "0");
  EXPECT_TRUE(notices.OfCode(403).empty());
  EXPECT_TRUE(eventLog.lines.empty());
  EXPECT_EQ(Variable("Temperature").NewValue, kUnavailableText) << "not asked yet";
}

TEST_F(AnswerForms, ContactInputsShowNAUntilTheirFirstPoll) {
  for (const char* stem : {"ccnono", "ccncnc"}) {
    SCOPED_TRACE(stem);
    ResetDriverTables();
    std::lock_guard<CRecursiveLock> guard(lock);
    ASSERT_GE(LoadShippedDriver(stem, variables), UPS_MODE_NONO);
    variables.MarkUpsReadingsUnread(true);
    EXPECT_EQ(Variable("Power Source").NewValue, kUnavailableText);
    EXPECT_EQ(Variable("Battery Condition").NewValue, kUnavailableText);
    EXPECT_EQ(Variable("Date UPS Installed").NewValue, "None");
    EXPECT_EQ(status.PowerSource, kUnavailableText);
    EXPECT_EQ(status.Battery, kUnavailableText);
  }
}

}  // namespace
