#include "LineWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// The entry of `list` nearest `value`; nullopt for an empty list.
std::optional<double> Nearest(const std::vector<double>& list, double value) {
  std::optional<double> nearest;
  for (const double entry : list) {
    if (!nearest || std::fabs(entry - value) < std::fabs(*nearest - value)) nearest = entry;
  }
  return nearest;
}

// Whether `value` lies between `fromPercent` and `toPercent` of one of `nominals`.
bool WithinPercent(double value, const std::vector<double>& nominals, double fromPercent, double toPercent) {
  for (const double nominal : nominals) {
    if (value >= nominal * fromPercent / 100.0 && value <= nominal * toPercent / 100.0) return true;
  }
  return false;
}

void KeepFinite(std::optional<double>& value) {
  if (value && !std::isfinite(*value)) value.reset();
}

}  // namespace

std::vector<double> CLineWindow::VoltageCandidates() const {
  if (m_nominalVolts) return {*m_nominalVolts};
  return m_transfer.NominalVoltages;
}

std::vector<double> CLineWindow::VoltageCandidates(std::optional<double> low, std::optional<double> high) const {
  // While the nominal voltage is unknown, the unit's transfer points tell which nominal lines it
  // can have (a low point of 102 V is no 230 V unit's).
  std::vector<double> candidates;
  for (const double nominal : VoltageCandidates()) {
    const std::vector<double> one{nominal};
    const bool lowFits =
        !low || WithinPercent(*low, one, m_transfer.LowTransferRangeFrom, m_transfer.LowTransferRangeTo);
    const bool highFits =
        !high || WithinPercent(*high, one, m_transfer.HighTransferRangeFrom, m_transfer.HighTransferRangeTo);
    if (lowFits && highFits) candidates.push_back(nominal);
  }
  return candidates.empty() ? VoltageCandidates() : candidates;
}

std::vector<double> CLineWindow::FrequencyCandidates() const {
  if (m_nominalHertz) return {*m_nominalHertz};
  return m_transfer.NominalFrequencies;
}

bool CLineWindow::InsideNominalVoltage(double nominal, double volts) const {
  return volts > nominal * (1.0 - m_transfer.LineToleranceBelow / 100.0) &&
         volts < nominal * (1.0 + m_transfer.LineToleranceAbove / 100.0);
}

bool CLineWindow::InsideNominalFrequency(double nominal, double hertz) const {
  return std::fabs(hertz - nominal) <= m_transfer.FrequencyTolerance;
}

void CLineWindow::NoteUtilityLine(std::optional<double> volts, std::optional<double> hertz) {
  if (volts && std::isfinite(*volts)) {
    const std::optional<double> nominal = Nearest(m_transfer.NominalVoltages, *volts);
    if (nominal && InsideNominalVoltage(*nominal, *volts)) m_pendingVolts = nominal;
  }
  // A unit that reads no frequency while it is on the utility has no reading of it in a zero.
  if (hertz && *hertz == 0.0) m_pendingZeroHertz = true;
  if (hertz && std::isfinite(*hertz)) {
    const std::optional<double> nominal = Nearest(m_transfer.NominalFrequencies, *hertz);
    if (nominal && InsideNominalFrequency(*nominal, *hertz)) m_pendingHertz = nominal;
  }
}

void CLineWindow::NoteTestLine(const CLineAnswers& answers) {
  const CLineAnswers a = Plausible(answers);
  if (!m_nominalVolts && a.line) {
    const std::optional<double> nominal = Nearest(m_transfer.NominalVoltages, *a.line);
    if (nominal && InsideNominalVoltage(*nominal, *a.line)) m_nominalVolts = nominal;
  }
  if (!m_nominalHertz && a.frequency) {
    const std::optional<double> nominal = Nearest(m_transfer.NominalFrequencies, *a.frequency);
    if (nominal && InsideNominalFrequency(*nominal, *a.frequency)) m_nominalHertz = nominal;
  }
}

void CLineWindow::ConfirmUtilityLine() {
  if (m_pendingVolts) m_nominalVolts = m_pendingVolts;
  if (m_pendingHertz) m_nominalHertz = m_pendingHertz;
  m_zeroHertzOnUtility = m_zeroHertzOnUtility || m_pendingZeroHertz;
  DropUtilityLine();
}

void CLineWindow::DropUtilityLine() {
  m_pendingVolts.reset();
  m_pendingHertz.reset();
  m_pendingZeroHertz = false;
}

CLineAnswers CLineWindow::Plausible(const CLineAnswers& answers) const {
  CLineAnswers a = answers;
  KeepFinite(a.line);
  KeepFinite(a.lowTransfer);
  KeepFinite(a.highTransfer);
  KeepFinite(a.frequency);
  const std::vector<double> nominals = VoltageCandidates();
  // No line is twice the unit's nominal voltage (the highest it can have while that is unknown).
  double highestNominal = 0;
  for (const double nominal : nominals) highestNominal = std::max(highestNominal, nominal);
  if (a.line && (*a.line < 0 || (highestNominal > 0 && *a.line >= highestNominal * kImpossibleLineFactor))) {
    a.line.reset();
  }
  if (a.lowTransfer &&
      !WithinPercent(*a.lowTransfer, nominals, m_transfer.LowTransferRangeFrom, m_transfer.LowTransferRangeTo)) {
    a.lowTransfer.reset();
  }
  const std::optional<double> low = a.lowTransfer ? a.lowTransfer : m_lastLowTransfer;
  if (a.highTransfer &&
      (!WithinPercent(*a.highTransfer, nominals, m_transfer.HighTransferRangeFrom, m_transfer.HighTransferRangeTo) ||
       (low && *a.highTransfer <= *low))) {
    a.highTransfer.reset();
  }
  if (a.frequency) {
    const double hertz = *a.frequency;
    const bool linePresent = a.line && *a.line > m_transfer.LineMinimum;
    const bool plausible = hertz == 0.0 ? !linePresent && !m_zeroHertzOnUtility
                                        : hertz >= m_transfer.FrequencyRangeFrom && hertz <= m_transfer.FrequencyRangeTo;
    if (!plausible) a.frequency.reset();
  }
  return a;
}

CLineFitness CLineWindow::Fitness(const CLineAnswers& answers) const {
  if (m_transfer.LineCommand.empty()) return CLineFitness::Unknown;
  const CLineAnswers a = Plausible(answers);
  const std::optional<double> low = a.lowTransfer ? a.lowTransfer : m_lastLowTransfer;
  std::optional<double> high = a.highTransfer ? a.highTransfer : m_lastHighTransfer;
  const std::vector<double> nominals = VoltageCandidates(low, high);
  if (!high && m_transfer.HighTransferCommand.empty() && m_transfer.LineMaximum > 0) high = m_transfer.LineMaximum;
  bool unfit = false;
  if (a.line) {
    const double volts = *a.line;
    // Inside the window of the unit's nominal line (of one of them while it is unknown).
    bool inside = false;
    for (const double nominal : nominals) {
      const double from = low ? *low : nominal * (1.0 - m_transfer.LineToleranceBelow / 100.0);
      const double to = high ? *high : nominal * (1.0 + m_transfer.LineToleranceAbove / 100.0);
      inside = inside || (volts > from && volts < to);
    }
    unfit = volts <= m_transfer.LineMinimum || !inside;
  }
  if (a.frequency && !m_transfer.FrequencyCommand.empty()) {
    const double hertz = *a.frequency;
    bool inside = false;
    for (const double nominal : FrequencyCandidates()) inside = inside || InsideNominalFrequency(nominal, hertz);
    if (m_transfer.FrequencyMinimum > 0 && hertz < m_transfer.FrequencyMinimum) inside = false;
    if (m_transfer.FrequencyMaximum > 0 && hertz > m_transfer.FrequencyMaximum) inside = false;
    unfit = unfit || !inside;
  }
  if (unfit) return CLineFitness::Unfit;
  // Fit only when every part of the window the unit has ever given is there: a transfer point or
  // a frequency missing this time is no evidence that the line is fit.
  const bool partMissing = (m_lastLowTransfer && !a.lowTransfer) || (m_lastHighTransfer && !a.highTransfer) ||
                           (m_seenFrequency && !a.frequency && !m_transfer.FrequencyCommand.empty());
  return a.line && !partMissing ? CLineFitness::Fit : CLineFitness::Unknown;
}

void CLineWindow::Remember(const CLineAnswers& answers) {
  const CLineAnswers a = Plausible(answers);
  if (a.lowTransfer) m_lastLowTransfer = a.lowTransfer;
  if (a.highTransfer) m_lastHighTransfer = a.highTransfer;
  // A zero (the line gone) is no sign that the unit gives its frequency: some fill a reading they
  // do not take with zeros.
  m_seenFrequency = m_seenFrequency || (a.frequency && *a.frequency > 0.0);
  // A zero beside a line that reads present (a test before the line was read on the utility) shows
  // a unit whose zero is no reading, as one read on the utility does.
  const CLineAnswers line = Plausible({answers.line, std::nullopt, std::nullopt, std::nullopt});
  if (answers.frequency == 0.0 && line.line && *line.line > m_transfer.LineMinimum) m_zeroHertzOnUtility = true;
}
