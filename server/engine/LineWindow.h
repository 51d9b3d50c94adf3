// The window of the line a UPS on battery is judged by: whether the line it reads would carry the
// load (the unit is on battery for its own reasons, a self-test) or not (a power failure). No I/O
// and no clock; the power decision feeds it what the unit answered.
//
// The window has every part for every unit:
// - the low bound: the driver's LineMinimum and the unit's low transfer point; where the unit does
//   not give that point, its nominal voltage less the driver's tolerance below it;
// - the high bound: the unit's high transfer point; where it does not give it, the driver's
//   LineMaximum where the driver reads no high point, else the nominal voltage plus the tolerance
//   above it;
// - the frequency: inside the driver's tolerance around the unit's own nominal frequency (50 or
//   60 Hz, not one band for both), and inside FrequencyMinimum .. FrequencyMaximum where given.
// The nominal line is the one the line read nearest on the utility (a reading between two status
// readings that both show the unit on the utility); until one is known, the line counts as fit
// only inside the window of one of the nominal lines the driver names, and unfit outside them all.
// A unit whose test began before its line was read on the utility tells its nominal line by the
// line it reads during the test, held fit.
//
// A value that cannot be true of the unit is no reading, as a missing answer is: a transfer point
// outside the driver's range for its nominal voltage (for any nominal voltage while that is
// unknown), a high point not above the low one, a line of twice the nominal voltage or more (twice
// the highest nominal voltage while it is unknown), a frequency outside the driver's range, and a
// frequency of zero while the line reads present or from a unit that read zero on the utility.
#pragma once

#include "server/model/DriverTables.h"

#include <optional>
#include <vector>

// How the line looked at a reading: unfit (a power failure whatever the cause), fit (the line read
// inside the window, and every part of the window the unit gives there), or open.
enum class CLineFitness { Unfit, Fit, Unknown };

// What the unit answered at one reading on battery; a value left out is nullopt.
struct CLineAnswers {
  std::optional<double> line;
  std::optional<double> lowTransfer;
  std::optional<double> highTransfer;
  std::optional<double> frequency;
};

class CLineWindow {
 public:
  explicit CLineWindow(const CSelfTestTransfer& transfer) : m_transfer(transfer) {}

  void SetTransfer(const CSelfTestTransfer& transfer) { m_transfer = transfer; }

  // A reading of the line (its voltage, its frequency or both) taken on the utility: the nominal
  // line it lies nearest, when it lies inside that one's window, waits for the next status
  // reading: still on the utility, ConfirmUtilityLine takes it; on battery, DropUtilityLine does
  // not (the line may have failed between the two).
  void NoteUtilityLine(std::optional<double> volts, std::optional<double> hertz);
  void ConfirmUtilityLine();
  void DropUtilityLine();
  // A reading held as the unit's test with the line fit: the line the unit reads is the utility's.
  // A nominal line not known yet (the test began before any reading on the utility) is the one
  // whose window it lies in; one already known stays.
  void NoteTestLine(const CLineAnswers& answers);
  std::optional<double> NominalVolts() const { return m_nominalVolts; }
  std::optional<double> NominalHertz() const { return m_nominalHertz; }

  // The answers with every value that cannot be true of the unit left out.
  CLineAnswers Plausible(const CLineAnswers& answers) const;
  // How the line looks at a reading on battery (the answers as the unit gave them).
  CLineFitness Fitness(const CLineAnswers& answers) const;
  // Keeps the parts of the window the unit gave at a reading (after Fitness): a transfer point
  // given once stands for the unit's setting, and one of them missing later leaves the fitness
  // open (the unit has it, and this time it did not come). A frequency counts as given only above
  // zero.
  void Remember(const CLineAnswers& answers);

 private:
  // The unit's nominal voltage, or while it is unknown every one the driver names.
  std::vector<double> VoltageCandidates() const;
  // Those of them the unit's transfer points (this reading's or the last given) fit.
  std::vector<double> VoltageCandidates(std::optional<double> low, std::optional<double> high) const;
  std::vector<double> FrequencyCandidates() const;
  bool InsideNominalVoltage(double nominal, double volts) const;
  bool InsideNominalFrequency(double nominal, double hertz) const;

  CSelfTestTransfer m_transfer;
  std::optional<double> m_nominalVolts;
  std::optional<double> m_nominalHertz;
  std::optional<double> m_pendingVolts;
  std::optional<double> m_pendingHertz;
  std::optional<double> m_lastLowTransfer;
  std::optional<double> m_lastHighTransfer;
  bool m_seenFrequency = false;
  // A frequency of zero read on the utility: waiting for the next status reading, and confirmed (or
  // read beside a line present during a stay).
  bool m_pendingZeroHertz = false;
  bool m_zeroHertzOnUtility = false;

  static constexpr double kImpossibleLineFactor = 2.0;
};
