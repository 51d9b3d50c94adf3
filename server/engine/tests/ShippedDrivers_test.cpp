// The shipped driver files, read by the driver-configuration readers and run through the poll
// cycle against the simulated UPS: its protocol engine in process, and the real upssim program
// on its pseudo-terminal.
#include "PollFakes.h"
#include "SerialTestSupport.h"
#include "ShippedDriverSupport.h"
#include "Q1Protocol.h"
#include "TestSupport.h"
#include "UpsSimulator.h"
#include "platform/Process.h"
#include "server/engine/CommandSelection.h"
#include "server/engine/ManualClock.h"
#include "server/engine/PollCycle.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/SerialPort.h"
#include "server/engine/UpsLine.h"
#include "server/engine/VariableUpdate.h"
#include "server/model/ServerRecords.h"
#include "server/model/ServerSettings.h"
#include "common/TranslateText.h"

#include <mutex>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace drivertest;
using namespace polltest;

namespace {

const std::vector<std::pair<std::string, int>> kShippedDrivers = {
    {"q1line", UPS_MODE_SMART}, {"smartsig", UPS_MODE_SMART}, {"ccnono", UPS_MODE_NONO},
    {"ccnonc", UPS_MODE_NONC},  {"ccncno", UPS_MODE_NCNO},    {"ccncnc", UPS_MODE_NCNC}};

// Whether every bracketed name of a formula was resolved into a table reference (or is "[X]").
bool AllNamesResolved(const std::string& formula) {
  for (std::size_t at = formula.find('['); at != std::string::npos; at = formula.find('[', at + 1)) {
    const char next = at + 1 < formula.size() ? formula[at + 1] : '\0';
    if (next != 'X' && next != 'V' && next != 'E') return false;
  }
  return true;
}

// What the poll cycle talks to, recorded.
class DriverRun : public testing::Test, protected DriverRunState {
 protected:
  void SetUp() override {
    ResetDriverTables();
    SetCurrentLanguage("EN");
  }
  void TearDown() override { ResetDriverTables(); }

  int Load(const std::string& stem) {
    std::lock_guard<CRecursiveLock> guard(lock);
    const int mode = LoadShippedDriver(stem, variables);
    notices.sent.clear();
    eventLog.lines.clear();
    return mode;
  }

  double Number(const std::string& variable) { return LenientDouble(Variable(variable).NewValue); }

};

// ---------------------------------------------------------------------------------------------
// The files themselves.

TEST_F(DriverRun, EveryShippedDriverIsListedHere) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(GW_RESOURCES_DIR) + "/Drivers")) {
    if (entry.path().extension() == ".drv") found.push_back(entry.path().stem().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> listed;
  for (const auto& [stem, mode] : kShippedDrivers) listed.push_back(stem);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(found, listed);
}

TEST_F(DriverRun, IdentityOfEachDriver) {
  for (const auto& [stem, expectedMode] : kShippedDrivers) {
    std::string manufacturer, model, version, date;
    int mode = -1;
    ASSERT_EQ(ReadUpsSection(DriverPath(stem), manufacturer, model, version, date, mode), 1) << stem;
    EXPECT_EQ(mode, expectedMode) << stem;
    EXPECT_EQ(manufacturer, "Generic") << stem;
    EXPECT_FALSE(model.empty()) << stem;
    // The drivers with variables set in the setup program were raised when they gained them;
    // q1line again when its status answer lost its fixed length, both when their shutdown
    // answers changed, when their client shutdowns were marked OutputOff, and when echoed
    // controls, refusals in pieces and long self-tests were taken otherwise; the contact-closure
    // drivers when they gained their communications event.
    const char* expected = stem == "q1line" ? "1.5" : stem == "smartsig" ? "1.5" : "1.1";
    EXPECT_EQ(version, expected) << stem;
    EXPECT_EQ(date.size(), 10u) << stem;
    CIniSection ups;
    ASSERT_EQ(ReadIniSection(DriverPath(stem), "UPS", ups), 1);
    const std::string* driver = ups.Value("DRIVER");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(*driver, stem) << "the Driver key names the file";
  }
}

// Everything a driver names must be found: every fed variable and event in its command's list,
// every user-control step in its command table, every name in a formula resolved, every
// [Display] name a variable, thresholds ascending and one fewer than the colours.
TEST_F(DriverRun, EveryReferenceInEachDriverResolves) {
  for (const auto& [stem, expectedMode] : kShippedDrivers) {
    SCOPED_TRACE(stem);
    ASSERT_EQ(Load(stem), expectedMode);
    const auto& t = DriverTables;
    EXPECT_GE(t.VariableCount, 2);
    EXPECT_GE(t.EventCount, 2);

    for (int i = 0; i < t.VariableCount; ++i) {
      const CUpsVariable& v = t.Variables[static_cast<std::size_t>(i)];
      SCOPED_TRACE(v.Name);
      if (!v.Command.empty()) {
        const int record = FindCommand(v.CommandType, v.Command);
        ASSERT_GE(record, 0);
        const std::string list = "," + CommandRecord(v.CommandType, record)->VariableList + ",";
        EXPECT_NE(list.find("," + std::to_string(i) + ","), std::string::npos);
      }
      EXPECT_TRUE(AllNamesResolved(v.Formula)) << v.Formula;
      if (v.Thresholds[0] != -1.0f) {
        const int used = static_cast<int>(v.MeterColors.size()) - 1;
        ASSERT_GE(used, 1);
        ASSERT_LE(used, MAX_THRESHOLDS);
        for (int k = 1; k < used; ++k) {
          EXPECT_LT(v.Thresholds[static_cast<std::size_t>(k - 1)], v.Thresholds[static_cast<std::size_t>(k)]);
        }
        EXPECT_NE(v.Band, -1) << "the default places the variable in a band";
      }
      EXPECT_FALSE(v.Value.empty()) << "every variable has a default";
    }
    for (int i = 0; i < t.EventCount; ++i) {
      const CUpsEvent& e = t.Events[static_cast<std::size_t>(i)];
      SCOPED_TRACE(e.NameSet);
      EXPECT_FALSE(e.NameClear.empty());
      if (i == t.UpsCommEvent) continue;
      std::string formula = e.Formula;
      ResolveReferences(formula);
      EXPECT_TRUE(AllNamesResolved(formula)) << formula;
      if (expectedMode != UPS_MODE_SMART) continue;
      const int record = FindCommand(e.CommandType, e.Command);
      ASSERT_GE(record, 0);
      const std::string list = "," + CommandRecord(e.CommandType, record)->EventList + ",";
      EXPECT_NE(list.find("," + std::to_string(i) + ","), std::string::npos);
    }
    for (int i = 0; i < t.ControlCommandCount; ++i) {
      EXPECT_TRUE(AllNamesResolved(t.ControlCommands[static_cast<std::size_t>(i)].Formula));
    }
    for (int c = 0; c < t.UserControlCount; ++c) {
      const CUserControl& control = t.UserControls[static_cast<std::size_t>(c)];
      SCOPED_TRACE(control.Name);
      for (int k = 0; k < control.CommandCount; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        if (control.CommandType[slot] == COMMAND_TYPE_PAUSE) {
          EXPECT_EQ(control.Command[slot], kPauseCommand);
          continue;
        }
        EXPECT_GE(FindCommand(control.CommandType[slot], control.Command[slot]), 0) << k;
      }
    }
    std::array<std::int32_t, 4> meters{};
    std::array<std::int32_t, 7> texts{};
    ASSERT_EQ(ReadDisplaySettings(DriverPath(stem), meters, texts), 1);
    if (expectedMode == UPS_MODE_SMART) {
      for (const std::int32_t m : meters) EXPECT_GE(m, 0);
      for (const std::int32_t x : texts) EXPECT_GE(x, 0);
      EXPECT_GE(t.UpsCommEvent, 0);
      EXPECT_GE(t.ShutdownControl, 0);
    } else {
      EXPECT_EQ(t.Variables[0].Status, 1);
      EXPECT_EQ(t.Variables[1].Status, 2);
      EXPECT_EQ(t.Events[0].NameSet, "On Battery");
      EXPECT_EQ(t.Events[1].NameSet, "Battery Low");
      EXPECT_EQ(texts[0], 0);
      EXPECT_EQ(texts[1], 1);
    }
  }
}

TEST_F(DriverRun, Q1ControlFormulasBuildTheProtocolRequests) {
  ASSERT_EQ(Load("q1line"), UPS_MODE_SMART);
  struct Case {
    std::string control;
    std::string data;
    std::string sent;
  };
  const Case cases[] = {
      {"Battery Test", "0", "T\r"},        {"Battery Test", "1", "TL\r"},
      {"Battery Test", "2", "T01\r"},      {"Battery Test", "5", "T10\r"},
      {"Shutdown UPS", "12", "S.2\r"},     {"Shutdown UPS", "13", "S.3\r"},
      {"Shutdown UPS", "54", "S.9\r"},     {"Shutdown UPS", "60", "S01\r"},
      {"Shutdown UPS", "61", "S02\r"},     {"Shutdown UPS", "365", "S07\r"},
      {"Shutdown UPS", "600", "S10\r"},    {"Shutdown UPS", "5000", "S10\r"},
      {"Shutdown and Restore", "3", "S01R0003\r"}, {"Shutdown and Restore", "9999", "S01R9999\r"},
      {"Cancel Shutdown", "", "C\r"},      {"Toggle Beeper", "", "Q\r"},
      {"Cancel Battery Test", "", "CT\r"},
  };
  for (const Case& c : cases) {
    ResetDriverTables();
    Load("q1line");
    const int index = ControlNamed(c.control);
    ASSERT_GE(index, 0) << c.control;
    DriverTables.UserControls[static_cast<std::size_t>(index)].Data[0] = c.data;
    DriverTables.InitPendingCount = 0;  // past the start-up requests
    ASSERT_EQ(RequestUserControl(index), 1);
    CCommandSelection selection;
    ASSERT_EQ(SelectNextCommand(selection), SELECT_USER_STEP + COMMAND_TYPE_CONTROL);
    EXPECT_EQ(selection.command, c.sent) << c.control << " " << c.data;
  }
  EXPECT_EQ(DriverTables.ShutdownControl, ControlNamed("Shutdown UPS"));
  EXPECT_EQ(DriverTables.ShutdownDelayData, 0);
  // The countdown takes the UPS's shutdown back with this one; smartsig's protocol has none.
  EXPECT_EQ(DriverTables.ShutdownCancelControl, ControlNamed("Cancel Shutdown"));
  Load("smartsig");
  EXPECT_EQ(DriverTables.ShutdownControl, ControlNamed("Soft Shutdown"));
  EXPECT_EQ(DriverTables.ShutdownCancelControl, -1);
}

// ---------------------------------------------------------------------------------------------
// Against the simulated UPS's protocol engine.

class SimulatedUps : public DriverRun {
 protected:
  void Start(const std::string& stem, UpsProtocol protocol, const UpsVariant& variant = {}) {
    simulator = std::make_unique<UpsSimulator>(protocol, 7, variant);
    line = std::make_unique<SimulatorLine>(*simulator);
    poll = std::make_unique<CPollCycle>(
        CPollParts{lock, line.get(), variables, events, notices, host, status});
    clock = std::make_shared<CManualClock>();
    poll->SetClock(clock);
    ASSERT_EQ(Load(stem), UPS_MODE_SMART);
  }
  // Afresh, for the next case of a table: the tables, the event log and the askers' replies
  // cleared, then Start.
  void Restart(const std::string& stem, UpsProtocol protocol, const UpsVariant& variant) {
    ResetDriverTables();
    eventLog.lines.clear();
    notices.toAskers.clear();
    Start(stem, protocol, variant);
  }
  // A control was not taken: the event log says `logged`, its asker heard so, it waits no more,
  // the unit holds no shutdown, and nothing is logged as taken.
  void ExpectNotTaken(const std::string& logged, std::uint64_t asker) {
    EXPECT_TRUE(Logged(logged));
    EXPECT_TRUE(ToldAsker(asker, 902));
    EXPECT_EQ(DriverTables.WaitingUserControls, 0);
    EXPECT_FALSE(simulator->Readings().shutdownActive);
    for (const EventLine& line : eventLog.lines) {
      EXPECT_EQ(line.text.find("taken as set"), std::string::npos) << line.text;
    }
  }
  // One poll step, then the time it takes: the pause of a pause step, else `seconds`.
  std::int32_t Step(double seconds = 1.0) {
    std::lock_guard<CRecursiveLock> guard(lock);
    CCommandSelection selection;
    const std::int32_t result = poll->PollUps(selection);
    const double passed = selection.command == kPauseCommand ? result : seconds;
    simulator->Advance(passed);
    clock->Advance(std::chrono::milliseconds(static_cast<std::int64_t>(passed * 1000)));
    return result;
  }
  void Steps(int count, double seconds = 1.0) {
    for (int i = 0; i < count; ++i) Step(seconds);
  }
  // Poll steps `seconds` apart for `total` seconds, as the poll timer runs them, also through
  // a control's pause; `unitSeconds` of them pass for the simulated UPS (less: its self-test
  // lasts longer than the clock says).
  void PollFor(double total, double seconds, double unitSeconds) {
    for (double passed = 0; passed < total; passed += seconds) {
      std::lock_guard<CRecursiveLock> guard(lock);
      CCommandSelection selection;
      poll->PollUps(selection);
      simulator->Advance(unitSeconds);
      clock->Advance(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
    }
  }
  void PollFor(double total, double seconds = 0.5) { PollFor(total, seconds, seconds); }
  // Afresh: the smart driver on a unit of `variant` that has just started its own self-test.
  void StartInOwnSelfTest(const UpsVariant& variant) {
    ResetDriverTables();
    events.changes.clear();
    eventLog.lines.clear();
    Start("smartsig", UpsProtocol::Smart, variant);
    PollFor(10);
    simulator->Receive("W");
    simulator->TakeOutput();
  }
  // Steps until On Battery is set, at most `limit`; how many it took, or -1.
  int StepsUntilOnBattery(int limit) {
    for (int taken = 1; taken <= limit; ++taken) {
      Step(0.1);
      if (EventState("On Battery") == 1) return taken;
    }
    return -1;
  }
  std::size_t TimesLogged(const std::string& text) const {
    return static_cast<std::size_t>(std::count_if(eventLog.lines.begin(), eventLog.lines.end(),
                                                  [&text](const EventLine& l) { return l.text == text; }));
  }
  void Request(const std::string& control, const std::string& data = "", std::uint64_t asker = 0) {
    const int index = ControlNamed(control);
    ASSERT_GE(index, 0) << control;
    if (!data.empty()) DriverTables.UserControls[static_cast<std::size_t>(index)].Data[0] = data;
    ASSERT_EQ(RequestUserControl(index, asker), 1);
  }
  bool Logged(const std::string& text) const {
    return std::any_of(eventLog.lines.begin(), eventLog.lines.end(),
                       [&text](const EventLine& l) { return l.text == text; });
  }
  bool ToldAsker(std::uint64_t asker, int code) const {
    return std::any_of(notices.toAskers.begin(), notices.toAskers.end(),
                       [&](const AskerNotice& n) { return n.asker == asker && n.code == code; });
  }

  std::unique_ptr<UpsSimulator> simulator;
  std::unique_ptr<SimulatorLine> line;
  std::unique_ptr<CPollCycle> poll;
  std::shared_ptr<CManualClock> clock;
};

TEST_F(SimulatedUps, Q1VariablesFollowTheSimulatedState) {
  Start("q1line", UpsProtocol::Q1);
  Steps(2);  // the identity and the ratings, once
  for (int i = 0; i < 30; ++i) {
    const UpsReadings r = simulator->Readings();
    Step();
    SCOPED_TRACE(i);
    EXPECT_NEAR(Number("Input Voltage"), r.inputVoltage, 0.051);
    EXPECT_NEAR(Number("Output Voltage"), r.outputVoltage, 0.051);
    EXPECT_EQ(Number("Output Load"), std::round(r.loadPercent));
    EXPECT_NEAR(Number("Input Frequency"), r.frequency, 0.051);
    EXPECT_NEAR(Number("Temperature"), r.temperature, 0.051);
    EXPECT_NEAR(Number("Battery Capacity"), r.batteryCapacity, 5.0);
  }
  const std::vector<std::string> start = {"I\r", "F\r", "Q1\r", "Q1\r"};
  EXPECT_EQ(std::vector<std::string>(line->written.begin(), line->written.begin() + 4), start);
  EXPECT_EQ(Variable("Power Source").NewValue, "Utility");
  EXPECT_EQ(Variable("Battery Condition").NewValue, "Normal");
  EXPECT_EQ(Variable("Beeper").NewValue, "On");
  EXPECT_EQ(Variable("UPS Type").NewValue, "Standby");
  EXPECT_EQ(Variable("Rated Voltage").NewValue, "230.0");
  EXPECT_EQ(Variable("Rated Frequency").NewValue, "50.0");
  EXPECT_EQ(Variable("UPS Identity").Value.rfind("UPSSIM ", 0), 0u);
  EXPECT_EQ(Variable("Rated Battery Voltage").NewValue, "24.0");
  EXPECT_EQ(status.PowerSource, "0");
  // The status's battery field is the capacity in percent.
  EXPECT_EQ(status.Battery, Variable("Battery Capacity").NewValue);
  EXPECT_NEAR(LenientDouble(status.Battery), simulator->Readings().batteryCapacity, 5.0);
  EXPECT_TRUE(events.changes.empty());
  EXPECT_EQ(poll->FailureCount(), 0);
}

TEST_F(SimulatedUps, Q1UtilityFailureSetsAndClearsItsEvents) {
  Start("q1line", UpsProtocol::Q1);
  Steps(5);
  const std::size_t notices301 = notices.OfCode(301).size();

  simulator->FailUtility();
  Step();
  EXPECT_TRUE(events.Saw("On Battery", 1));
  EXPECT_EQ(Variable("Power Source").NewValue, "Battery");
  EXPECT_EQ(status.PowerSource, "1");
  EXPECT_EQ(notices.OfCode(301).size(), notices301 + 1);  // the power source is a status variable
  // The input voltage fell from its middle band to the lowest: the crossing is logged,
  // announced and written to the data log at once.
  ASSERT_FALSE(eventLog.lines.empty());
  EXPECT_EQ(eventLog.lines[0].text, "Input Voltage = 0.0");
  EXPECT_EQ(eventLog.lines[0].category, 3);
  EXPECT_FLOAT_EQ(eventLog.lines[0].value, 184.0f);
  ASSERT_FALSE(notices.OfCode(403).empty());
  EXPECT_EQ(notices.OfCode(403)[0].text, std::to_string(VariableNamed("Input Voltage")) + ",0.0 V,184.0");
  EXPECT_GE(host.dataRecords, 1);
  const std::string changes = notices.OfCode(201).back().text;
  EXPECT_NE(changes.find(std::to_string(VariableNamed("Power Source")) + ",1,1"), std::string::npos)
      << changes;

  // On battery the capacity falls, and the estimate follows it.
  const double before = Number("Battery Capacity");
  for (int i = 0; i < 20; ++i) {
    const UpsReadings r = simulator->Readings();
    Step(15.0);
    EXPECT_NEAR(Number("Battery Capacity"), r.batteryCapacity, 5.0);
  }
  EXPECT_LT(Number("Battery Capacity"), before - 5);

  simulator->RestoreUtility();
  Step();
  EXPECT_TRUE(events.Saw("On Battery", 0));
  EXPECT_EQ(Variable("Power Source").NewValue, "Utility");
  EXPECT_EQ(status.PowerSource, "0");
}

TEST_F(SimulatedUps, Q1BatteryLowAndOverload) {
  Start("q1line", UpsProtocol::Q1);
  Steps(3);
  simulator->ForceBatteryLow(true);
  Step();
  EXPECT_TRUE(events.Saw("Battery Low", 1));
  EXPECT_EQ(Variable("Battery Condition").NewValue, "Low");
  EXPECT_EQ(status.Battery, Variable("Battery Capacity").NewValue);
  EXPECT_LT(LenientDouble(status.Battery), 20.0);
  simulator->ForceBatteryLow(false);
  Step();
  EXPECT_TRUE(events.Saw("Battery Low", 0));

  simulator->ForceOverload(true);
  Step();
  EXPECT_TRUE(events.Saw("Output Overloaded", 1));
  EXPECT_GE(Number("Output Load"), 110);
  const auto crossings = notices.OfCode(403);
  ASSERT_FALSE(crossings.empty());
  const std::string load = std::to_string(VariableNamed("Output Load")) + ",";
  EXPECT_EQ(crossings.back().text.rfind(load, 0), 0u);
  EXPECT_EQ(crossings.back().text.substr(crossings.back().text.size() - 4), ",100");
  simulator->ForceOverload(false);
  Step();
  EXPECT_TRUE(events.Saw("Output Overloaded", 0));
}

TEST_F(SimulatedUps, Q1SilenceAndGarbageLoseTheUpsUntilItAnswersAgain) {
  Start("q1line", UpsProtocol::Q1);
  Steps(4);
  const std::string voltage = Variable("Input Voltage").Value;

  simulator->SetAnswerMode(AnswerMode::Silent);
  Steps(10);
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_EQ(EventState("Communications Lost"), 0);
  Step();
  EXPECT_EQ(status.CommunicationsLost, 1);
  EXPECT_EQ(EventState("Communications Lost"), 1);
  EXPECT_TRUE(events.Saw("Communications Lost", 1));
  EXPECT_EQ(notices.OfCode(301).size(), 1u);
  EXPECT_EQ(Variable("Input Voltage").Value, voltage);

  // Back with the first status reading that fits, after the init requests: their answers show
  // the unit there, not its status.
  simulator->SetAnswerMode(AnswerMode::Normal);
  Step();
  EXPECT_EQ(line->written.back(), "I\r");
  EXPECT_EQ(status.CommunicationsLost, 1);
  Steps(2);
  EXPECT_EQ(line->written.back(), "Q1\r");
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_TRUE(events.Saw("Communications Lost", 0));
  EXPECT_EQ(notices.OfCode(301).size(), 2u);

  simulator->SetAnswerMode(AnswerMode::Garbage);
  Steps(12);
  EXPECT_EQ(status.CommunicationsLost, 1);
  EXPECT_EQ(EventState("Communications Lost"), 1);
  EXPECT_EQ(EventState("On Battery"), 0);  // no status bit was read from the noise

  simulator->SetAnswerMode(AnswerMode::Normal);
  int steps = 0;
  while (status.CommunicationsLost && steps < 200) {
    Step();
    ++steps;
  }
  // Each step reads at most 80 bytes, so the noise the UPS sent drains a step at a time.
  EXPECT_EQ(status.CommunicationsLost, 0) << "the leftover noise drains and the answers fit again";
  // The next status reading (after the init requests given up in the noise, asked again at the
  // round's end) reads the unit as it is.
  UpsReadings r = simulator->Readings();
  Step();
  for (int i = 0; i < 3 && line->written.back() != "Q1\r"; ++i) {
    r = simulator->Readings();
    Step();
  }
  ASSERT_EQ(line->written.back(), "Q1\r");
  EXPECT_NEAR(Number("Input Voltage"), r.inputVoltage, 0.051);
}

TEST_F(SimulatedUps, Q1UserControlsReachTheUps) {
  Start("q1line", UpsProtocol::Q1);
  Steps(3);

  Request("Battery Test", "1");  // until battery low
  Step();
  EXPECT_EQ(line->written.back(), "TL\r");
  Step();
  EXPECT_EQ(line->written.back(), "Q1\r");
  EXPECT_TRUE(events.Saw("Battery Test Running", 1));
  Request("Cancel Battery Test");
  Steps(2);
  EXPECT_TRUE(events.Saw("Battery Test Running", 0));

  Request("Shutdown UPS", "365");
  Step();
  EXPECT_EQ(line->written.back(), "S07\r");
  Step();
  EXPECT_TRUE(events.Saw("UPS Shutdown Active", 1));
  Request("Cancel Shutdown");
  Steps(2);
  EXPECT_EQ(line->written[line->written.size() - 2], "C\r");
  EXPECT_TRUE(events.Saw("UPS Shutdown Active", 0));

  Request("Toggle Beeper");
  Steps(2);
  EXPECT_EQ(Variable("Beeper").NewValue, "Off");
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

// Firmware answers controls in one of two pairs: "(ACK" / "(NAK", or "OK" / "NA"; silence lets
// the control go on.
TEST_F(SimulatedUps, Q1ControlsAcceptedByAckOrOkAndRefusedByNakOrNa) {
  struct Case {
    ControlAnswer answer;
    const char* refusal;  // the event-log line, empty when accepted
  };
  const Case cases[] = {
      {ControlAnswer::Ack, ""},
      {ControlAnswer::Ok, ""},
      {ControlAnswer::Silent, ""},
      {ControlAnswer::Nak, "Shutdown UPS refused by the UPS: (NAK"},
      {ControlAnswer::Na, "Shutdown UPS refused by the UPS: NA"},
  };
  constexpr std::uint64_t kAsker = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    ResetDriverTables();
    UpsVariant variant;
    variant.controls = c.answer;
    Start("q1line", UpsProtocol::Q1, variant);
    Steps(3);
    Request("Shutdown UPS", "54", kAsker);
    Step();
    ASSERT_EQ(line->written.back(), "S.9\r");
    Step();
    const bool accepted = std::string(c.refusal).empty();
    EXPECT_EQ(simulator->Readings().shutdownActive, accepted);
    EXPECT_EQ(events.Saw("UPS Shutdown Active", 1), accepted);
    EXPECT_EQ(ToldAsker(kAsker, 902), !accepted);
    if (!accepted) {
      EXPECT_TRUE(Logged(c.refusal));
    }
    EXPECT_EQ(std::count_if(eventLog.lines.begin(), eventLog.lines.end(),
                            [](const EventLine& l) { return l.text.find("refused") != std::string::npos; }),
              accepted ? 0 : 1);
    EXPECT_EQ(DriverTables.WaitingUserControls, 0);
    events.changes.clear();
  }
}

TEST_F(SimulatedUps, SmartVariablesFollowTheSimulatedState) {
  Start("smartsig", UpsProtocol::Smart);
  Steps(2);  // smart mode, firmware
  for (int circle = 0; circle < 3; ++circle) {
    const UpsReadings r = simulator->Readings();
    Steps(16, 0.01);  // a full circle while the state barely moves
    SCOPED_TRACE(circle);
    EXPECT_NEAR(Number("Input Voltage"), r.inputVoltage, 0.2);
    EXPECT_NEAR(Number("Output Voltage"), r.outputVoltage, 0.2);
    EXPECT_NEAR(Number("Output Load"), r.loadPercent, 0.2);
    EXPECT_NEAR(Number("Battery Capacity"), r.batteryCapacity, 1.0);
    EXPECT_NEAR(Number("Battery Voltage"), r.batteryVoltage, 0.02);
    EXPECT_NEAR(Number("Temperature"), r.temperature, 0.2);
    EXPECT_NEAR(Number("Input Frequency"), r.frequency, 0.1);
    EXPECT_NEAR(Number("Runtime Remaining"), r.runtimeMinutes, 1.0);
  }
  // The status flags between every two readings.
  const std::vector<std::string> start = {"Y", "V", "Q", "L", "Q", "O", "Q", "P", "Q", "f",
                                          "Q", "j", "Q", "B", "Q", "C", "Q", "F", "Q"};
  EXPECT_EQ(std::vector<std::string>(line->written.begin(), line->written.begin() + 19), start);
  EXPECT_EQ(Variable("Firmware Revision").Value, "1.0");
  EXPECT_EQ(Variable("Power Source").NewValue, "Utility");
  EXPECT_EQ(status.Battery, Variable("Battery Capacity").NewValue);
  EXPECT_TRUE(events.changes.empty());
  EXPECT_EQ(poll->FailureCount(), 0);
}

TEST_F(SimulatedUps, SmartEventsSurviveTheUnsolicitedCharacters) {
  Start("smartsig", UpsProtocol::Smart);
  Steps(11);
  simulator->FailUtility();  // the UPS sends "!" unasked; the next answer fails once
  Steps(11);
  EXPECT_TRUE(events.Saw("On Battery", 1));
  EXPECT_EQ(status.PowerSource, "1");
  EXPECT_EQ(Number("Input Voltage"), 0.0);
  simulator->ForceBatteryLow(true);
  Steps(11);
  EXPECT_TRUE(events.Saw("Battery Low", 1));
  simulator->ForceBatteryLow(false);
  simulator->RestoreUtility();
  Steps(11);
  EXPECT_TRUE(events.Saw("On Battery", 0));
  EXPECT_TRUE(events.Saw("Battery Low", 0));
  EXPECT_EQ(status.CommunicationsLost, 0);
  simulator->ForceOverload(true);
  Steps(11);
  EXPECT_TRUE(events.Saw("Output Overloaded", 1));
}

TEST_F(SimulatedUps, SmartControlsRunTheirStepsAndPauses) {
  Start("smartsig", UpsProtocol::Smart);
  Steps(11);
  line->written.clear();

  Request("Self Test");
  EXPECT_EQ(Step(), 0);   // W
  EXPECT_EQ(Step(), 15);  // the pause: nothing sent, 15 seconds pass
  EXPECT_EQ(Step(), 0);   // X
  EXPECT_EQ(Variable("Self-Test Result").NewValue, "Passed");
  EXPECT_EQ(EventState("Self-Test Failed"), 0);

  Request("Soft Shutdown");  // on the utility the UPS refuses: logged, and never sent again
  Steps(2);
  EXPECT_TRUE(std::any_of(eventLog.lines.begin(), eventLog.lines.end(), [](const EventLine& l) {
    return l.text == "Soft Shutdown refused by the UPS: NA";
  }));
  Request("Shutdown With Grace Period");
  Steps(3);
  // W, X, S, then one reading (the refused S ended its control), then K, nothing, K.
  ASSERT_EQ(line->written.size(), 6u);
  EXPECT_EQ(line->written[0], "W");
  EXPECT_EQ(line->written[1], "X");
  EXPECT_EQ(line->written[2], "S");
  EXPECT_GE(FindCommand(COMMAND_TYPE_DATA, line->written[3]), 0);
  EXPECT_EQ(line->written[4], "K");
  EXPECT_EQ(line->written[5], "K");
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_TRUE(simulator->Readings().shutdownActive);
  EXPECT_EQ(status.CommunicationsLost, 0);
}

// The grace-period shutdown is refused like every other control: any answer but "OK" ends it, and
// the client that asked hears so. A unit that lacks the shutdown and return refuses "@" and then
// each digit as a request of its own: "NA" four times is a refusal too, never a shutdown taken.
TEST_F(SimulatedUps, SmartGracePeriodShutdownRefusedLikeTheOthers) {
  constexpr std::uint64_t kAsker = 17;
  struct Case {
    const char* lacking;
    const char* control;
    const char* logged;
  };
  const Case cases[] = {
      {"K", "Shutdown With Grace Period", "Shutdown With Grace Period refused by the UPS: NA"},
      {"@", "Shutdown and Return", "Shutdown and Return refused by the UPS: NANANANA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    UpsVariant refusing;
    refusing.notAvailable = c.lacking;
    Restart("smartsig", UpsProtocol::Smart, refusing);
    Steps(11);
    Request(c.control, "", kAsker);
    Steps(3);
    ExpectNotTaken(c.logged, kAsker);
  }

  // Accepted: the first K goes unanswered, the second gets "OK"; nobody hears of a refusal.
  ResetDriverTables();
  notices.toAskers.clear();
  Start("smartsig", UpsProtocol::Smart);
  Steps(11);
  Request("Shutdown With Grace Period", "", kAsker);
  Steps(3);
  EXPECT_TRUE(simulator->Readings().shutdownActive);
  EXPECT_FALSE(ToldAsker(kAsker, 902));
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
}

// Older units take every shutdown request with "*", with or without a line end.
TEST_F(SimulatedUps, SmartShutdownRequestsTakeAStarAsTheyTakeOk) {
  constexpr std::uint64_t kAsker = 17;
  for (const ShutdownAnswer form : {ShutdownAnswer::Star, ShutdownAnswer::BareStar}) {
    for (const char* control : {"Soft Shutdown", "Shutdown With Grace Period", "Shutdown and Return"}) {
      SCOPED_TRACE(std::string(control) + (form == ShutdownAnswer::Star ? " *CRLF" : " *"));
      ResetDriverTables();
      eventLog.lines.clear();
      notices.toAskers.clear();
      UpsVariant variant;
      variant.shutdownAnswer = form;
      Start("smartsig", UpsProtocol::Smart, variant);
      simulator->FailUtility();  // the soft shutdown is taken on battery alone
      Steps(11);
      Request(control, "", kAsker);
      Steps(5);
      EXPECT_EQ(DriverTables.WaitingUserControls, 0);
      EXPECT_TRUE(simulator->Readings().shutdownActive);
      EXPECT_FALSE(ToldAsker(kAsker, 902));
      for (const EventLine& logged : eventLog.lines) {
        EXPECT_EQ(logged.text.find(control), std::string::npos) << logged.text;
      }
    }
  }
}

// A shutdown a client asks for, answered with a text the driver does not know, may have been
// carried out: the unit's output goes off all the same. It is logged with the answer as taken,
// never as refused, and the client that asked hears of no refusal ("NA" still refuses it:
// SmartGracePeriodShutdownRefusedLikeTheOthers).
TEST_F(SimulatedUps, SmartShutdownsAnsweredUnknownAreTakenNeverRefused) {
  constexpr std::uint64_t kAsker = 17;
  for (const char* control : {"Shutdown With Grace Period", "Shutdown and Return"}) {
    SCOPED_TRACE(control);
    UpsVariant variant;
    variant.shutdownAnswer = ShutdownAnswer::Unknown;
    Restart("smartsig", UpsProtocol::Smart, variant);
    Steps(11);
    Request(control, "", kAsker);
    Steps(5);
    EXPECT_EQ(DriverTables.WaitingUserControls, 0);
    EXPECT_TRUE(simulator->Readings().shutdownActive);
    EXPECT_TRUE(Logged(std::string(control) + " taken as set on an unknown answer from the UPS: ERR"));
    EXPECT_FALSE(ToldAsker(kAsker, 902));
    for (const EventLine& logged : eventLog.lines) {
      EXPECT_EQ(logged.text.find("refused"), std::string::npos) << logged.text;
    }
  }
}

// A Q1 unit that does not know its controls echoes each one back ("S.5" to "S.5"), which is no
// answer: a shutdown is judged by the status reading that follows it (no shutdown shows), the
// other controls show nothing at all. Either way the client that asked hears that its control
// was not taken, and nothing is logged as taken.
TEST_F(SimulatedUps, Q1ControlsEchoedAreNotTakenUnlessTheStatusShowsThem) {
  struct Case {
    const char* control;
    const char* data;
    const char* sent;
    const char* logged;
  };
  const Case cases[] = {
      {"Shutdown UPS", "54", "S.9\r", "Shutdown UPS not taken: the UPS echoed the request and its status shows no shutdown"},
      {"Shutdown and Restore", "5", "S01R0005\r",
       "Shutdown and Restore not taken: the UPS echoed the request and its status shows no shutdown"},
      {"Battery Test", "0", "T\r", "Battery Test not taken: the UPS echoed the request"},
      {"Toggle Beeper", "", "Q\r", "Toggle Beeper not taken: the UPS echoed the request"},
  };
  constexpr std::uint64_t kAsker = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    UpsVariant variant;
    variant.controls = ControlAnswer::Echo;
    Restart("q1line", UpsProtocol::Q1, variant);
    Steps(3);
    Request(c.control, c.data, kAsker);
    Step();
    ASSERT_EQ(line->written.back(), c.sent);
    Step();  // the status reading after it
    ExpectNotTaken(c.logged, kAsker);
  }
}

// A power failure whose event starts the shutdown countdown tells the clients at once (notice 301
// with the countdown), also when it sets after the unit's self-test held it: the status fields
// then already showed the battery, and nothing else would send the notice before the
// countdown's first tick.
TEST_F(SimulatedUps, ACountdownStartedAfterASelfTestHoldIsAnnouncedAtOnce) {
  events.onChange = [this](const std::string& name, int state) {
    if (name != "On Battery") return;
    status.ShutdownSecondsLeft = state == 1 ? 20 : -1;  // as the event's shutdown action does
    host.statusText = "countdown " + std::to_string(status.ShutdownSecondsLeft);
  };
  for (const bool heldFirst : {false, true}) {
    SCOPED_TRACE(heldFirst ? "after a self-test hold" : "plain failure");
    ResetDriverTables();
    status.ShutdownSecondsLeft = -1;
    host.statusText = "countdown -1";
    UpsVariant variant;
    variant.selfTestTransfer = true;
    Start("smartsig", UpsProtocol::Smart, variant);
    PollFor(10);
    if (heldFirst) {
      simulator->Receive("W");
      simulator->TakeOutput();
      PollFor(2);
      ASSERT_EQ(EventState("On Battery"), 0);
      ASSERT_EQ(status.PowerSource, "1") << "the status shows the battery already";
    }
    simulator->FailUtility();
    for (int i = 0; i < 4 && EventState("On Battery") != 1; ++i) {
      notices.sent.clear();
      Step(0.1);
    }
    ASSERT_EQ(EventState("On Battery"), 1);
    const std::vector<Notice> told = notices.OfCode(301);
    ASSERT_FALSE(told.empty()) << "the step that set the event told no status";
    EXPECT_EQ(told.back().text, "countdown 20");
  }
}

// Every shipped control that switches the output off is marked so, and nothing else is.
TEST(ShippedDriverControls, TheShutdownsAndOnlyTheyTurnTheOutputOff) {
  const std::pair<const char*, std::vector<std::string>> drivers[] = {
      {"smartsig", {"Soft Shutdown", "Shutdown With Grace Period", "Shutdown and Return"}},
      {"q1line", {"Shutdown UPS", "Shutdown and Restore"}},
  };
  for (const auto& [stem, shutdowns] : drivers) {
    SCOPED_TRACE(stem);
    DriverRunState run;
    std::lock_guard guard(run.lock);
    ASSERT_EQ(LoadShippedDriver(stem, run.variables), UPS_MODE_SMART);
    std::vector<std::string> marked;
    for (int i = 0; i < DriverTables.UserControlCount; ++i) {
      if (TurnsOutputOff(i)) marked.push_back(DriverTables.UserControls[static_cast<std::size_t>(i)].Name);
    }
    EXPECT_EQ(marked, shutdowns);
  }
}

// A smart unit that dropped out of smart mode answers nothing until it gets "Y" again: "Y" goes
// out from the second unanswered request on, and the unit is back before the communications
// would be declared lost. A Soft Shutdown that meets the silence, with the request after it
// unanswered too, reached nobody: it is not taken as set, and goes again once the unit's status
// has been read (refused then: the unit is on the utility).
TEST_F(SimulatedUps, SmartUnitThatLeftSmartModeIsPutBackByTheInitCommands) {
  Start("smartsig", UpsProtocol::Smart);
  Steps(15);
  ASSERT_EQ(status.CommunicationsLost, 0);
  ASSERT_TRUE(simulator->LeaveProtocolMode());
  const std::size_t sentBefore = line->written.size();
  Request("Soft Shutdown");
  Steps(3);
  ASSERT_EQ(line->written.size(), sentBefore + 3);
  EXPECT_EQ(line->written[sentBefore], "S");
  EXPECT_FALSE(Logged("Soft Shutdown taken as set without an answer from the UPS"));
  EXPECT_EQ(line->written[sentBefore + 2], "Y") << "after the second unanswered request";
  EXPECT_EQ(poll->FailureCount(), 0) << "the unit answers again";
  Steps(3);
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_FALSE(events.Saw("Communications Lost", 1));
  EXPECT_EQ(std::count(line->written.begin() + static_cast<std::ptrdiff_t>(sentBefore), line->written.end(), "S"), 2);
  EXPECT_TRUE(Logged("Soft Shutdown refused by the UPS: NA"));
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  simulator->FailUtility();
  Steps(3);
  EXPECT_EQ(EventState("On Battery"), 1) << "the readings flow again";

  // A unit that answers nothing at all is lost after as many requests as before, "Y" among them,
  // and "Y" is the first request after the loss.
  simulator->RestoreUtility();
  Steps(3);
  simulator->SetAnswerMode(AnswerMode::Silent);
  const std::size_t silentFrom = line->written.size();
  Steps(CPollCycle::kFailuresTolerated);
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_GT(std::count(line->written.begin() + static_cast<std::ptrdiff_t>(silentFrom), line->written.end(), "Y"), 0);
  Step();
  EXPECT_EQ(status.CommunicationsLost, 1);
  const std::size_t afterLoss = line->written.size();
  simulator->SetAnswerMode(AnswerMode::Normal);
  Step();
  EXPECT_EQ(line->written.at(afterLoss), "Y");
  EXPECT_EQ(status.CommunicationsLost, 1) << "an init answer does not show the unit's status";
  for (int i = 0; i < 3 && line->written.back() != "Q"; ++i) Step();
  EXPECT_EQ(line->written.back(), "Q");
  EXPECT_EQ(status.CommunicationsLost, 0) << "back with the first status reading";
}

// A smart unit's own self-test moves it to battery with "S" as the cause of the transfer. While
// the line is there that is no power failure: On Battery is held, once logged, and the cause is
// asked only when the status would set the event.
constexpr char kHeldForSelfTest[] = "On Battery not taken as a power failure: the UPS is on battery for its self-test";

TEST_F(SimulatedUps, SmartSelfTestTransferIsNoPowerFailure) {
  UpsVariant variant;
  variant.selfTestTransfer = true;
  Start("smartsig", UpsProtocol::Smart, variant);
  PollFor(10);
  ASSERT_EQ(std::count(line->written.begin(), line->written.end(), "G"), 0) << "never asked on the utility";
  events.changes.clear();

  Request("Self Test");
  PollFor(20);  // W, ten seconds on battery, back on the utility, X after the 15-second pause
  EXPECT_GT(std::count(line->written.begin(), line->written.end(), "G"), 0);
  EXPECT_FALSE(events.Saw("On Battery", 1));
  EXPECT_EQ(TimesLogged(kHeldForSelfTest), 1u);
  EXPECT_EQ(Variable("Self-Test Result").NewValue, "Passed");
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);

  // The unit's own test, from its panel or its schedule, is held the same way.
  simulator->Receive("W");
  PollFor(15);
  EXPECT_FALSE(events.Saw("On Battery", 1));
  EXPECT_EQ(TimesLogged(kHeldForSelfTest), 2u);

  // A real failure afterwards is one, at the first status reading.
  simulator->FailUtility();
  EXPECT_GT(StepsUntilOnBattery(3), 0);
}

// What the unit answers decides, within SelfTestLength (30 s) of the stay's start: the self-test's
// cause holds the set, and so does a cause or a line that cannot be read (a missing answer is no
// evidence), until SelfTestLength has passed; the line gone or another cause named lets it through
// at once. The hold is written to the event log once it rests on the test named.
TEST_F(SimulatedUps, OnBatteryDuringASelfTestIsHeldForSelfTestLengthUnlessTheUnitShowsAFailure) {
  struct Case {
    const char* name;
    const char* notAvailable;  // requests the model answers "NA"
    bool utilityFails;         // the utility fails while the test runs
    bool causeKept;            // the unit still names the self-test as the cause then
    bool heldPastSelfTestLength;
    bool told;                 // the hold's event-log line
  } cases[] = {
      {"self-test cause, line present", "", false, false, true, true},
      {"no cause request", "G", false, false, false, false},
      {"no line reading", "L", false, false, false, true},
      {"utility fails, cause moves on", "", true, false, false, true},
      {"utility fails, cause kept", "", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsVariant variant;
    variant.selfTestTransfer = true;
    variant.selfTestSeconds = 60;
    variant.testCauseKept = c.causeKept;
    variant.notAvailable = c.notAvailable;
    StartInOwnSelfTest(variant);
    if (c.utilityFails) {
      PollFor(2);  // held first
      ASSERT_EQ(EventState("On Battery"), 0);
      simulator->FailUtility();
      EXPECT_GT(StepsUntilOnBattery(3), 0) << "set at the first status reading after the failure";
    } else {
      PollFor(29);
      EXPECT_EQ(EventState("On Battery"), 0) << "within SelfTestLength";
      PollFor(2);
      EXPECT_EQ(EventState("On Battery") == 0, c.heldPastSelfTestLength) << "past SelfTestLength";
    }
    EXPECT_EQ(TimesLogged(kHeldForSelfTest), c.told ? 1u : 0u);
  }
}

// A self-test far longer than SelfTestLength (30 seconds; a run-time calibration takes minutes) is
// no power failure while the unit names it and its line reads inside the window: the hold stands up
// to the driver's longest test (LongestTest), and a failure during the test is one at once. Where
// the driver reads no line, SelfTestLength bounds the hold; and no stay outlasts the longest test.
TEST_F(SimulatedUps, ASelfTestLongerThanSelfTestLengthIsHeldWhileTheLineReadsFit) {
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.selfTestSeconds = 600;
  StartInOwnSelfTest(variant);
  PollFor(590);
  EXPECT_FALSE(events.Saw("On Battery", 1));
  EXPECT_EQ(TimesLogged(kHeldForSelfTest), 1u);
  EXPECT_EQ(status.PowerSource, "1") << "the status shows the test's transfer";
  PollFor(15);  // the test ends: back on the utility, never a power failure
  EXPECT_EQ(status.PowerSource, "0");
  EXPECT_FALSE(events.Saw("On Battery", 1));

  simulator->Receive("W");
  simulator->TakeOutput();
  PollFor(300);
  ASSERT_FALSE(events.Saw("On Battery", 1));
  simulator->FailUtility();
  EXPECT_GT(StepsUntilOnBattery(3), 0) << "a failure five minutes into the test, at the first status reading";

  // A driver that reads no line: nothing vouches for the stay past SelfTestLength.
  StartInOwnSelfTest(variant);
  DriverTables.SelfTestTransfer.LineCommand.clear();
  PollFor(29);
  EXPECT_EQ(EventState("On Battery"), 0);
  EXPECT_EQ(TimesLogged(kHeldForSelfTest), 1u);
  PollFor(1.5);
  EXPECT_EQ(EventState("On Battery"), 1) << "past 30 seconds";

  // A longest test of 120 s: the line fit holds the stay until then, not past it.
  StartInOwnSelfTest(variant);
  DriverTables.SelfTestTransfer.LongestTest = 120;
  PollFor(119);
  EXPECT_EQ(EventState("On Battery"), 0);
  PollFor(1.5);
  EXPECT_EQ(EventState("On Battery"), 1) << "past the longest test";
}

// The server's Self Test on a unit whose test lasts longer than the control's pause (20 s against
// 15 s): the result read at the end of the pause does not end the hold while the unit still names
// its self-test with the line present, nor does SelfTestLength; a failure still comes through.
TEST_F(SimulatedUps, ASelfTestLongerThanThePauseIsHeldPastItsResult) {
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.selfTestSeconds = 20;
  Start("smartsig", UpsProtocol::Smart, variant);
  PollFor(10);
  events.changes.clear();
  Request("Self Test");
  PollFor(25);
  EXPECT_NE(std::find(line->written.begin(), line->written.end(), "X"), line->written.end());
  EXPECT_FALSE(events.Saw("On Battery", 1));
  EXPECT_EQ(TimesLogged(kHeldForSelfTest), 1u);
  EXPECT_EQ(DriverTables.WaitingUserControls, 0);
  EXPECT_EQ(EventState("On Battery"), 0);

  ResetDriverTables();
  eventLog.lines.clear();
  Start("smartsig", UpsProtocol::Smart, variant);
  PollFor(10);
  Request("Self Test");
  PollFor(29, 0.5, 0.0);  // the unit's test stands still: past the pause, the result read
  EXPECT_EQ(EventState("On Battery"), 0);
  PollFor(60, 0.5, 0.0);
  EXPECT_EQ(EventState("On Battery"), 0) << "past 30 seconds, with the line present";
  simulator->FailUtility();
  EXPECT_GT(StepsUntilOnBattery(3), 0);
}

// A brownout during the unit's own test, on firmware that keeps naming the test as the cause: the
// line still reads above the driver's 80 V, but below the unit's low transfer point it is no line
// that carries the load: a power failure once SelfTestLength has passed since the test began (the
// line at or below 80 V at once). A model without the transfer point is judged by every nominal
// line's window in its place: 170 V is no unit's line.
TEST_F(SimulatedUps, ABrownoutDuringASelfTestIsAPowerFailureBelowTheLowTransferPoint) {
  struct Case {
    const char* name;
    const char* notAvailable;
    const char* silentTo;
    double volts;
    bool atOnce;
  } cases[] = {
      {"brownout below the transfer point", "", "", 170, false},
      {"deep brownout", "", "", 95, false},
      {"no transfer point (NA)", "l", "", 170, false},
      {"no transfer point (silent)", "", "l", 170, false},
      {"line gone", "", "", 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpsVariant variant;
    variant.selfTestTransfer = true;
    variant.testCauseKept = true;
    variant.selfTestSeconds = 60;
    variant.testOutlastsLineFaults = true;
    variant.notAvailable = c.notAvailable;
    variant.silentTo = c.silentTo;
    StartInOwnSelfTest(variant);
    PollFor(2);
    ASSERT_EQ(EventState("On Battery"), 0) << "held for the test first";
    ASSERT_TRUE(simulator->Brownout(c.volts));
    const int steps = StepsUntilOnBattery(4);
    EXPECT_EQ(steps > 0, c.atOnce) << "set after " << steps << " steps";
    if (c.atOnce) continue;
    PollFor(26);
    EXPECT_EQ(EventState("On Battery"), 0) << "within SelfTestLength";
    PollFor(3);
    EXPECT_EQ(EventState("On Battery"), 1) << "past SelfTestLength";
  }
}

// A smart unit that leaves G without any answer (instead of "NA"): G is still asked at every
// reading of every stay (a silence says nothing of the next one); a failure is one at once (the
// line gone), and the Self Test the server runs is no power failure.
TEST_F(SimulatedUps, SmartUnitSilentToTheCauseRequestIsAskedAtEveryReading) {
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.silentTo = "G";
  Start("smartsig", UpsProtocol::Smart, variant);
  PollFor(10);
  for (int failure = 0; failure < 3; ++failure) {
    simulator->FailUtility();
    EXPECT_GT(StepsUntilOnBattery(3), 0) << "at the first status reading";
    simulator->RestoreUtility();
    PollFor(3);
  }
  const auto asked = [this] { return std::count(line->written.begin(), line->written.end(), "G"); };
  EXPECT_GE(asked(), 3);

  events.changes.clear();
  eventLog.lines.clear();
  const auto before = asked();
  Request("Self Test");
  PollFor(20);
  EXPECT_GE(asked() - before, 8) << "G not asked at every status reading of the 10 s test";
  EXPECT_FALSE(events.Saw("On Battery", 1));
  EXPECT_EQ(TimesLogged(kHeldForSelfTest), 1u);
  EXPECT_EQ(Variable("Self-Test Result").NewValue, "Passed");
  // A real failure afterwards is one.
  simulator->FailUtility();
  EXPECT_GT(StepsUntilOnBattery(3), 0);
}

// ---------------------------------------------------------------------------------------------
// Contact closure through the real serial port, its modem lines replaced.

struct ContactCase {
  std::string stem;
  int mode;
  bool ctsOnBattery;  // the CTS state that means "on battery"
  bool dcdLow;        // the DCD state that means "battery low"
};

class ContactDriver : public DriverRun, public testing::WithParamInterface<ContactCase> {};

TEST_P(ContactDriver, ModemLinesDriveTheVariablesAndEvents) {
  const ContactCase& c = GetParam();
  ASSERT_EQ(Load(c.stem), c.mode);
  gw::test::PseudoTerminal pty;
  auto lines = std::make_shared<gw::test::FakeModemLines>();
  CSerialOptions options;
  options.lowerRtsAtOnce = true;
  options.modemLines = lines;
  auto port = CSerialPort::Open(pty.Path(), 2400, 'N', 8, 1, 0, options);
  ASSERT_TRUE(port->IsOpen());
  CSerialPortLine serial(*port);
  CPollCycle poll({lock, &serial, variables, events, notices, host, status});
  poll.SetMode(c.mode);

  auto setLines = [&](bool onBattery, bool batteryLow) {
    int state = 0;
    if (onBattery == c.ctsOnBattery) state |= TIOCM_CTS;
    if (batteryLow == c.dcdLow) state |= TIOCM_CAR;
    lines->SetInputs(state);
  };
  auto step = [&] {
    std::lock_guard<CRecursiveLock> guard(lock);  // as the poll step holds it
    CCommandSelection selection;
    EXPECT_EQ(poll.PollUps(selection), 0);
  };

  setLines(false, false);
  step();
  EXPECT_EQ(Variable("Power Source").NewValue, "Utility");
  EXPECT_EQ(Variable("Battery Condition").NewValue, "Normal");
  EXPECT_TRUE(events.changes.empty());

  setLines(true, false);
  step();
  EXPECT_EQ(Variable("Power Source").NewValue, "Battery");
  EXPECT_TRUE(events.Saw("On Battery", 1));
  EXPECT_EQ(status.PowerSource, "1");
  EXPECT_EQ(notices.OfCode(201).size(), 1u);

  setLines(true, true);
  step();
  EXPECT_EQ(Variable("Battery Condition").NewValue, "Low");
  EXPECT_TRUE(events.Saw("Battery Low", 1));
  EXPECT_EQ(status.Battery, "1");

  setLines(false, false);
  step();
  EXPECT_TRUE(events.Saw("On Battery", 0));
  EXPECT_TRUE(events.Saw("Battery Low", 0));
}

INSTANTIATE_TEST_SUITE_P(Modes, ContactDriver,
                         testing::Values(ContactCase{"ccnono", UPS_MODE_NONO, false, false},
                                         ContactCase{"ccnonc", UPS_MODE_NONC, false, true},
                                         ContactCase{"ccncno", UPS_MODE_NCNO, true, false},
                                         ContactCase{"ccncnc", UPS_MODE_NCNC, true, true}),
                         [](const testing::TestParamInfo<ContactCase>& info) {
                           return info.param.stem;
                         });

// ---------------------------------------------------------------------------------------------
// The real upssim program on its pseudo-terminal.

constexpr int kProgramTimeoutMs = 20000;  // only a broken program ever waits this long

std::string ReadLine(int fd) {
  std::string line;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kProgramTimeoutMs) <= 0) break;
    char c;
    const ssize_t count = ::read(fd, &c, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

// One upssim process, its standard input and output on pipes.
class UpsSimProcess {
 public:
  explicit UpsSimProcess(const std::string& protocol) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::vector<std::string> store{UPSSIM_PROGRAM, "--protocol", protocol};
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, UPSSIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_stdin = input[1];
    m_stdout = output[0];
    if (m_pid > 0) m_port = ReadLine(m_stdout);
  }
  ~UpsSimProcess() {
    if (m_pid > 0) {
      Command("quit");
      ::close(m_stdin);
      m_stdin = -1;
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == 0) {
        gw::CurrentSystemActions().SendSignal(m_pid, SIGTERM);  // our own child only
        ::waitpid(m_pid, &status, 0);
      }
    }
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_stdout >= 0) ::close(m_stdout);
  }
  UpsSimProcess(const UpsSimProcess&) = delete;
  UpsSimProcess& operator=(const UpsSimProcess&) = delete;

  const std::string& Port() const { return m_port; }
  std::string Command(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(m_stdin, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    return ReadLine(m_stdout);
  }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_stdout = -1;
  std::string m_port;
};

class UpsSimProgram : public DriverRun {
 protected:
  // Polls until `done` holds or `limit` steps have passed; returns whether it held.
  template <typename Done>
  bool PollUntil(CPollCycle& poll, int limit, Done done) {
    for (int i = 0; i < limit; ++i) {
      std::lock_guard<CRecursiveLock> guard(lock);
      CCommandSelection selection;
      poll.PollUps(selection);
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(UpsSimProgram, Q1DriverOverThePseudoTerminal) {
  UpsSimProcess upssim("q1");
  ASSERT_FALSE(upssim.Port().empty());
  ASSERT_EQ(Load("q1line"), UPS_MODE_SMART);
  auto port = CSerialPort::Open(upssim.Port(), 2400, 'N', 8, 1, 0);
  ASSERT_TRUE(port->IsOpen());
  CSerialPortLine serial(*port);
  CPollCycle poll({lock, &serial, variables, events, notices, host, status});

  ASSERT_TRUE(PollUntil(poll, 6, [&] { return DriverTables.InitPendingCount == 0 &&
                                              notices.OfCode(201).size() >= 2; }));
  EXPECT_NEAR(Number("Input Voltage"), 230.0, 15.0);
  EXPECT_EQ(Variable("Rated Voltage").NewValue, "230.0");

  ASSERT_EQ(upssim.Command("utility-fail"), "OK");
  ASSERT_TRUE(PollUntil(poll, 5, [&] { return events.Saw("On Battery", 1); }));
  EXPECT_EQ(Variable("Input Voltage").NewValue, "0.0");
  EXPECT_FALSE(eventLog.lines.empty());
  ASSERT_EQ(upssim.Command("utility-return"), "OK");
  ASSERT_TRUE(PollUntil(poll, 5, [&] { return events.Saw("On Battery", 0); }));

  ASSERT_EQ(upssim.Command("stop-answering"), "OK");
  ASSERT_TRUE(PollUntil(poll, 11, [&] { return status.CommunicationsLost == 1; }));
  EXPECT_TRUE(events.Saw("Communications Lost", 1));
  ASSERT_EQ(upssim.Command("resume"), "OK");
  ASSERT_TRUE(PollUntil(poll, 3, [&] { return status.CommunicationsLost == 0; }));
  EXPECT_TRUE(events.Saw("Communications Lost", 0));
}

TEST_F(UpsSimProgram, SmartDriverOverThePseudoTerminal) {
  UpsSimProcess upssim("smart");
  ASSERT_FALSE(upssim.Port().empty());
  ASSERT_EQ(Load("smartsig"), UPS_MODE_SMART);
  auto port = CSerialPort::Open(upssim.Port(), 2400, 'N', 8, 1, 0);
  ASSERT_TRUE(port->IsOpen());
  CSerialPortLine serial(*port);
  CPollCycle poll({lock, &serial, variables, events, notices, host, status});

  ASSERT_TRUE(PollUntil(poll, 4, [&] { return Variable("Firmware Revision").Value == "1.0"; }));
  // The readings themselves are compared with the simulated state in process (above): over a
  // real line a late answer can be taken for the next request's, which this test need not see.
  ASSERT_TRUE(PollUntil(poll, 12, [&] { return Variable("Power Source").NewValue == "Utility" &&
                                               notices.OfCode(201).size() >= 3; }));

  ASSERT_EQ(upssim.Command("utility-fail"), "OK");
  ASSERT_TRUE(PollUntil(poll, 25, [&] { return events.Saw("On Battery", 1); }));
  ASSERT_EQ(upssim.Command("utility-return"), "OK");
  ASSERT_TRUE(PollUntil(poll, 25, [&] { return events.Saw("On Battery", 0); }));
  EXPECT_EQ(status.CommunicationsLost, 0);
}

}  // namespace
