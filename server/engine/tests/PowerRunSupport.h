// The whole power path of the server against the simulated UPS, on a manual clock: the shipped
// smart driver, the real poll cycle, the real events and the shutdown countdown, and the
// recording stand-in for the operating-system shutdown. The power-failure event (and the
// communications event) ask for the operating-system shutdown after OSDelay seconds; no other
// action runs. Header-only.
#pragma once

#include "EventTestSupport.h"
#include "PollFakes.h"
#include "ShippedDriverSupport.h"
#include "server/engine/PollCycle.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace powerrun {

using namespace drivertest;

// The seeds of the generated timelines asked for instead of the suite's own: GW_TIMELINE_SEED=n
// runs seed n alone, GW_TIMELINE_SEEDS=from-to a sweep (end to end too).
struct SeedRange {
  std::uint32_t from;
  std::uint32_t to;
};
inline std::optional<SeedRange> SeedsAsked() {
  if (const char* only = std::getenv("GW_TIMELINE_SEED"); only != nullptr && *only != '\0') {
    const auto seed = static_cast<std::uint32_t>(std::strtoul(only, nullptr, 10));
    return SeedRange{seed, seed};
  }
  if (const char* range = std::getenv("GW_TIMELINE_SEEDS"); range != nullptr && *range != '\0') {
    char* dash = nullptr;
    const auto from = static_cast<std::uint32_t>(std::strtoul(range, &dash, 10));
    const auto to = *dash == '-' ? static_cast<std::uint32_t>(std::strtoul(dash + 1, nullptr, 10)) : from;
    return SeedRange{from, std::max(from, to)};
  }
  return std::nullopt;
}

// A smart unit of `volts` and `hertz` whose self-test moves it to battery for `testSeconds`.
inline UpsVariant TestingUnit(int volts, int hertz, int testSeconds) {
  UpsVariant variant;
  variant.selfTestTransfer = true;
  variant.selfTestSeconds = testSeconds;
  variant.nominalVolts = volts;
  variant.nominalHertz = hertz;
  return variant;
}

// The line to the simulated UPS; `dropAnswer`, when set, is asked for each request (with the one
// written before it) whether its answer is lost on the line.
class FaultyLine : public SimulatorLine {
 public:
  using SimulatorLine::SimulatorLine;
  std::int32_t Write(const char* text, std::int32_t length, std::int32_t timeout) override {
    const std::string request(text, static_cast<std::size_t>(length));
    m_drop = dropAnswer && dropAnswer(request, m_previous);
    m_previous = request;
    return SimulatorLine::Write(text, length, timeout);
  }
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t timeout) override {
    if (!m_drop) {
      const std::int32_t got = SimulatorLine::Read(buffer, size, timeout);
      if (got <= 0) ++waits;
      return got;
    }
    m_drop = false;
    SimulatorLine::FlushInput();
    buffer[0] = '\0';
    ++waits;
    return 0;
  }
  std::function<bool(const std::string& request, const std::string& previous)> dropAnswer;
  // Reads that met silence: on a real line each waits out its time-out (a second).
  int waits = 0;

 private:
  bool m_drop = false;
  std::string m_previous;
};

class PowerRun : public eventtest::EngineFixture {
 protected:
  static constexpr std::int32_t kOsDelay = 10;
  static constexpr double kStep = 0.5;  // seconds: the smart driver's poll interval
  static constexpr double kSelfTestLength = 30.0;  // the smart driver's SelfTestLength

  // `commsShutdown`: the communications event asks for the operating-system shutdown too.
  void Start(const UpsVariant& variant, std::uint32_t seed = 3, const std::string& stem = "smartsig",
             UpsProtocol protocol = UpsProtocol::Smart, bool commsShutdown = true) {
    simulator = std::make_unique<UpsSimulator>(protocol, seed, variant);
    line = std::make_unique<FaultyLine>(*simulator);
    poll = std::make_unique<CPollCycle>(CPollParts{*lock, line.get(), variables, events, recorder, host, status});
    poll->SetClock(clock);
    poll->SetControlOutcomes(&countdown);
    std::lock_guard guard(*lock);
    ASSERT_EQ(LoadShippedDriver(stem, variables), UPS_MODE_SMART);
    for (int i = 0; i < DriverTables.EventCount; ++i) DriverTables.Events[static_cast<std::size_t>(i)].ActionMask = "00000000";
    for (const char* name : {"On Battery", "Communications Lost"}) {
      if (!commsShutdown && std::string(name) == "Communications Lost") continue;
      const int index = EventNamed(name);
      ASSERT_GE(index, 0) << name;
      CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(index)];
      event.ActionMask = "00010000";
      event.OSDelay = kOsDelay;
    }
  }

  // Another unit of `variant` replaces the simulated one on the port (out of its protocol mode, as
  // a unit just plugged in is).
  void ReplaceUnit(const UpsVariant& variant, std::uint32_t seed, UpsProtocol protocol = UpsProtocol::Smart) {
    auto next = std::make_unique<UpsSimulator>(protocol, seed, variant);
    line->Plug(*next);
    simulator = std::move(next);
  }

  // Seconds since the start on the clock.
  double Now() const { return static_cast<double>(clock->Now().count()) / 1000.0; }

  // One poll step, then `seconds` pass for the unit and the clock; the countdown's tick, when one
  // fell due, has run before this returns.
  void Step(double seconds = kStep) {
    {
      std::lock_guard guard(*lock);
      CCommandSelection selection;
      poll->PollUps(selection);
    }
    simulator->Advance(seconds);
    clock->Advance(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
    Settle();
    if (!shutdownAt && countdown.ShutdownBegun()) shutdownAt = Now();
  }
  // Steps for `seconds`.
  void Run(double seconds) {
    const double until = Now() + seconds - kStep / 2;
    while (Now() < until) Step();
  }
  // Waits until the countdown timer, when there is one, sleeps again or has ended.
  void Settle() {
    for (int waited = 0; waited < 3000; ++waited) {
      {
        std::lock_guard guard(*lock);
        if (!countdown.CountdownRunning()) return;
      }
      if (clock->WaitForSleepers(1, std::chrono::milliseconds(10))) return;
    }
    ADD_FAILURE() << "the countdown timer did not settle at " << Now() << " s";
  }
  void Request(const std::string& control) {
    std::lock_guard guard(*lock);
    const int index = ControlNamed(control);
    ASSERT_GE(index, 0) << control;
    ASSERT_EQ(RequestUserControl(index, 0), 1);
  }
  std::int32_t State(const std::string& event) {
    std::lock_guard guard(*lock);
    return EventState(event);
  }
  bool OsShutdownStarted() {
    osShutdown.WaitFinished();
    return !Started().empty();
  }
  // A fault at `faultAt` was acted on: On Battery, and the operating-system shutdown OSDelay
  // after it, within a poll bound.
  void ExpectShutdownAfter(double faultAt) {
    EXPECT_EQ(State("On Battery"), 1);
    ASSERT_TRUE(shutdownAt) << "no operating-system shutdown";
    EXPECT_GE(*shutdownAt - faultAt, kOsDelay);
    EXPECT_LE(*shutdownAt - faultAt, kOsDelay + 2.0);
    EXPECT_TRUE(OsShutdownStarted());
  }
  // A real failure now is one: On Battery, and the operating-system shutdown OSDelay after it.
  void ExpectARealFailureIsOne() {
    const double failedAt = Now();
    simulator->FailUtility();
    Run(15);
    ExpectShutdownAfter(failedAt);
  }
  // A fault at `faultAt` during a test that began at `testAt`, the unit naming its test throughout:
  // On Battery, and the operating-system shutdown at most SelfTestLength, OSDelay and two poll
  // steps after the test began, never before OSDelay after the fault.
  void ExpectShutdownWithinTheTestsBound(double testAt, double faultAt) {
    EXPECT_EQ(State("On Battery"), 1);
    ASSERT_TRUE(shutdownAt) << "no operating-system shutdown";
    EXPECT_GE(*shutdownAt - faultAt, kOsDelay);
    EXPECT_LE(*shutdownAt - testAt, kSelfTestLength + kOsDelay + 2 * kStep + 1.0);
    EXPECT_TRUE(OsShutdownStarted());
  }
  // How often the event log says `text` ("On Battery", "Communications Restored", ...).
  std::size_t Logged(const std::string& text) const {
    const auto texts = EventLogTexts();
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
  }

  polltest::RecordingEventLog variableLog;
  CVariableUpdate variables{status, recorder, variableLog};
  polltest::RecordingHost host;
  std::unique_ptr<UpsSimulator> simulator;
  std::unique_ptr<FaultyLine> line;
  std::unique_ptr<CPollCycle> poll;
  // When the operating-system shutdown began, in seconds on the clock.
  std::optional<double> shutdownAt;
};

}  // namespace powerrun
