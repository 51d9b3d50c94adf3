// What the server concludes from what the UPS shows: whether a stay on battery is the unit's own
// self-test or a power failure, and whether the communications are lost or back. No I/O and no
// clock of its own: the poll cycle asks the unit and feeds each reading in with its time; a test
// drives it the same way with times of its own.
//
// The rule behind it: decide from what the unit shows at readings that fit. A missing, late or
// unreadable answer (silence, "NA", an answer outside its pattern) is no evidence either way: it
// neither turns a self-test into a power failure nor holds a stay on battery that nothing shows
// to be a test.
//
// A stay on battery (a status reading whose power-failure condition is set):
// - the line unfit (outside the unit's window, LineWindow.h: every part of it there for every
//   unit, those the unit does not give from its nominal line and the driver's tolerances, and a
//   value that cannot be true of the unit no reading) is a power failure at once, whatever cause
//   the unit names;
// - another cause named than the self-test's is a power failure;
// - the self-test's cause named with the line fit is no power failure however long the test
//   lasts: the set is passed over, and a set power-failure event ends as at a return of power;
// - the self-test's cause named (at this reading or earlier in the same stay) with the line not
//   read: held for the longest test from the last reading that found the line fit (from the
//   hold's start when none did); past that it is a power failure; a stay taken as a power failure
//   only because nothing vouched for it (no cause answered) is taken back so too, the longest
//   test counted from the stay's first reading;
// - no cause answered while no hold stands: only the server's own self-test is held (where the
//   unit names no cause), by the same rules of the line, at most the longest test from its start;
//   otherwise the status is what the unit shows: a power failure;
// - where the driver reads no line, the hold lasts at most the longest test from its start.
// A reading on the utility ends the hold.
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
  // Whether the stay at this reading, with `cause` as answered, needs the line read: the cause
  // names the self-test, or none was answered.
  bool NeedsLine(const std::optional<std::string>& cause) const;

  // A status reading on battery. `eventSet`: the power-failure event is set now.
  CStayVerdict OnBattery(const CStayReading& reading, bool eventSet);
  // A status reading on the utility: the hold and the stay end.
  void OnUtility();
  // A reading of the line's voltage or frequency (or both) while the unit is on the utility: it
  // tells the unit's nominal line once the status reading after it still shows the utility.
  void OnUtilityLine(std::optional<double> volts, std::optional<double> hertz);
  const CLineWindow& Window() const { return m_window; }
  // Whether a hold started at the last reading (for its one event-log line).
  bool HoldStarted() const { return m_holdStarted; }
  bool Holding() const { return m_holding; }

  CLineFitness Fitness(const CStayReading& reading) const;

  // An exchange failed (no answer, one outside its pattern, a device error).
  Communications OnFailure();
  // An answer fitted; `statusReading`: it is a reading of the unit's status.
  Communications OnFittingAnswer(bool statusReading);
  bool Lost() const { return m_lost; }
  // The lost state as the server had it (a loss declared before this decision took over).
  void SetLost(bool lost) { m_lost = lost; }
  std::int32_t FailureCount() const { return m_failures; }

 private:
  std::int64_t LongestTestMs() const;

  CSelfTestTransfer m_transfer;
  // The hold of the present stay: whether one stands, whether it rests on the named self-test
  // (else on the server's own test), when it began, and when the line last read fit.
  bool m_holding = false;
  bool m_holdStarted = false;
  bool m_causeNamed = false;
  std::int64_t m_holdSince = 0;
  std::int64_t m_lineFitAt = 0;
  // The present stay was taken as a power failure: only the test named with the line fit takes it
  // back.
  bool m_stayFailed = false;
  // The unit showed the power failure of the present stay (not only that nothing vouched for it).
  bool m_stayFailureShown = false;
  // A stay is under way since m_staySince (its first reading on battery).
  bool m_inStay = false;
  std::int64_t m_staySince = 0;

  // The line's window, with the parts of it the unit has given and its nominal line.
  CLineWindow m_window;
  // The last status reading showed the unit on the utility.
  bool m_onUtility = false;

  std::int32_t m_failures = 0;
  bool m_lost = false;
};
