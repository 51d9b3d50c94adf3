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

namespace {

CLineAnswers Answers(const CStayReading& reading) {
  return CLineAnswers{reading.line, reading.lowTransfer, reading.highTransfer, reading.frequency};
}

}  // namespace

CLineFitness CPowerDecision::Fitness(const CStayReading& reading) const { return m_window.Fitness(Answers(reading)); }

CStayVerdict CPowerDecision::OnBattery(const CStayReading& reading, bool eventSet) {
  m_holdStarted = false;
  if (!m_inStay) {
    m_inStay = true;
    m_staySince = reading.at;
  }
  // `shown`: the unit showed a power failure (the line unfit, another cause, a stay past the
  // longest test); else only nothing vouched for the stay at this reading.
  const auto powerFailure = [this](bool shown) {
    m_holding = false;
    m_stayFailed = true;
    m_stayFailureShown = m_stayFailureShown || shown;
    return CStayVerdict::PowerFailure;
  };
  // A line read on the utility just before tells nothing of the unit's nominal line: it may have
  // failed then.
  m_onUtility = false;
  m_window.DropUtilityLine();
  if (!JudgesStays()) return powerFailure(true);
  const CLineFitness fitness = Fitness(reading);
  m_window.Remember(Answers(reading));
  // The line outside the unit's window: whatever it names, the unit is on battery for want of it.
  if (fitness == CLineFitness::Unfit) return powerFailure(true);
  const bool namesTest = reading.cause && Trimmed(*reading.cause) == m_transfer.SelfTestCause;
  if (reading.cause && !namesTest) return powerFailure(true);
  // A set event (or a stay already taken as a power failure) is taken back only by what the unit
  // shows: its test named and the line fit. A stay taken as one only because nothing vouched for
  // it (its cause not answered) while the unit showed no failure is taken back by the test named
  // with the line not read as well: held as from the stay's start, so the longest test still
  // bounds it.
  const bool takenBackUnread =
      m_stayFailed && !m_stayFailureShown && namesTest && fitness == CLineFitness::Unknown;
  if ((eventSet || m_stayFailed) && !(namesTest && fitness == CLineFitness::Fit) && !takenBackUnread) {
    return powerFailure(false);
  }
  // Without a cause answered, a hold that rests on the named test goes on; otherwise only the
  // server's own test is known as one.
  const bool onNamedTest = namesTest || (m_holding && m_causeNamed);
  const bool onOwnTest = !onNamedTest && !reading.cause && reading.ownTestUnderWay;
  if (!onNamedTest && !onOwnTest) return powerFailure(false);

  const std::int64_t now = reading.at;
  if (!m_holding) {
    m_holding = true;
    m_holdStarted = true;
    m_holdSince = takenBackUnread ? m_staySince : now;
    m_lineFitAt = m_holdSince;
    m_causeNamed = false;
  }
  m_stayFailed = false;
  if (onNamedTest) m_causeNamed = true;
  if (fitness == CLineFitness::Fit) {
    m_lineFitAt = now;
    m_window.NoteTestLine(Answers(reading));
  }
  const std::int64_t longest = LongestTestMs();
  if (m_transfer.LineCommand.empty() || !m_causeNamed) {
    // Nothing vouches for the stay past the longest test from the hold's start: the driver reads
    // no line, or only the server's own test is known.
    if (now >= m_holdSince + longest) return powerFailure(true);
  } else if (fitness == CLineFitness::Unknown && now >= m_lineFitAt + longest) {
    return powerFailure(true);
  }
  return eventSet ? CStayVerdict::HeldAndClear : CStayVerdict::Held;
}

void CPowerDecision::OnUtility() {
  m_onUtility = true;
  m_window.ConfirmUtilityLine();
  m_holding = false;
  m_holdStarted = false;
  m_stayFailed = false;
  m_stayFailureShown = false;
  m_inStay = false;
}

void CPowerDecision::OnUtilityLine(std::optional<double> volts, std::optional<double> hertz) {
  if (m_onUtility) m_window.NoteUtilityLine(volts, hertz);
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
