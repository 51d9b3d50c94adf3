#include "PowerDecision.h"

namespace {

// How long a unit's self-test may keep it on battery when its driver does not say.
constexpr std::int64_t kDefaultLongestTestSeconds = 30;

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::int64_t CPowerDecision::LongestTestMs() const {
  return (m_transfer.LongestTest > 0 ? m_transfer.LongestTest : kDefaultLongestTestSeconds) * 1000;
}

bool CPowerDecision::NeedsLine(const std::optional<std::string>& cause) const {
  return !m_transfer.LineCommand.empty() && (!cause || Trimmed(*cause) == m_transfer.SelfTestCause);
}

CLineFitness CPowerDecision::Fitness(const CStayReading& reading) const {
  if (m_transfer.LineCommand.empty()) return CLineFitness::Unknown;
  bool unfit = false;
  if (reading.line) {
    const double volts = *reading.line;
    unfit = volts <= m_transfer.LineMinimum;
    if (reading.lowTransfer) unfit = unfit || volts <= *reading.lowTransfer;
    if (reading.highTransfer) {
      unfit = unfit || volts >= *reading.highTransfer;
    } else if (m_transfer.LineMaximum > 0) {
      unfit = unfit || volts >= m_transfer.LineMaximum;
    }
  }
  if (reading.frequency && !m_transfer.FrequencyCommand.empty()) {
    const double hertz = *reading.frequency;
    if (m_transfer.FrequencyMinimum > 0 && hertz < m_transfer.FrequencyMinimum) unfit = true;
    if (m_transfer.FrequencyMaximum > 0 && hertz > m_transfer.FrequencyMaximum) unfit = true;
  }
  if (unfit) return CLineFitness::Unfit;
  // Fit only when every part of the window the unit has ever given is there: a transfer point or
  // a frequency missing this time is no evidence that the line is fit.
  const bool partMissing = (m_seenLowTransfer && !reading.lowTransfer) || (m_seenHighTransfer && !reading.highTransfer) ||
                           (m_seenFrequency && !reading.frequency && !m_transfer.FrequencyCommand.empty());
  return reading.line && !partMissing ? CLineFitness::Fit : CLineFitness::Unknown;
}

CStayVerdict CPowerDecision::OnBattery(const CStayReading& reading, bool eventSet) {
  m_holdStarted = false;
  const auto powerFailure = [this] {
    m_holding = false;
    m_stayFailed = true;
    return CStayVerdict::PowerFailure;
  };
  if (!JudgesStays()) return powerFailure();
  const CLineFitness fitness = Fitness(reading);
  m_seenLowTransfer = m_seenLowTransfer || reading.lowTransfer.has_value();
  m_seenHighTransfer = m_seenHighTransfer || reading.highTransfer.has_value();
  m_seenFrequency = m_seenFrequency || reading.frequency.has_value();
  // The line outside the unit's window: whatever it names, the unit is on battery for want of it.
  if (fitness == CLineFitness::Unfit) return powerFailure();
  const bool namesTest = reading.cause && Trimmed(*reading.cause) == m_transfer.SelfTestCause;
  if (reading.cause && !namesTest) return powerFailure();
  // A set event (or a stay already taken as a power failure) is taken back only by what the unit
  // shows: its test named and the line fit.
  if ((eventSet || m_stayFailed) && !(namesTest && fitness == CLineFitness::Fit)) return powerFailure();
  // Without a cause answered, a hold that rests on the named test goes on; otherwise only the
  // server's own test is known as one.
  const bool onNamedTest = namesTest || (m_holding && m_causeNamed);
  const bool onOwnTest = !onNamedTest && !reading.cause && reading.ownTestUnderWay;
  if (!onNamedTest && !onOwnTest) return powerFailure();

  const std::int64_t now = reading.at;
  if (!m_holding) {
    m_holding = true;
    m_holdStarted = true;
    m_holdSince = now;
    m_lineFitAt = now;
    m_causeNamed = false;
  }
  m_stayFailed = false;
  if (onNamedTest) m_causeNamed = true;
  if (fitness == CLineFitness::Fit) m_lineFitAt = now;
  const std::int64_t longest = LongestTestMs();
  if (m_transfer.LineCommand.empty() || !m_causeNamed) {
    // Nothing vouches for the stay past the longest test from the hold's start: the driver reads
    // no line, or only the server's own test is known.
    if (now >= m_holdSince + longest) return powerFailure();
  } else if (fitness == CLineFitness::Unknown && now >= m_lineFitAt + longest) {
    return powerFailure();
  }
  return eventSet ? CStayVerdict::HeldAndClear : CStayVerdict::Held;
}

void CPowerDecision::OnUtility() {
  m_holding = false;
  m_holdStarted = false;
  m_stayFailed = false;
}

CPowerDecision::Communications CPowerDecision::OnFailure() {
  ++m_failures;
  if (m_failures <= kFailuresTolerated) return Communications::Unchanged;
  m_failures = 0;
  m_lost = true;
  return Communications::Lost;
}

CPowerDecision::Communications CPowerDecision::OnFittingAnswer(bool statusReading) {
  if (!statusReading) {
    // An init request's answer shows the unit there, not its status: it restores nothing, and
    // while the unit is lost its run of failures goes on.
    if (!m_lost) m_failures = 0;
    return Communications::Unchanged;
  }
  m_failures = 0;
  if (!m_lost) return Communications::Unchanged;
  m_lost = false;
  return Communications::Restored;
}
