/*
 * Keeps the simulated UPS's physical state and moves it on in steps of at most a second. Each Step
 * updates the clock and any simulated failure, lets the line, load and temperature drift, drains
 * or charges the battery, switches the output, ends a running test and records the input extremes.
 * NoticeChanges compares the derived flags with m_seen and queues an event for each change.
 * Setters from outside apply their change at once, mostly through LineChanged or a shortened form
 * of the same sequence. Readings only derives values from the stored state.
 */
#include "UpsModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Minutes a full battery carries `loadPercent`: 40 minutes at 30 %, shorter in proportion.
double RuntimeAtFullCharge(double loadPercent) { return 40.0 * 30.0 / std::max(loadPercent, 5.0); }

// A full charge from empty takes an hour.
constexpr double kChargePercentPerSecond = 100.0 / 3600.0;

}  // namespace

// m_seen starts equal to the present flags, so the first NoticeChanges raises no event for the
// initial state.
UpsModel::UpsModel(std::uint32_t seed) : m_random(seed) {
  m_lowestInput = m_highestInput = m_lineVoltage;
  m_seen = CurrentFlags();
}

void UpsModel::SetNominalLine(double volts, double hertz) {
  m_nominalVolts = volts;
  m_nominalHertz = hertz;
  m_lineVoltage = volts;
  m_inverterVoltage = volts;
  m_lineFrequency = hertz;
  // The extremes restart here, so a reading taken before the nominal line was set is not kept.
  m_lowestInput = m_highestInput = UtilityPresent() ? m_lineVoltage : 0.0;
}

// For 230 V this gives 196 and 253, the header's constants; for 120 V, 102 and 132.
double UpsModel::LowTransferVoltage() const { return std::round(m_nominalVolts * 0.85); }

double UpsModel::HighTransferVoltage() const { return std::round(m_nominalVolts * 1.10); }

// With a 50 Hz unit, 52 is held and the line reads it at once; 54 clears any hold and becomes a
// frequency fault, so UtilityPresent turns false; 0 clears both.
bool UpsModel::SetLineFrequency(double hertz) {
  if (hertz < 0) return false;
  const bool inside = hertz == 0 || (hertz >= LowestFrequency() && hertz <= HighestFrequency());
  m_heldHertz = inside ? hertz : 0.0;
  if (m_heldHertz > 0) m_lineFrequency = m_heldHertz;
  m_faultHertz = inside ? 0.0 : hertz;
  LineChanged();
  return true;
}

bool UpsModel::SetLineVoltage(double volts) {
  // Accepted only strictly between the transfer points: for 230 V, above 196 and below 253.
  if (volts < 0 || (volts > 0 && (volts <= LowTransferVoltage() || volts >= HighTransferVoltage()))) return false;
  m_heldVolts = volts;
  if (volts > 0) m_lineVoltage = volts;
  LineChanged();
  return true;
}

void UpsModel::Advance(double seconds) {
  // Whole-second steps keep a run repeatable however the caller slices the time.
  while (seconds > 0) {
    // Zero or negative seconds run no step; 2.5 seconds run steps of 1, 1 and 0.5.
    const double dt = std::min(seconds, 1.0);
    Step(dt);
    seconds -= dt;
  }
}

void UpsModel::Step(double dt) {
  m_now += dt;
  if (m_simulatedFailureLeft > 0) m_simulatedFailureLeft -= dt;
  NoticeChanges();  // a simulated failure may have ended: the restore rules below need to know
  // Wander runs before UpdateBattery so the drain uses this step's load. UpdateOutputSwitch runs
  // before UpdateTest so an output that just went off aborts the test in the same step.
  Wander(dt);
  UpdateBattery(dt);
  UpdateOutputSwitch();
  UpdateTest();
  TrackInput();
  NoticeChanges();
}

void UpsModel::Wander(double dt) {
  // Mean-reverting random walks; always the same count of draws per step.
  const double spread = std::sqrt(dt);
  const double scale = m_nominalVolts / kNominalVoltage;
  m_lineVoltage += 0.05 * (m_nominalVolts - m_lineVoltage) * dt + m_random.Uniform(-0.4, 0.4) * scale * spread;
  // For 230 V the line stays within 215 to 245 V; for 120 V, about 112 to 128 V.
  m_lineVoltage = std::clamp(m_lineVoltage, 215.0 * scale, 245.0 * scale);
  m_lineFrequency +=
      0.05 * (m_nominalHertz - m_lineFrequency) * dt + m_random.Uniform(-0.02, 0.02) * spread;
  m_lineFrequency = std::clamp(m_lineFrequency, m_nominalHertz - 0.5, m_nominalHertz + 0.5);
  // Held values overwrite the result only after the draws, so holding a value does not change the
  // random sequence of later steps.
  if (m_heldHertz > 0) m_lineFrequency = m_heldHertz;
  if (m_heldVolts > 0) m_lineVoltage = m_heldVolts;
  m_load += 0.02 * (30.0 - m_load) * dt + m_random.Uniform(-0.3, 0.3) * spread;
  m_load = std::clamp(m_load, 5.0, 60.0);
  m_overloadLoad = 110.0 + m_random.Uniform(0.0, 4.0);
  m_inverterVoltage = m_nominalVolts + m_random.Uniform(-0.2, 0.2);
  // Warmer under load, and a little more while the inverter runs.
  const double target = 28.0 + 0.08 * (m_outputOff ? 0.0 : ShownLoad()) + (BatteryCarriesLoad() ? 1.0 : 0.0);
  m_temperature += 0.01 * (target - m_temperature) * dt + m_random.Uniform(-0.03, 0.03) * spread;
  m_temperature = std::clamp(m_temperature, 0.0, 60.0);
}

bool UpsModel::BatteryCarriesLoad() const {
  // Any running test puts the load on the battery, including one started without a transfer.
  return !m_outputOff && (!UtilityPresent() || m_testRunning);
}

void UpsModel::UpdateBattery(double dt) {
  if (BatteryCarriesLoad()) {
    // The drain is 100 % spread over the runtime in seconds: at 30 % load, 40 minutes, so about
    // 0.042 % per second. Below 5 % load the runtime stays at 240 minutes.
    m_capacity -= 100.0 / (RuntimeAtFullCharge(ShownLoad()) * 60.0) * dt;
    m_capacity = std::max(m_capacity, 0.0);
  } else if (UtilityPresent()) {
    m_capacity = std::min(m_capacity + kChargePercentPerSecond * dt, 100.0);
  }
}

void UpsModel::UpdateOutputSwitch() {
  // An empty battery turns the output off even with no shutdown pending; it also drops
  // restoreAfter, so the output then returns kRestoreDelaySeconds after the utility does.
  const bool exhausted = BatteryCarriesLoad() && m_capacity <= 0.0;
  if ((m_shutdownPending && !m_holdShutdown && m_now >= m_offAt) || exhausted) {
    m_shutdownPending = false;
    m_outputOff = true;
    m_offSince = m_now;
    if (exhausted) m_restoreAfter.reset();
    m_events.push_back(UpsEvent::TurningOff);
  }
  if (m_outputOff && UtilityPresent()) {
    // Without restoreAfter, off at 100 s and the utility back at 130 s gives the output back at
    // 140 s.
    const bool back = m_restoreAfter ? m_now - m_offSince >= *m_restoreAfter
                                     : m_now - std::max(m_offSince, m_utilitySince) >= kRestoreDelaySeconds;
    if (back) {
      m_outputOff = false;
      m_restoreAfter.reset();
    }
  }
}

void UpsModel::UpdateTest() {
  if (!m_testRunning) return;
  // A test that moved the unit to battery on a variant set to outlast line faults keeps running
  // through a lost line.
  const bool lineLost = !UtilityPresent() && !(m_testOutlastsLineFaults && m_testTransfer);
  if (lineLost || m_outputOff) {
    m_testRunning = false;
    m_lastTestResult = TestResult::Aborted;
  } else if (m_testUntilLow ? BatteryLow() : m_now >= m_testEndsAt) {
    m_testRunning = false;
    m_lastTestResult = (!m_testUntilLow && BatteryLow()) ? TestResult::BatteryBad : TestResult::Passed;
  }
}

double UpsModel::ShownCapacity() const {
  // A forced low battery caps the shown charge at 15 % and never raises a real charge that is
  // lower.
  return m_forceLow ? std::min(m_capacity, kForcedLowCapacity) : m_capacity;
}

double UpsModel::ShownLoad() const { return m_forceOverload ? m_overloadLoad : m_load; }

UpsModel::Flags UpsModel::CurrentFlags() const {
  Flags flags;
  flags.utility = UtilityPresent();
  flags.batteryLow = BatteryLow();
  flags.overload = m_forceOverload && !m_outputOff;
  return flags;
}

void UpsModel::NoticeChanges() {
  const Flags now = CurrentFlags();
  if (now.utility != m_seen.utility) {
    if (now.utility) {
      m_utilitySince = m_now;
      m_events.push_back(UpsEvent::UtilityRestored);
    } else {
      // A unit on battery for a test that goes on through the fault makes no transfer of it.
      const bool causeKept = (m_testRunning && (m_keepTestCause || (m_testTransfer && m_testOutlastsLineFaults))) ||
                             (m_causeStuck && m_transferCause == 'S');
      if (!causeKept) {
        // A disconnection or brownout wins over a high line, which wins over a frequency fault.
        // Left over is a simulated failure, which reads 'S'.
        if (!m_utilityConnected || m_brownoutVolts > 0) {
          m_transferCause = 'L';
        } else if (m_highLineVolts > 0) {
          m_transferCause = 'H';
        } else if (m_faultHertz > 0) {
          m_transferCause = 'T';
        } else {
          m_transferCause = 'S';
        }
      }
      m_events.push_back(UpsEvent::UtilityFailed);
    }
  }
  if (now.batteryLow != m_seen.batteryLow)
    m_events.push_back(now.batteryLow ? UpsEvent::BatteryLow : UpsEvent::BatteryLowCleared);
  if (now.overload != m_seen.overload)
    m_events.push_back(now.overload ? UpsEvent::OverloadStarted : UpsEvent::OverloadEnded);
  m_seen = now;
}

void UpsModel::TrackInput() {
  // A missing utility counts as 0 V, so any failure pulls the lowest input down to 0.
  const double input = UtilityPresent() ? m_lineVoltage : 0.0;
  m_lowestInput = std::min(m_lowestInput, input);
  m_highestInput = std::max(m_highestInput, input);
}

UpsReadings UpsModel::Readings() const {
  UpsReadings r;
  const bool utility = UtilityPresent();
  const bool onInverter = BatteryCarriesLoad();
  r.utilityPresent = utility;
  r.outputOn = !m_outputOff;
  r.inputVoltage = utility ? m_lineVoltage : 0.0;
  // A brownout or high line reports its fault voltage, and a frequency fault the line's voltage,
  // although the utility counts as missing.
  if (m_utilityConnected && m_brownoutVolts > 0) {
    r.inputVoltage = m_brownoutVolts;
  } else if (m_utilityConnected && m_highLineVolts > 0) {
    r.inputVoltage = m_highLineVolts;
  } else if (m_utilityConnected && m_faultHertz > 0) {
    r.inputVoltage = m_lineVoltage;
  }
  r.frequency = utility ? m_lineFrequency : 0.0;
  if (m_utilityConnected && m_faultHertz > 0) r.frequency = m_faultHertz;
  else if (m_utilityConnected && (m_brownoutVolts > 0 || m_highLineVolts > 0)) r.frequency = m_lineFrequency;
  r.outputVoltage = m_outputOff ? 0.0 : (onInverter ? m_inverterVoltage : m_lineVoltage);
  r.loadPercent = m_outputOff ? 0.0 : ShownLoad();
  r.batteryCapacity = ShownCapacity();
  // Float voltage while charging; under load the voltage sags with charge and current.
  const bool charging = utility && !m_testRunning;
  // Charging at 100 % reads 27.3 V; on battery at 100 % with 30 % load, 20.4 + 3.6 - 0.3 = 23.7 V.
  r.batteryVoltage = charging ? 26.0 + 1.3 * r.batteryCapacity / 100.0
                              : 20.4 + 3.6 * r.batteryCapacity / 100.0 - 0.01 * r.loadPercent;
  r.temperature = m_temperature;
  // At 50 % charge and 30 % load, 0.5 × 40 = 20 minutes.
  r.runtimeMinutes =
      static_cast<int>(std::lround(r.batteryCapacity / 100.0 * RuntimeAtFullCharge(ShownLoad())));
  r.batteryLow = BatteryLow();
  r.overload = m_forceOverload && !m_outputOff;
  r.testRunning = m_testRunning;
  r.testOnBattery = m_testRunning && m_testTransfer && !m_outputOff;
  r.shutdownActive = m_shutdownPending || m_outputOff;
  r.beeperOn = m_beeperOn;
  return r;
}

void UpsModel::SetUtilityConnected(bool connected) {
  m_utilityConnected = connected;
  LineChanged();
}

bool UpsModel::SetBrownout(double volts) {
  // For 230 V, 195 is accepted and 196 rejected; 0 ends the brownout.
  if (volts < 0 || volts >= LowTransferVoltage()) return false;
  m_brownoutVolts = volts;
  LineChanged();
  return true;
}

bool UpsModel::SetHighLine(double volts) {
  if (volts < 0 || (volts > 0 && volts <= HighTransferVoltage())) return false;
  m_highLineVolts = volts;
  LineChanged();
  return true;
}

bool UpsModel::SetFrequencyFault(double hertz) {
  // A fault clears any held frequency, so the line wanders again once the fault ends.
  if (hertz < 0 || (hertz > 0 && hertz >= LowestFrequency() && hertz <= HighestFrequency())) return false;
  m_faultHertz = hertz;
  if (hertz > 0) m_heldHertz = 0;
  LineChanged();
  return true;
}

void UpsModel::LineChanged() {
  // The first NoticeChanges runs while a test is still running, so the cause rules still see that
  // test before UpdateTest can abort it. The second call picks up flags changed by the output
  // switch or the test.
  NoticeChanges();
  UpdateOutputSwitch();
  UpdateTest();
  TrackInput();
  NoticeChanges();
}

void UpsModel::ForceBatteryLow(bool on) {
  m_forceLow = on;
  // UpdateTest first, so a test run until the battery is low ends at once when the low battery is
  // forced.
  UpdateTest();
  NoticeChanges();
}

void UpsModel::ForceOverload(bool on) {
  m_forceOverload = on;
  NoticeChanges();
}

void UpsModel::SimulatePowerFailure(double seconds) {
  // The longer of a running and a new failure wins. A pure simulated failure leaves every line
  // fault clear, so its cause reads 'S'.
  m_simulatedFailureLeft = std::max(m_simulatedFailureLeft, seconds);
  NoticeChanges();
  UpdateTest();
  TrackInput();
  NoticeChanges();
}

bool UpsModel::StartTest(double seconds, bool transfer, bool keepCause) {
  if (!UtilityPresent() || m_outputOff) return false;
  m_testRunning = true;
  m_testUntilLow = false;
  m_testTransfer = transfer;
  m_keepTestCause = transfer && keepCause;
  // The cause changes at once, although the utility flag does not change and no event is raised.
  if (transfer) m_transferCause = 'S';
  // Started at 100 s for 10 seconds, the test ends in the first step that reaches 110 s.
  m_testEndsAt = m_now + seconds;
  return true;
}

bool UpsModel::StartTestUntilLow() {
  if (!UtilityPresent() || m_outputOff) return false;
  m_testRunning = true;
  m_testUntilLow = true;
  m_testTransfer = false;
  m_keepTestCause = false;
  // UpdateTest ends such a test at once, with Passed, when the battery is already low.
  UpdateTest();  // a battery already low ends it at once
  return true;
}

void UpsModel::CancelTest() {
  // Only a test that was running is recorded as Aborted.
  if (!m_testRunning) return;
  m_testRunning = false;
  m_lastTestResult = TestResult::Aborted;
}

void UpsModel::ScheduleShutdown(double offDelay, std::optional<double> restoreAfter) {
  m_restoreAfter = restoreAfter;
  if (m_outputOff) {
    // For an output already off, a given restoreAfter is counted from this call.
    m_offSince = m_now;  // already off: only the rule for coming back changes
    return;
  }
  m_shutdownPending = true;
  // A negative delay counts as 0, and the UpdateOutputSwitch call then turns the output off in
  // this same call unless shutdowns are held.
  m_offAt = m_now + std::max(offDelay, 0.0);
  UpdateOutputSwitch();
  UpdateTest();
  NoticeChanges();
}

void UpsModel::CancelShutdown() {
  m_shutdownPending = false;
  // The output comes back at once, whether or not the utility is present.
  if (m_outputOff) {
    m_outputOff = false;
    m_restoreAfter.reset();
  }
  NoticeChanges();
}

double UpsModel::TakeLowestInput() {
  const double lowest = m_lowestInput;
  // The next window starts from the present input, not from the extreme just returned.
  m_lowestInput = UtilityPresent() ? m_lineVoltage : 0.0;
  return lowest;
}

double UpsModel::TakeHighestInput() {
  const double highest = m_highestInput;
  m_highestInput = UtilityPresent() ? m_lineVoltage : 0.0;
  return highest;
}

std::vector<UpsEvent> UpsModel::TakeEvents() {
  std::vector<UpsEvent> events;
  // The swap leaves the queue empty for the next events.
  events.swap(m_events);
  return events;
}
