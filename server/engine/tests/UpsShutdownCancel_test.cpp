// The shutdown countdown and the poll cycle together, against the simulated UPS that keeps an
// accepted shutdown until it is cancelled: the power fails, the countdown asks the UPS for its
// shutdown at 5 seconds left, the power returns. Either the UPS's shutdown is taken back, or the
// operating-system shutdown goes ahead; never a running machine behind a set UPS shutdown.
#include "EventTestSupport.h"
#include "PollFakes.h"
#include "ShippedDriverSupport.h"
#include "server/engine/PollCycle.h"

namespace {

using namespace drivertest;

// The line to a unit that answers no control and, with `ignoreCancel`, does not carry out "C"
// either: its shutdown stands, as its status shows. With `echoCancel` the unit answers "C" with
// the request itself, whether it carries it out or not.
class CancelDeafLine : public SimulatorLine {
 public:
  using SimulatorLine::SimulatorLine;
  std::int32_t Write(const char* text, std::int32_t length, std::int32_t timeout) override {
    const bool cancel = std::string_view(text, static_cast<std::size_t>(length)) == "C\r";
    if (cancel && echoCancel) m_echo = "C\r";
    if (ignoreCancel && cancel) {
      written.emplace_back(text, static_cast<std::size_t>(length));
      return length;
    }
    return SimulatorLine::Write(text, length, timeout);
  }
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t timeout) override {
    if (m_echo.empty()) return SimulatorLine::Read(buffer, size, timeout);
    const auto count = static_cast<std::int32_t>(std::min(m_echo.size(), static_cast<std::size_t>(size)));
    std::memcpy(buffer, m_echo.data(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    m_echo.clear();
    return count;
  }
  bool ignoreCancel = false;
  bool echoCancel = false;

 private:
  std::string m_echo;
};

class UpsShutdownCancelRun : public eventtest::EngineFixture {
 protected:
  void Start(const std::string& stem, UpsProtocol protocol, UpsVariant variant) {
    variant.holdShutdown = true;
    simulator = std::make_unique<UpsSimulator>(protocol, 3, variant);
    line = std::make_unique<CancelDeafLine>(*simulator);
    poll = std::make_unique<CPollCycle>(CPollParts{*lock, line.get(), variables, feed, recorder, host, status});
    poll->SetClock(clock);
    poll->SetControlOutcomes(&countdown);
    std::lock_guard guard(*lock);
    ASSERT_EQ(LoadShippedDriver(stem, variables), UPS_MODE_SMART);
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      std::lock_guard guard(*lock);
      CCommandSelection selection;
      poll->PollUps(selection);
      simulator->Advance(0.2);
    }
  }
  // Poll steps until the control `name` has run (at most `limit` steps).
  void RunControl(const std::string& name, int limit = 40) {
    const int index = ControlNamed(name);
    ASSERT_GE(index, 0) << name;
    for (int i = 0; i < limit && DriverTables.UserControls[static_cast<std::size_t>(index)].Requested; ++i) Steps(1);
    EXPECT_EQ(DriverTables.UserControls[static_cast<std::size_t>(index)].Requested, 0) << name;
  }
  // The power fails, and the countdown asks for the UPS's shutdown at 5 seconds left; the poll
  // cycle sends it.
  void CountdownAsksForTheUpsShutdown() {
    simulator->FailUtility();
    Steps(20);
    {
      std::lock_guard guard(*lock);
      countdown.AddRequester(10);
      countdown.RequestUpsShutdown(120);
    }
    clock->Advance(std::chrono::milliseconds(5000));
    ASSERT_TRUE(lock->WaitFor([&] { return DriverTables.WaitingUserControls > 0; }));
    ASSERT_TRUE(clock->WaitForSleepers(1));
    RunControl(DriverTables.UserControls[static_cast<std::size_t>(DriverTables.ShutdownControl)].Name);
  }
  // The power returns, and the event withdraws its request.
  void PowerReturns() {
    simulator->RestoreUtility();
    Steps(1);
    std::lock_guard guard(*lock);
    countdown.WithdrawRequester();
  }
  void PowerFailsAndReturns() {
    ASSERT_NO_FATAL_FAILURE(CountdownAsksForTheUpsShutdown());
    ASSERT_TRUE(simulator->Readings().shutdownActive) << "the UPS took the shutdown";
    PowerReturns();
  }
  bool Logged(const std::string& text) const {
    const auto texts = EventLogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // What the poll cycle wrote to the event log (the UPS's answers to controls).
  bool PollLogged(const std::string& text) const {
    return std::any_of(variableLog.lines.begin(), variableLog.lines.end(),
                       [&text](const polltest::EventLine& line) { return line.text == text; });
  }

  polltest::RecordingEventLog variableLog;
  CVariableUpdate variables{status, recorder, variableLog};
  ConditionEventFeed feed;
  polltest::RecordingHost host;
  std::unique_ptr<UpsSimulator> simulator;
  std::unique_ptr<CancelDeafLine> line;
  std::unique_ptr<CPollCycle> poll;
};

TEST_F(UpsShutdownCancelRun, Q1UpsThatAcceptsTheCancelKeepsTheMachineRunning) {
  for (const ControlAnswer answer : {ControlAnswer::Ack, ControlAnswer::Ok}) {
    SCOPED_TRACE(static_cast<int>(answer));
    UpsVariant variant;
    variant.controls = answer;
    Start("q1line", UpsProtocol::Q1, variant);
    ASSERT_NO_FATAL_FAILURE(PowerFailsAndReturns());
    RunControl("Cancel Shutdown");
    EXPECT_EQ(line->written.back().substr(0, 1), "C") << "the cancel went out last";
    EXPECT_FALSE(simulator->Readings().shutdownActive) << "the UPS's shutdown was taken back";
    EXPECT_TRUE(Logged("Cancelling the UPS shutdown"));
    EXPECT_TRUE(Logged("UPS shutdown cancelled"));
    EXPECT_FALSE(countdown.CountdownRunning());
    EXPECT_EQ(status.ShutdownSecondsLeft, -1);
    clock->Advance(std::chrono::milliseconds(60000));
    EXPECT_FALSE(countdown.ShutdownBegun());
    EXPECT_FALSE(osShutdown.Started());
  }
}

// A unit that answers no control shows in its status's shutdown-active bit whether the cancel
// took: the bit cleared keeps the machine running, the bit still set lets the shutdown go ahead.
// A unit that echoes the cancel ("C" to "C", a request it does not know) has answered nothing
// either, and is judged the same way. (A shutdown that went ahead stays begun: one per run.)
class UnansweredCancel : public UpsShutdownCancelRun, public testing::WithParamInterface<bool> {};

TEST_P(UnansweredCancel, Q1UpsIsJudgedByItsShutdownStatus) {
  const bool echoed = GetParam();
  for (const bool cancelTaken : {true, false}) {
    SCOPED_TRACE(cancelTaken ? "cancel carried out" : "cancel ignored");
    Start("q1line", UpsProtocol::Q1, UpsVariant{});
    line->ignoreCancel = !cancelTaken;
    line->echoCancel = echoed;
    ASSERT_NO_FATAL_FAILURE(PowerFailsAndReturns());
    RunControl("Cancel Shutdown");
    EXPECT_FALSE(countdown.ShutdownBegun()) << "the next status reading decides";
    Steps(1);
    EXPECT_EQ(simulator->Readings().shutdownActive, !cancelTaken);
    EXPECT_EQ(countdown.ShutdownBegun(), !cancelTaken);
    if (cancelTaken) {
      EXPECT_TRUE(Logged("UPS shutdown cancelled"));
      EXPECT_FALSE(countdown.CountdownRunning());
      clock->Advance(std::chrono::milliseconds(60000));
      EXPECT_FALSE(osShutdown.Started());
      continue;
    }
    EXPECT_TRUE(Logged("Operating system shutdown goes ahead: the UPS did not answer the cancel of its shutdown and "
                       "its status still shows it"));
    osShutdown.WaitFinished();
    EXPECT_EQ(Started().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(CancelAnswer, UnansweredCancel, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "echoed" : "silent");
                         });

// The cancel comes right after the shutdown went out, before any status reading: the cancel
// control waits for one, which shows the shutdown set, and the reading after the silent cancel
// shows it taken back; the machine runs on.
TEST_F(UpsShutdownCancelRun, Q1UpsThatStaysSilentRightAfterItsShutdownIsJudgedByTheNextReadings) {
  Start("q1line", UpsProtocol::Q1, UpsVariant{});
  ASSERT_NO_FATAL_FAILURE(CountdownAsksForTheUpsShutdown());
  ASSERT_EQ(line->written.back().substr(0, 1), "S") << "the shutdown went out last";
  simulator->RestoreUtility();
  {
    std::lock_guard guard(*lock);
    countdown.WithdrawRequester();
  }
  const std::size_t sent = line->written.size();
  for (int i = 0; i < 10 && line->written.back() != "C\r"; ++i) Steps(1);
  ASSERT_GE(line->written.size(), sent + 2);
  EXPECT_EQ(line->written[sent], "Q1\r") << "a status reading before the cancel";
  EXPECT_EQ(line->written.back(), "C\r");
  EXPECT_FALSE(countdown.ShutdownBegun()) << "the next status reading decides";
  Steps(1);
  EXPECT_FALSE(simulator->Readings().shutdownActive);
  EXPECT_TRUE(Logged("UPS shutdown cancelled"));
  EXPECT_FALSE(countdown.CountdownRunning());
  clock->Advance(std::chrono::milliseconds(60000));
  EXPECT_FALSE(countdown.ShutdownBegun());
  EXPECT_FALSE(osShutdown.Started());
}

// A Q1 unit that does not know its controls echoes them back ("S.5" to "S.5") and carries none
// out. The echo is no answer: the status reading after the shutdown shows none set, so nothing is
// left to cancel, and the power's return (also a cancel that comes before that reading) ends the
// countdown without a cancel sent; the machine runs on.
TEST_F(UpsShutdownCancelRun, Q1UpsThatEchoesTheShutdownHasNoneToCancel) {
  for (const bool cancelBeforeTheReading : {false, true}) {
    SCOPED_TRACE(cancelBeforeTheReading ? "cancel before the status reading" : "cancel after it");
    variableLog.lines.clear();
    UpsVariant variant;
    variant.controls = ControlAnswer::Echo;
    Start("q1line", UpsProtocol::Q1, variant);
    ASSERT_NO_FATAL_FAILURE(CountdownAsksForTheUpsShutdown());
    ASSERT_EQ(line->written.back().substr(0, 1), "S") << "the shutdown went out last";
    if (cancelBeforeTheReading) {
      std::lock_guard guard(*lock);
      countdown.WithdrawRequester();
      EXPECT_TRUE(countdown.CountdownRunning()) << "the status decides";
    }
    Steps(1);
    EXPECT_TRUE(PollLogged("Shutdown UPS not taken: the UPS echoed the request and its status shows no shutdown"));
    if (!cancelBeforeTheReading) PowerReturns();
    EXPECT_FALSE(countdown.CountdownRunning());
    EXPECT_EQ(status.ShutdownSecondsLeft, -1);
    Steps(3);
    EXPECT_EQ(std::count(line->written.begin(), line->written.end(), "C\r"), 0) << "nothing to cancel";
    clock->Advance(std::chrono::milliseconds(60000));
    EXPECT_FALSE(countdown.ShutdownBegun());
    EXPECT_FALSE(osShutdown.Started());
    EXPECT_FALSE(Logged("Operating system shutdown goes ahead: the UPS refused to cancel its shutdown"));
    for (const polltest::EventLine& logged : variableLog.lines) {
      EXPECT_EQ(logged.text.find("taken as set"), std::string::npos) << logged.text;
    }
  }
}

// A smart unit that drops out of smart mode (its own power cycle) just before the countdown's soft
// shutdown: a reading meets silence, then the shutdown does too. It reached nobody: "Y" goes out
// at once, and the shutdown waits for a reading of the unit's status. With the power back by
// then, the event's request is withdrawn and the shutdown never goes again: the machine runs on.
// With the power still gone it goes again, and the UPS takes it.
TEST_F(UpsShutdownCancelRun, SmartUnitGoneBeforeTheShutdownIsAskedAgainAfterItsStatus) {
  for (const bool powerBack : {true, false}) {
    SCOPED_TRACE(powerBack ? "the power back meanwhile" : "the power still gone");
    variableLog.lines.clear();
    Start("smartsig", UpsProtocol::Smart, UpsVariant{});
    feed.onChange = [this](const std::string& name, int state) {
      if (name == "On Battery" && state == 0) countdown.WithdrawRequester();
    };
    simulator->FailUtility();
    Steps(20);
    ASSERT_EQ(EventState("On Battery"), 1);
    {
      std::lock_guard guard(*lock);
      countdown.AddRequester(10);
      countdown.RequestUpsShutdown(120);
    }
    ASSERT_TRUE(simulator->LeaveProtocolMode());
    Steps(1);  // a reading meets silence
    clock->Advance(std::chrono::milliseconds(5000));
    ASSERT_TRUE(lock->WaitFor([&] { return DriverTables.WaitingUserControls > 0; }));
    ASSERT_TRUE(clock->WaitForSleepers(1));
    if (powerBack) simulator->RestoreUtility();
    const std::size_t sent = line->written.size();
    Steps(1);
    ASSERT_EQ(line->written.at(sent), "S");
    Steps(1);
    EXPECT_EQ(line->written.at(sent + 1), "Y") << "the unit is put back at once";
    Steps(6);
    const auto shutdowns = std::count(line->written.begin() + static_cast<std::ptrdiff_t>(sent), line->written.end(), "S");
    EXPECT_FALSE(PollLogged("Soft Shutdown taken as set without an answer from the UPS"));
    if (powerBack) {
      EXPECT_EQ(shutdowns, 1) << "not sent again";
      EXPECT_EQ(EventState("On Battery"), 0);
      EXPECT_FALSE(countdown.CountdownRunning());
      EXPECT_FALSE(simulator->Readings().shutdownActive);
      clock->Advance(std::chrono::milliseconds(60000));
      EXPECT_FALSE(countdown.ShutdownBegun());
      EXPECT_FALSE(osShutdown.Started());
      continue;
    }
    EXPECT_EQ(shutdowns, 2);
    const auto again = std::find(line->written.begin() + static_cast<std::ptrdiff_t>(sent) + 1, line->written.end(), "S");
    EXPECT_NE(std::find(line->written.begin() + static_cast<std::ptrdiff_t>(sent) + 1, again, "Q"), again)
        << "a status reading before it";
    EXPECT_TRUE(simulator->Readings().shutdownActive) << "the UPS took it";
    EXPECT_EQ(countdown.UpsShutdownState(), CShutdownCountdown::UpsShutdown::Set);
  }
}

// The same unit dropping out of smart mode after its last reading was answered: the soft
// shutdown is the first request to meet its silence. The request after it tells what the
// silence was. Silent as well: the shutdown went into a unit that had just gone, reached
// nobody, and is decided as above by the status read once "Y" has put the unit back (power back:
// withdrawn, never sent again, no operating-system shutdown; power still gone: sent again and
// taken). Answered: the unit was there and silent to the shutdown alone, which then holds as
// one taken in silence (the protocol cannot take it back: the power's return lets the
// operating-system shutdown go ahead).
struct SilentShutdownCase {
  const char* name;
  bool unitGone;  // else the unit stays in smart mode and leaves only "S" unanswered
  bool powerBack;
};

void PrintTo(const SilentShutdownCase& c, std::ostream* out) { *out << c.name; }

class SilentShutdown : public UpsShutdownCancelRun, public testing::WithParamInterface<SilentShutdownCase> {};

TEST_P(SilentShutdown, TheRequestAfterTheShutdownTellsWhetherTheUnitHeardIt) {
  const SilentShutdownCase& c = GetParam();
  UpsVariant variant;
  if (!c.unitGone) variant.silentTo = "S";
  Start("smartsig", UpsProtocol::Smart, variant);
  feed.onChange = [this](const std::string& name, int state) {
    if (name == "On Battery" && state == 0) countdown.WithdrawRequester();
  };
  simulator->FailUtility();
  Steps(20);
  ASSERT_EQ(EventState("On Battery"), 1);
  {
    std::lock_guard guard(*lock);
    countdown.AddRequester(10);
    countdown.RequestUpsShutdown(120);
  }
  clock->Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(lock->WaitFor([&] { return DriverTables.WaitingUserControls > 0; }));
  ASSERT_TRUE(clock->WaitForSleepers(1));
  if (c.unitGone) {
    ASSERT_TRUE(simulator->LeaveProtocolMode());
  }
  if (c.powerBack) simulator->RestoreUtility();
  // Whole poll steps, as the poll timer runs them: what the poll cycle sleeps after each is summed
  // up to the reading that shows the power back.
  const std::size_t sent = line->written.size();
  std::int64_t slept = 0;
  std::int64_t sleptUntilPowerBack = -1;
  for (int i = 0; i < 9; ++i) {
    slept += poll->PollStep();
    simulator->Advance(0.2);
    if (sleptUntilPowerBack < 0 && EventState("On Battery") == 0) sleptUntilPowerBack = slept;
  }
  ASSERT_EQ(line->written.at(sent), "S");
  const auto from = line->written.begin() + static_cast<std::ptrdiff_t>(sent);
  const auto shutdowns = std::count(from, line->written.end(), "S");
  if (c.unitGone) {
    EXPECT_EQ(line->written.at(sent + 2), "Y") << "put back after the second unanswered request";
    EXPECT_FALSE(PollLogged("Soft Shutdown taken as set without an answer from the UPS"));
    if (c.powerBack) {
      EXPECT_EQ(shutdowns, 1) << "not sent again";
      EXPECT_EQ(EventState("On Battery"), 0);
      // The countdown asked for the shutdown with 5 s left, and it went out at most one poll
      // interval later; the shutdown and the request after it each cost the read time-out. The
      // steps that put the unit back and read its status come without the poll interval, so the
      // power's return is read before the countdown ends.
      ASSERT_GE(sleptUntilPowerBack, 0);
      EXPECT_LT(poll->PollInterval() + 2 * CPollCycle::kReadTimeout + sleptUntilPowerBack,
                CShutdownCountdown::kTickMilliseconds)
          << "slept " << sleptUntilPowerBack << " ms";
      EXPECT_FALSE(countdown.CountdownRunning());
      EXPECT_FALSE(simulator->Readings().shutdownActive);
      clock->Advance(std::chrono::milliseconds(60000));
      EXPECT_FALSE(countdown.ShutdownBegun());
      EXPECT_FALSE(osShutdown.Started());
      return;
    }
    EXPECT_EQ(shutdowns, 2);
    const auto again = std::find(from + 1, line->written.end(), "S");
    EXPECT_NE(std::find(from + 1, again, "Q"), again) << "a status reading before it";
    EXPECT_TRUE(simulator->Readings().shutdownActive) << "the UPS took it";
    EXPECT_EQ(countdown.UpsShutdownState(), CShutdownCountdown::UpsShutdown::Set);
    return;
  }
  // The unit answered the request after the shutdown: it heard the shutdown, which holds.
  EXPECT_EQ(shutdowns, 1);
  EXPECT_TRUE(PollLogged("Soft Shutdown taken as set without an answer from the UPS"));
  EXPECT_EQ(std::count(from, line->written.end(), "Y"), 0) << "the unit never left smart mode";
  if (!c.powerBack) {
    EXPECT_EQ(countdown.UpsShutdownState(), CShutdownCountdown::UpsShutdown::Set);
    EXPECT_FALSE(countdown.ShutdownBegun());
    return;
  }
  EXPECT_EQ(EventState("On Battery"), 0);
  EXPECT_TRUE(countdown.ShutdownBegun());
  EXPECT_TRUE(Logged("Operating system shutdown goes ahead: the UPS shutdown is set and the driver has no control to "
                     "cancel it"));
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    UnitAndPower, SilentShutdown,
    testing::Values(SilentShutdownCase{"unit_gone_power_back", true, true},
                    SilentShutdownCase{"unit_gone_power_still_out", true, false},
                    SilentShutdownCase{"silent_to_S_power_back", false, true},
                    SilentShutdownCase{"silent_to_S_power_still_out", false, false}),
    [](const testing::TestParamInfo<SilentShutdownCase>& info) { return std::string(info.param.name); });

// A smart unit answering its soft shutdown with "*" (with or without a line end) or with an
// answer the driver does not know may hold the shutdown: the cancel lets the operating-system
// shutdown go ahead (the protocol cannot take it back), never a running machine behind it.
struct SmartAnswerCase {
  const char* name;
  ShutdownAnswer answer;
  const char* logged;  // "" when the answer is an accepting one
};

void PrintTo(const SmartAnswerCase& c, std::ostream* out) { *out << c.name; }

class SmartShutdownAnswer : public UpsShutdownCancelRun, public testing::WithParamInterface<SmartAnswerCase> {};

TEST_P(SmartShutdownAnswer, TheUpsStillHoldsTheShutdownAndTheCancelLetsItGoAhead) {
  const SmartAnswerCase& c = GetParam();
  UpsVariant variant;
  variant.shutdownAnswer = c.answer;
  Start("smartsig", UpsProtocol::Smart, variant);
  ASSERT_NO_FATAL_FAILURE(PowerFailsAndReturns());
  for (const polltest::EventLine& line : variableLog.lines) {
    EXPECT_EQ(line.text.find("refused"), std::string::npos) << line.text;
  }
  if (*c.logged != '\0') {
    EXPECT_TRUE(PollLogged(c.logged));
  }
  EXPECT_TRUE(countdown.ShutdownBegun());
  EXPECT_TRUE(Logged("Operating system shutdown goes ahead: the UPS shutdown is set and the driver has no control "
                     "to cancel it"));
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    AnswerForms, SmartShutdownAnswer,
    testing::Values(SmartAnswerCase{"star_crlf", ShutdownAnswer::Star, ""},
                    SmartAnswerCase{"bare_star", ShutdownAnswer::BareStar, ""},
                    SmartAnswerCase{"unknown", ShutdownAnswer::Unknown,
                                    "Soft Shutdown taken as set on an unknown answer from the UPS: ERR"}),
    [](const testing::TestParamInfo<SmartAnswerCase>& info) { return std::string(info.param.name); });

// "NA" is a plain refusal: nothing is set, and the cancel ends the countdown.
TEST_F(UpsShutdownCancelRun, SmartUpsThatRefusesTheShutdownNeedsNoCancel) {
  Start("smartsig", UpsProtocol::Smart, UpsVariant{});
  simulator->FailUtility();
  Steps(20);
  {
    std::lock_guard guard(*lock);
    countdown.AddRequester(10);
    countdown.RequestUpsShutdown(120);
  }
  simulator->RestoreUtility();  // the soft shutdown is refused on line
  clock->Advance(std::chrono::milliseconds(5000));
  ASSERT_TRUE(lock->WaitFor([&] { return DriverTables.WaitingUserControls > 0; }));
  ASSERT_TRUE(clock->WaitForSleepers(1));
  RunControl("Soft Shutdown");
  EXPECT_TRUE(PollLogged("Soft Shutdown refused by the UPS: NA"));
  {
    std::lock_guard guard(*lock);
    countdown.WithdrawRequester();
  }
  EXPECT_FALSE(countdown.CountdownRunning());
  EXPECT_FALSE(countdown.ShutdownBegun());
  EXPECT_FALSE(simulator->Readings().shutdownActive);
}

// The smart protocol cannot take a shutdown back.
TEST_F(UpsShutdownCancelRun, SmartUpsWithoutACancelLetsTheShutdownGoAhead) {
  Start("smartsig", UpsProtocol::Smart, UpsVariant{});
  ASSERT_NO_FATAL_FAILURE(PowerFailsAndReturns());
  EXPECT_TRUE(simulator->Readings().shutdownActive);
  EXPECT_TRUE(countdown.ShutdownBegun());
  EXPECT_TRUE(Logged("Operating system shutdown goes ahead: the UPS shutdown is set and the driver has no control to "
                     "cancel it"));
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
}

// A UPS that refuses the shutdown has nothing set: the cancel ends the countdown as before.
TEST_F(UpsShutdownCancelRun, Q1UpsThatRefusedTheShutdownNeedsNoCancel) {
  UpsVariant variant;
  variant.controls = ControlAnswer::Nak;
  Start("q1line", UpsProtocol::Q1, variant);
  ASSERT_NO_FATAL_FAILURE(CountdownAsksForTheUpsShutdown());
  PowerReturns();
  EXPECT_FALSE(countdown.CountdownRunning());
  EXPECT_EQ(DriverTables.UserControls[static_cast<std::size_t>(ControlNamed("Cancel Shutdown"))].Requested, 0);
  EXPECT_FALSE(countdown.ShutdownBegun());
  EXPECT_FALSE(simulator->Readings().shutdownActive);
}

}  // namespace
