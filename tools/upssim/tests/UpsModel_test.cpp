/*
 * Checks the simulated UPS against fixed numbers: its start values, seeded repeatability, slow
 * wandering on utility, battery drain and recharge, output loss on an empty battery, scheduled
 * shutdowns, battery tests, forced conditions, held input extremes and a timed power failure. Each
 * test builds its own model from kSeed. Time moves only through Advance, and the setters change
 * conditions. The tests then read Readings, LastTransferCause, LastTestResult and the event queue.
 * TakeEvents drains that queue, so each check on it sees only the events raised since the previous
 * call, which lets a test show that one step raised exactly one event.
 */
#include "UpsModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every model is seeded with this value, so each run sees the same random walk; the repeatability
// test compares it with kSeed + 1.
constexpr std::uint32_t kSeed = 42;

// Advances one second at a time until `done` holds or `limit` seconds have passed; returns the
// seconds taken, or -1 when the limit came first.
template <typename Done>
int AdvanceUntil(UpsModel& model, int limit, Done done) {
  // Counting starts at 1, so the result is the number of seconds advanced: done turning true after
  // the third Advance returns 3. done is checked only after a step, so a condition that already
  // holds still costs one second.
  for (int second = 1; second <= limit; ++second) {
    model.Advance(1);
    if (done()) return second;
  }
  return -1;
}

// Used where other events may be queued alongside the wanted one, so comparing the whole vector
// would be too strict.
bool Contains(const std::vector<UpsEvent>& events, UpsEvent wanted) {
  for (const UpsEvent e : events) {
    if (e == wanted) return true;
  }
  return false;
}

// A fresh model has a full battery, 30 % load, a floating battery voltage of 27.3, a 40-minute
// runtime, transfer cause 'O' and an empty event queue.
TEST(UpsModel, StartsAtNominalValues) {
  UpsModel model(kSeed);
  const UpsReadings r = model.Readings();
  EXPECT_DOUBLE_EQ(r.inputVoltage, 230.0);
  EXPECT_DOUBLE_EQ(r.outputVoltage, 230.0);
  EXPECT_DOUBLE_EQ(r.frequency, 50.0);
  EXPECT_DOUBLE_EQ(r.loadPercent, 30.0);
  EXPECT_DOUBLE_EQ(r.batteryCapacity, 100.0);
  EXPECT_NEAR(r.batteryVoltage, 27.3, 1e-9);
  EXPECT_NEAR(r.temperature, 30.4, 1e-9);
  EXPECT_EQ(r.runtimeMinutes, 40);
  EXPECT_TRUE(r.utilityPresent);
  EXPECT_TRUE(r.outputOn);
  EXPECT_TRUE(r.beeperOn);
  EXPECT_FALSE(r.batteryLow || r.overload || r.testRunning || r.shutdownActive);
  EXPECT_EQ(model.LastTransferCause(), 'O');
  EXPECT_TRUE(model.TakeEvents().empty());
}

TEST(UpsModel, SameSeedRepeatsTheRunAndAnotherSeedDoesNot) {
  UpsModel first(kSeed), second(kSeed), other(kSeed + 1);
  first.Advance(300);
  for (int i = 0; i < 300; ++i) second.Advance(1);  // sliced differently, same whole seconds
  other.Advance(300);
  const UpsReadings a = first.Readings(), b = second.Readings(), c = other.Readings();
  // Three hundred Advance(1) calls must give exactly equal readings to one Advance(300), so the
  // random draws depend only on whole seconds, not on how the calls split them.
  EXPECT_EQ(a.inputVoltage, b.inputVoltage);
  EXPECT_EQ(a.loadPercent, b.loadPercent);
  EXPECT_EQ(a.temperature, b.temperature);
  EXPECT_EQ(a.frequency, b.frequency);
  // A different seed has to change at least the input voltage and the load.
  EXPECT_NE(a.inputVoltage, c.inputVoltage);
  EXPECT_NE(a.loadPercent, c.loadPercent);
}

TEST(UpsModel, OnUtilityTheReadingsWanderSlowlyWithinPlausibleBands) {
  UpsModel model(kSeed);
  UpsReadings previous = model.Readings();
  double lowestInput = 1e9, highestInput = 0;
  // Four simulated hours are checked second by second: each reading stays inside its band and
  // moves less than a set step per second, such as under 1.5 V for the input.
  for (int second = 0; second < 4 * 3600; ++second) {
    model.Advance(1);
    const UpsReadings r = model.Readings();
    ASSERT_GE(r.inputVoltage, 215.0);
    ASSERT_LE(r.inputVoltage, 245.0);
    ASSERT_GE(r.frequency, 49.5);
    ASSERT_LE(r.frequency, 50.5);
    ASSERT_GE(r.loadPercent, 5.0);
    ASSERT_LE(r.loadPercent, 60.0);
    ASSERT_GE(r.temperature, 20.0);
    ASSERT_LE(r.temperature, 45.0);
    ASSERT_EQ(r.outputVoltage, r.inputVoltage);  // on line, the output follows the input
    ASSERT_LT(std::fabs(r.inputVoltage - previous.inputVoltage), 1.5);
    ASSERT_LT(std::fabs(r.loadPercent - previous.loadPercent), 1.0);
    ASSERT_LT(std::fabs(r.temperature - previous.temperature), 0.2);
    lowestInput = std::min(lowestInput, r.inputVoltage);
    highestInput = std::max(highestInput, r.inputVoltage);
    previous = r;
  }
  // The extremes must leave 229..231, so a walk stuck at 230 fails.
  EXPECT_LT(lowestInput, 229.0) << "the line voltage should move";
  EXPECT_GT(highestInput, 231.0);
  // On utility the battery stays full and no event is raised in four hours.
  EXPECT_DOUBLE_EQ(model.Readings().batteryCapacity, 100.0);
  EXPECT_TRUE(model.TakeEvents().empty());
}

TEST(UpsModel, BatteryDrainsOnBatteryThenRechargesOnUtility) {
  UpsModel model(kSeed);
  // Disconnecting raises UtilityFailed at once, with no Advance, and sets the transfer cause to
  // 'L'.
  model.SetUtilityConnected(false);
  EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::UtilityFailed});
  EXPECT_EQ(model.LastTransferCause(), 'L');
  UpsReadings r = model.Readings();
  EXPECT_EQ(r.inputVoltage, 0.0);
  EXPECT_EQ(r.frequency, 0.0);
  EXPECT_NEAR(r.outputVoltage, 230.0, 0.5);  // the inverter
  EXPECT_NEAR(r.batteryVoltage, 23.7, 1e-9);  // under load now, not floating

  double capacity = r.batteryCapacity;
  // Each minute must lose charge strictly; after ten minutes roughly 25 % is gone.
  for (int minute = 0; minute < 10; ++minute) {
    model.Advance(60);
    r = model.Readings();
    EXPECT_LT(r.batteryCapacity, capacity);
    capacity = r.batteryCapacity;
  }
  EXPECT_NEAR(capacity, 75.0, 5.0);  // about 2.5 % a minute at 30 % load
  // The estimate moves with the load too, but the lost charge dominates.
  EXPECT_LT(r.runtimeMinutes, 34);
  EXPECT_FALSE(r.batteryLow);

  // Runs for at most an hour until the low flag rises. The capacity must then sit less than 0.1
  // below kLowBatteryPercent, so the flag rises in the same second the threshold is crossed, and
  // BatteryLow is the only new event.
  const int toLow = AdvanceUntil(model, 3600, [&] { return model.Readings().batteryLow; });
  ASSERT_GT(toLow, 0);
  EXPECT_LT(model.Readings().batteryCapacity, UpsModel::kLowBatteryPercent);
  EXPECT_GT(model.Readings().batteryCapacity, UpsModel::kLowBatteryPercent - 0.1);
  EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::BatteryLow});

  model.SetUtilityConnected(true);
  EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::UtilityRestored});
  // Back on utility, the battery voltage is 26.0 plus 1.3 times the capacity fraction, e.g. 27.3
  // at 100 %, the start value.
  EXPECT_NEAR(model.Readings().batteryVoltage, 26.0 + 1.3 * model.Readings().batteryCapacity / 100, 1e-9);
  // Charging clears the low flag within ten minutes and raises only BatteryLowCleared. A full
  // charge must take longer than 45 minutes, and toFull is -1 if two hours are not enough.
  const int toCleared = AdvanceUntil(model, 600, [&] { return !model.Readings().batteryLow; });
  ASSERT_GT(toCleared, 0);
  EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::BatteryLowCleared});
  const int toFull = AdvanceUntil(model, 2 * 3600, [&] { return model.Readings().batteryCapacity >= 100.0; });
  EXPECT_GT(toFull, 45 * 60);  // a full charge takes the better part of an hour
}

TEST(UpsModel, AnEmptyBatteryTurnsTheOutputOffUntilTheUtilityReturns) {
  UpsModel model(kSeed);
  model.SetUtilityConnected(false);
  ASSERT_GT(AdvanceUntil(model, 3 * 3600, [&] { return !model.Readings().outputOn; }), 0);
  // The queue also still holds UtilityFailed from the disconnect, so only membership is checked.
  EXPECT_TRUE(Contains(model.TakeEvents(), UpsEvent::TurningOff));
  UpsReadings r = model.Readings();
  EXPECT_EQ(r.outputVoltage, 0.0);
  EXPECT_EQ(r.loadPercent, 0.0);
  // Ten more minutes on battery keep the output off; it does not return without the utility.
  model.Advance(600);
  EXPECT_FALSE(model.Readings().outputOn);

  model.SetUtilityConnected(true);
  // After the utility returns, the output stays off for kRestoreDelaySeconds - 1 seconds and comes
  // on exactly at kRestoreDelaySeconds.
  model.Advance(UpsModel::kRestoreDelaySeconds - 1);
  EXPECT_FALSE(model.Readings().outputOn);
  model.Advance(1);
  EXPECT_TRUE(model.Readings().outputOn);
}

TEST(UpsModel, ScheduledShutdownTurnsOffOnTimeAndReturnsByItsRule) {
  {  // back kRestoreDelaySeconds after going off, the utility being present
    UpsModel model(kSeed);
    model.ScheduleShutdown(12, std::nullopt);
    EXPECT_TRUE(model.Readings().shutdownActive);
    model.Advance(11);
    EXPECT_TRUE(model.Readings().outputOn);
    model.Advance(1);
    EXPECT_FALSE(model.Readings().outputOn);
    EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::TurningOff});
    model.Advance(UpsModel::kRestoreDelaySeconds - 1);
    EXPECT_FALSE(model.Readings().outputOn);
    model.Advance(1);
    EXPECT_TRUE(model.Readings().outputOn);
    EXPECT_FALSE(model.Readings().shutdownActive);
  }
  {  // with a set time off, and waiting for the utility when it is missing then
    UpsModel model(kSeed);
    // The 120 s off time has passed after 130 s, but the output waits for the missing utility and
    // comes on the moment it is connected, with no Advance.
    model.ScheduleShutdown(60, 120.0);
    model.Advance(60);
    EXPECT_FALSE(model.Readings().outputOn);
    model.SetUtilityConnected(false);
    model.Advance(130);
    EXPECT_FALSE(model.Readings().outputOn);
    model.SetUtilityConnected(true);
    EXPECT_TRUE(model.Readings().outputOn);
  }
  {  // cancelled before and after the output went off
    UpsModel model(kSeed);
    model.ScheduleShutdown(12, std::nullopt);
    model.CancelShutdown();
    model.Advance(30);
    EXPECT_TRUE(model.Readings().outputOn);
    EXPECT_FALSE(model.Readings().shutdownActive);
    // A delay of 0 turns the output off at once, and CancelShutdown brings it straight back.
    model.ScheduleShutdown(0, 600.0);
    EXPECT_FALSE(model.Readings().outputOn);
    model.CancelShutdown();
    EXPECT_TRUE(model.Readings().outputOn);
    EXPECT_FALSE(model.Readings().shutdownActive);
  }
}

TEST(UpsModel, BatteryTestsRunTheirTimeAndReportTheResult) {
  UpsModel model(kSeed);
  EXPECT_EQ(model.LastTestResult(), TestResult::None);
  // The test puts the load on the battery at once, so the voltage drops under 24. It runs exactly
  // ten seconds and ends as Passed.
  ASSERT_TRUE(model.StartTest(10));
  EXPECT_TRUE(model.Readings().testRunning);
  EXPECT_LT(model.Readings().batteryVoltage, 24.0);  // the battery carries the load
  model.Advance(9);
  EXPECT_TRUE(model.Readings().testRunning);
  EXPECT_LT(model.Readings().batteryCapacity, 100.0);
  model.Advance(1);
  EXPECT_FALSE(model.Readings().testRunning);
  EXPECT_EQ(model.LastTestResult(), TestResult::Passed);

  // A timed test that ends on a low battery found it bad.
  model.ForceBatteryLow(true);
  // With the forced low flag, a timed test ends as BatteryBad, and a test until low ends on the
  // spot as Passed.
  ASSERT_TRUE(model.StartTest(5));
  model.Advance(5);
  EXPECT_EQ(model.LastTestResult(), TestResult::BatteryBad);
  // Until low: over at once on a low battery, and that is a pass.
  ASSERT_TRUE(model.StartTestUntilLow());
  EXPECT_FALSE(model.Readings().testRunning);
  EXPECT_EQ(model.LastTestResult(), TestResult::Passed);
  model.ForceBatteryLow(false);

  // A failing utility aborts a test, and none starts without it.
  ASSERT_TRUE(model.StartTest(60));
  // Losing the utility ends a running test as Aborted, and while on battery both starters return
  // false.
  model.SetUtilityConnected(false);
  EXPECT_FALSE(model.Readings().testRunning);
  EXPECT_EQ(model.LastTestResult(), TestResult::Aborted);
  EXPECT_FALSE(model.StartTest(10));
  EXPECT_FALSE(model.StartTestUntilLow());
  model.SetUtilityConnected(true);
  ASSERT_TRUE(model.StartTest(60));
  model.CancelTest();
  EXPECT_FALSE(model.Readings().testRunning);
}

TEST(UpsModel, ForcedConditionsOverrideTheReadingsUntilLifted) {
  UpsModel model(kSeed);
  // Forcing sets the capacity to kForcedLowCapacity with a 6-minute runtime and the load to
  // 110..114 %. Events follow the order of forcing, and lifting restores capacity 100 and a load
  // under 100, with the clearing events in the same order.
  model.ForceBatteryLow(true);
  UpsReadings r = model.Readings();
  EXPECT_TRUE(r.batteryLow);
  EXPECT_DOUBLE_EQ(r.batteryCapacity, UpsModel::kForcedLowCapacity);
  EXPECT_EQ(r.runtimeMinutes, 6);
  model.ForceOverload(true);
  r = model.Readings();
  EXPECT_TRUE(r.overload);
  EXPECT_GE(r.loadPercent, 110.0);
  EXPECT_LE(r.loadPercent, 114.0);
  EXPECT_EQ(model.TakeEvents(), (std::vector<UpsEvent>{UpsEvent::BatteryLow, UpsEvent::OverloadStarted}));

  model.ForceBatteryLow(false);
  model.ForceOverload(false);
  r = model.Readings();
  EXPECT_FALSE(r.batteryLow || r.overload);
  EXPECT_DOUBLE_EQ(r.batteryCapacity, 100.0);
  EXPECT_LT(r.loadPercent, 100.0);
  EXPECT_EQ(model.TakeEvents(), (std::vector<UpsEvent>{UpsEvent::BatteryLowCleared, UpsEvent::OverloadEnded}));
}

TEST(UpsModel, InputExtremesAreHeldUntilTaken) {
  UpsModel model(kSeed);
  model.SetUtilityConnected(false);
  model.SetUtilityConnected(true);
  // The 0 from the failure is held after the utility returns. Taking it resets the value, so the
  // second take gives the present 230.
  EXPECT_EQ(model.TakeLowestInput(), 0.0);  // the failure, though it is over
  EXPECT_DOUBLE_EQ(model.TakeLowestInput(), 230.0);
  EXPECT_DOUBLE_EQ(model.TakeHighestInput(), 230.0);
  model.Advance(600);
  // After ten minutes, the highest value taken is at least the present input and above 230.
  const double highest = model.TakeHighestInput();
  EXPECT_GE(highest, model.Readings().inputVoltage);
  EXPECT_GT(highest, 230.0);
}

TEST(UpsModel, SimulatedPowerFailureGoesToBatteryForItsTime) {
  UpsModel model(kSeed);
  // Sets cause 'S' and raises UtilityFailed at once. Nothing arrives after one second, and the
  // utility returns after the second with UtilityRestored.
  model.SimulatePowerFailure(2);
  EXPECT_FALSE(model.Readings().utilityPresent);
  EXPECT_EQ(model.LastTransferCause(), 'S');
  EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::UtilityFailed});
  model.Advance(1);
  EXPECT_TRUE(model.TakeEvents().empty());
  model.Advance(1);
  EXPECT_TRUE(model.Readings().utilityPresent);
  EXPECT_EQ(model.TakeEvents(), std::vector<UpsEvent>{UpsEvent::UtilityRestored});
}

}  // namespace
