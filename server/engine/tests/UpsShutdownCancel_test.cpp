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

class UpsShutdownCancelRun : public eventtest::EngineFixture {
 protected:
  void Start(const std::string& stem, UpsProtocol protocol, UpsVariant variant) {
    variant.holdShutdown = true;
    simulator = std::make_unique<UpsSimulator>(protocol, 3, variant);
    line = std::make_unique<SimulatorLine>(*simulator);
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

  polltest::RecordingEventLog variableLog;
  CVariableUpdate variables{status, recorder, variableLog};
  ConditionEventFeed feed;
  polltest::RecordingHost host;
  std::unique_ptr<UpsSimulator> simulator;
  std::unique_ptr<SimulatorLine> line;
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

TEST_F(UpsShutdownCancelRun, Q1UpsThatStaysSilentLetsTheShutdownGoAhead) {
  Start("q1line", UpsProtocol::Q1, UpsVariant{});
  ASSERT_NO_FATAL_FAILURE(PowerFailsAndReturns());
  RunControl("Cancel Shutdown");
  EXPECT_TRUE(countdown.ShutdownBegun());
  EXPECT_TRUE(Logged("Operating system shutdown goes ahead: the UPS did not answer the cancel of its shutdown"));
  osShutdown.WaitFinished();
  EXPECT_EQ(Started().size(), 1u);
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
