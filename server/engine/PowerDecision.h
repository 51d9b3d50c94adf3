// What the server concludes from what the UPS shows: whether a stay on battery is the unit's own
// self-test or a power failure, and whether the communications are lost or back. No I/O and no
// clock of its own: the poll cycle asks the unit and feeds each reading in with its time; a test
// drives it the same way with times of its own.
//
// The rule: the server cannot know a unit's window better than the unit, so the doubt about the
// unit's own test is bounded in time, not judged by a window learned or assumed.
// - While the unit names its test as the cause of the stay (or the server's own test is under way),
//   nothing it reads turns the stay into a power failure for SelfTestLength from the stay's start,
//   except a line plainly gone (a reading at or below LineMinimum), a battery reported low, or
//   another cause named.
// - Past SelfTestLength the stay is held only while the line reads inside the unit's own transfer
//   points where it gives them (true values only), else inside the window of every nominal line the
//   driver names (LineWindow.h), and never past LongestTest from the stay's start; then it is a
//   power failure.
// - Nothing is learned of the line: no nominal voltage or frequency. The unit's transfer points are
//   forgotten whenever the communications are lost or the unit leaves its protocol mode (before the
//   next stay: the one under way is the same unit's).
// - Every request of a stay is asked at every reading while it lasts; a missing answer (silence,
//   "NA", an answer outside its pattern, a value that cannot be true) is no evidence: the last
//   answer given stands, and a line not read holds the stay for SelfTestLength from the last
//   reading that found it fit (from the stay's start when none did).
// A power failure found at one reading is taken back at a later one that holds the stay (a set
// power-failure event ends then as at a return of power). A reading on the utility ends the stay.
//
// Communications: each failed exchange counts; the one after kFailuresTolerated in a row loses
// the unit (and every further such run repeats the loss). Only a status reading that fits its
// pattern restores them; another fitting answer (an init request's) restores nothing, and while
// the unit is lost it does not end the run either.
#pragma once

#include "LineWindow.h"
#include "server/model/DriverTables.h"

#include <cstdint>
#include <optional>
#include <string>

// What the unit showed at one status reading while on battery. A reading left out (not asked,
// no answer, "NA", an answer outside its pattern) is nullopt.
struct CStayReading {
  std::int64_t at = 0;  // milliseconds on the poll cycle's clock
  std::optional<std::string> cause;
  std::optional<double> line;
  std::optional<double> lowTransfer;
  std::optional<double> highTransfer;
  std::optional<double> frequency;
  bool batteryLow = false;        // the status reading shows the battery low
  bool ownTestUnderWay = false;  // the server's self-test control went out within the longest test
};

// What becomes of the power-failure event at that reading.
enum class CStayVerdict {
  PowerFailure,  // the event sets (or stays set)
  Held,          // the set is passed over: the unit is on battery for its self-test
  HeldAndClear,  // passed over, and a set event ends as at a return of power
};

class CPowerDecision {
 public:
  static constexpr std::int32_t kFailuresTolerated = 10;  // the next one loses the UPS

  enum class Communications { Unchanged, Lost, Restored };

  explicit CPowerDecision(const CSelfTestTransfer& transfer) : m_transfer(transfer), m_window(transfer) {}

  // The driver's entry may change (the tables are read again): the decision reads it afresh.
  void SetTransfer(const CSelfTestTransfer& transfer) {
    m_transfer = transfer;
    m_window.SetTransfer(transfer);
  }

  // Whether a stay on battery is judged at all (the driver names the cause request and the
  // self-test's cause).
  bool JudgesStays() const { return !m_transfer.CauseCommand.empty() && !m_transfer.SelfTestCause.empty(); }

  // A status reading on battery. `eventSet`: the power-failure event is set now.
  CStayVerdict OnBattery(const CStayReading& reading, bool eventSet);
  // A status reading on the utility: the stay ends.
  void OnUtility();
  // The unit may have changed (it left its protocol mode, or the communications were lost): what
  // it gave of its window is forgotten before it judges another stay (a stay under way goes on
  // with it: the unit that gave it is the one on battery).
  void ForgetUnit() { m_forgetUnit = true; }
  // Whether a hold on a test started at the last reading (for its one event-log line).
  bool HoldStarted() const { return m_holdStarted; }
  bool Holding() const { return m_holding; }

  // How the line looks at a reading, against the window (the transfer points last given included).
  CLineFitness Fitness(const CStayReading& reading) const;

  // Milliseconds of the doubt about a test (SelfTestLength) and of the longest test (LongestTest).
  std::int64_t SelfTestLengthMs() const;
  std::int64_t LongestTestMs() const;

  // An exchange failed (no answer, one outside its pattern, a device error).
  Communications OnFailure();
  // An answer fitted; `statusReading`: it is a reading of the unit's status.
  Communications OnFittingAnswer(bool statusReading);
  bool Lost() const { return m_lost; }
  // The lost state as the server had it (a loss declared before this decision took over).
  void SetLost(bool lost) { m_lost = lost; }
  std::int32_t FailureCount() const { return m_failures; }

 private:
  CSelfTestTransfer m_transfer;
  CLineWindow m_window;

  // The present stay: since when (its first reading on battery), the cause and the frequency the
  // unit last gave in it, when the line last read fit (the stay's start until it does) and whether it read unfit
  // since, and whether it is held.
  bool m_inStay = false;
  std::int64_t m_staySince = 0;
  std::optional<std::string> m_cause;
  std::optional<double> m_frequency;
  std::int64_t m_lineFitAt = 0;
  bool m_lineUnfit = false;
  bool m_holding = false;
  bool m_holdStarted = false;
  bool m_holdTold = false;
  bool m_forgetUnit = false;

  std::int32_t m_failures = 0;
  bool m_lost = false;
};
