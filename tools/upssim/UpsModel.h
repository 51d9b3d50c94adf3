// The physical state of the simulated UPS: a line-interactive unit on a 230 V / 50 Hz line with a
// 24 V battery. The line voltage, frequency, load and temperature wander slowly around their
// nominal values (seeded, so a run can be repeated exactly); the battery drains while it carries
// the load and recharges on the utility. Conditions set from outside (utility failure, a forced
// battery-low or overload reading) and the UPS's own controls (battery tests, a delayed output
// shutdown, the beeper) change it at once; everything else moves only through Advance().
//
// No I/O and no clock of its own: the owner decides how much time passes. Changes that a host
// may be told about without asking are queued as UpsEvents. Single-threaded.
#pragma once

#include "SimRandom.h"

#include <cstdint>
#include <optional>
#include <vector>

enum class UpsEvent {
  UtilityFailed,
  UtilityRestored,
  BatteryLow,
  BatteryLowCleared,
  OverloadStarted,
  OverloadEnded,
  TurningOff,  // the output goes off now (a scheduled shutdown ran out)
};

// What a battery test last found.
enum class TestResult { None, Passed, BatteryBad, Aborted };

// One consistent view of the state, as the UPS would measure it.
struct UpsReadings {
  double inputVoltage = 0;    // V, 0 while the utility is missing
  double outputVoltage = 0;   // V, 0 while the output is off
  double frequency = 0;       // Hz of the input, 0 while the utility is missing
  double loadPercent = 0;     // % of the rated load, 0 while the output is off
  double batteryCapacity = 0; // %
  double batteryVoltage = 0;  // V, whole battery
  double temperature = 0;     // degrees Celsius
  int runtimeMinutes = 0;     // estimated time on battery at the present load
  bool utilityPresent = false;
  bool outputOn = false;
  bool batteryLow = false;
  bool overload = false;
  bool testRunning = false;
  bool testOnBattery = false;  // the running test has moved the unit to battery
  bool shutdownActive = false;  // a shutdown is pending, or the output is off because of one
  bool beeperOn = false;
};

class UpsModel {
 public:
  // The default unit's line; SetNominalLine gives another.
  static constexpr double kNominalVoltage = 230.0;
  static constexpr double kNominalFrequency = 50.0;
  static constexpr double kLowBatteryPercent = 20.0;
  // Capacity shown while a low battery is forced from outside.
  static constexpr double kForcedLowCapacity = 15.0;
  // The output returns this long after the utility does, when a shutdown waits for it.
  static constexpr double kRestoreDelaySeconds = 10.0;
  // Below this input voltage the unit goes to battery (its low transfer point).
  static constexpr double kLowTransferVoltage = 196.0;
  // Above this input voltage the unit goes to battery (its high transfer point).
  static constexpr double kHighTransferVoltage = 253.0;
  // Outside this input frequency the unit goes to battery.
  static constexpr double kLowestFrequency = 47.0;
  static constexpr double kHighestFrequency = 53.0;
  static constexpr double kFrequencyTolerance = 3.0;

  explicit UpsModel(std::uint32_t seed);

  // The unit's nominal line (230 V or 120 V, 50 Hz or 60 Hz): the line starts there and wanders
  // around it; the transfer points lie 15 % below and 10 % above the voltage, the frequency window
  // 3 Hz either side of the frequency (for the default unit: the constants above).
  void SetNominalLine(double volts, double hertz);
  double NominalVoltage() const { return m_nominalVolts; }
  double NominalFrequency() const { return m_nominalHertz; }
  double LowTransferVoltage() const;
  double HighTransferVoltage() const;
  double LowestFrequency() const { return m_nominalHertz - kFrequencyTolerance; }
  double HighestFrequency() const { return m_nominalHertz + kFrequencyTolerance; }
  // The line's frequency is held at `hertz` (inside the window: the unit stays on the line;
  // outside: a frequency fault); 0 lets it wander again. False below 0.
  bool SetLineFrequency(double hertz);
  // The line's voltage is held at `volts`, inside the unit's transfer points (a line off its
  // nominal voltage the unit accepts); 0 lets it wander again. False outside them or below 0.
  bool SetLineVoltage(double volts);

  // Lets `seconds` of simulated time pass (in steps of at most one second).
  void Advance(double seconds);
  // Simulated seconds since the start.
  double Now() const { return m_now; }

  UpsReadings Readings() const;

  // Conditions from outside.
  void SetUtilityConnected(bool connected);
  void ForceBatteryLow(bool on);
  void ForceOverload(bool on);
  // A brownout: the line sags to `volts`, below the low transfer point, and the UPS goes to
  // battery while its input reads `volts`; 0 ends it. False (nothing changes) for a reading at or
  // above the transfer point or below 0.
  bool SetBrownout(double volts);
  // A high line: the line rises to `volts`, above the high transfer point, and the UPS goes to
  // battery while its input reads `volts`; 0 ends it. False (nothing changes) for a reading at or
  // below the transfer point that is not 0.
  bool SetHighLine(double volts);
  // A frequency fault: the line's frequency reads `hertz`, outside the unit's window, and the UPS
  // goes to battery while its input voltage stays; 0 ends it. False for a frequency inside the
  // window that is not 0.
  bool SetFrequencyFault(double hertz);
  // With `stuck`, the cause of the last transfer no longer moves on once a self-test named it:
  // every later transfer still reads 'S' (firmware that names only the first cause).
  void SetCauseStuck(bool stuck) { m_causeStuck = stuck; }
  // With `outlasts`, a self-test that moved the unit to battery goes on when the line fails or
  // leaves its window meanwhile (the unit stays on battery for the rest of its test).
  void SetTestOutlastsLineFaults(bool outlasts) { m_testOutlastsLineFaults = outlasts; }
  // The UPS goes to battery for `seconds` as if the utility had failed.
  void SimulatePowerFailure(double seconds);

  // Battery tests; ignored (returns false) while the utility is missing or the output is off.
  // With `transfer` the unit goes to battery for the test's length: the readings show it
  // (testOnBattery) and the cause of the last transfer becomes 'S'.
  // With `keepCause` as well, a utility failure during the test leaves the cause 'S'.
  bool StartTest(double seconds, bool transfer = false, bool keepCause = false);
  bool StartTestUntilLow();
  void CancelTest();
  TestResult LastTestResult() const { return m_lastTestResult; }

  // Turns the output off `offDelay` seconds from now. With `restoreAfter` it comes back that many
  // seconds after going off (once the utility is present); without, kRestoreDelaySeconds after
  // the utility is present again. Replaces any shutdown already pending.
  void ScheduleShutdown(double offDelay, std::optional<double> restoreAfter);
  // Cancels a pending shutdown, or ends one whose output is already off.
  void CancelShutdown();
  // With `hold`, a pending shutdown never runs out: it stays pending until CancelShutdown.
  void HoldShutdowns(bool hold) { m_holdShutdown = hold; }

  void ToggleBeeper() { m_beeperOn = !m_beeperOn; }

  // The lowest / highest input voltage since the last call of the same function.
  double TakeLowestInput();
  double TakeHighestInput();

  // Why the UPS last went to battery: 'O' never, 'L' the line failed or sagged below the low
  // transfer point, 'H' the line rose above the high one, 'T' its frequency left the window,
  // 'S' a simulated failure or a self-test.
  char LastTransferCause() const { return m_transferCause; }

  // The events raised since the last call, oldest first.
  std::vector<UpsEvent> TakeEvents();

 private:
  struct Flags {
    bool utility = false;
    bool batteryLow = false;
    bool overload = false;
  };

  void Step(double dt);
  void UpdateOutputSwitch();
  void UpdateTest();
  void UpdateBattery(double dt);
  void Wander(double dt);
  // Compares the derived flags with those last seen and raises events for each change.
  void NoticeChanges();
  void TrackInput();
  // The line came, went or sagged: the transfer, the output, a running test and the input's
  // extremes follow it.
  void LineChanged();

  bool UtilityPresent() const {
    return m_utilityConnected && m_brownoutVolts <= 0 && m_highLineVolts <= 0 && m_faultHertz <= 0 &&
           m_simulatedFailureLeft <= 0;
  }
  bool BatteryCarriesLoad() const;
  double ShownCapacity() const;
  double ShownLoad() const;
  bool BatteryLow() const { return m_forceLow || m_capacity < kLowBatteryPercent; }
  Flags CurrentFlags() const;

  SimRandom m_random;
  double m_now = 0;

  double m_nominalVolts = kNominalVoltage;
  double m_nominalHertz = kNominalFrequency;
  double m_heldHertz = 0;  // the line's frequency held inside the window, else 0
  double m_heldVolts = 0;  // the line's voltage held inside the transfer points, else 0
  // The line as it is (it keeps wandering while the UPS is disconnected from it).
  double m_lineVoltage = kNominalVoltage;
  double m_lineFrequency = kNominalFrequency;
  bool m_utilityConnected = true;
  double m_brownoutVolts = 0;  // the sagging line's voltage during a brownout, else 0
  double m_highLineVolts = 0;  // the risen line's voltage during a high line, else 0
  double m_faultHertz = 0;     // the line's frequency during a frequency fault, else 0
  bool m_causeStuck = false;
  bool m_testOutlastsLineFaults = false;
  double m_simulatedFailureLeft = 0;
  double m_utilitySince = 0;  // when the utility was last present again

  double m_load = 30.0;  // % while not overloaded
  double m_overloadLoad = 112.0;
  bool m_forceOverload = false;
  double m_inverterVoltage = kNominalVoltage;
  double m_temperature = 30.4;

  double m_capacity = 100.0;  // %, the battery's real charge
  bool m_forceLow = false;

  bool m_testRunning = false;
  bool m_testUntilLow = false;
  bool m_testTransfer = false;
  bool m_keepTestCause = false;
  double m_testEndsAt = 0;
  TestResult m_lastTestResult = TestResult::None;

  bool m_shutdownPending = false;
  bool m_holdShutdown = false;
  double m_offAt = 0;
  bool m_outputOff = false;
  double m_offSince = 0;
  std::optional<double> m_restoreAfter;

  bool m_beeperOn = true;
  char m_transferCause = 'O';

  double m_lowestInput;
  double m_highestInput;

  Flags m_seen;
  std::vector<UpsEvent> m_events;
};
