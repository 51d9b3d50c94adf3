#include "PollCycle.h"
#include "common/ProtocolCodes.h"

#include "ControlOutcomes.h"
#include "EventActions.h"
#include "EventFeed.h"
#include "PollHost.h"
#include "server/interfaces/RecursiveLock.h"
#include "ResponseMatch.h"
#include "ThreadTimer.h"
#include "TimerClock.h"
#include "UpsLine.h"
#include "VariableUpdate.h"
#include "EventLogWriter.h"
#include "common/TranslateText.h"
#include "server/model/DriverCodes.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerRecords.h"
#include "server/interfaces/ClientNotifier.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

using gw::protocol::kNoticeVariablesChanged;
constexpr int kNoticeStatus = gw::protocol::kStatusSummaryReply;

// The event-log line of a control the UPS refused: category 0, colour 1 (red).
constexpr std::int32_t kRefusalCategory = 0;
constexpr std::int32_t kRefusalColour = 1;

std::string Trimmed(const std::string& text, const char* blanks = " ") {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The answers by which a UPS refuses a control outright (smart-signalling and Q1 units), also
// one refusal after another: a smart unit without "@nnn" refuses "@" and then each digit as a
// request of its own ("NA" four times, with or without the line ends between them).
bool IsExplicitRefusal(const std::string& answer) {
  std::size_t at = answer.find_first_not_of(" \r\n");
  if (at == std::string::npos) return false;
  while (at < answer.size()) {
    if (answer.compare(at, 2, "NA") == 0) {
      at += 2;
    } else if (answer.compare(at, 4, "(NAK") == 0) {
      at += 4;
    } else {
      return false;
    }
    at = std::min(answer.find_first_not_of(" \r\n", at), answer.size());
  }
  return true;
}

// Whether `answer` is the request `command` itself: a unit that does not know a request echoes
// it back.
bool IsEcho(const std::string& answer, const std::string& command) {
  const std::string echoed = Trimmed(answer, " \r\n");
  return !echoed.empty() && echoed == Trimmed(command, " \r\n");
}

// Whether a number the driver reads from `capture` (a variable of a number type or an event fed
// by the command) could be read as written: the formulas take the answer in place of "[X]" as
// it stands, and a "," in it would split it into arguments the driver never wrote (a status line
// with commas where its blanks belong reads as zeros).
bool NumbersReadable(const std::string& capture, int recordIndex, int commandType) {
  if (capture.find(',') == std::string::npos) return true;
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  if (command == nullptr) return true;
  auto readsAnswer = [](const std::string& formula) { return formula.find("[X]") != std::string::npos; };
  for (int index = 0; index < std::min<int>(DriverTables.VariableCount, MAX_VARIABLES); ++index) {
    const CUpsVariable& variable = DriverTables.Variables[static_cast<std::size_t>(index)];
    const bool number = variable.Type == VALUE_TYPE_INTEGER || variable.Type == VALUE_TYPE_FLOAT ||
                        variable.Type == VALUE_TYPE_ENUM;
    if (number && readsAnswer(variable.Formula) && IndexListHolds(command->VariableList, index)) return false;
  }
  for (int index = 0; index < std::min<int>(DriverTables.EventCount, MAX_EVENTS); ++index) {
    const CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(index)];
    if (readsAnswer(event.Formula) && IndexListHolds(command->EventList, index)) return false;
  }
  return true;
}

// The answer as it came, printable and short, without the log's field separator.
std::string ShownAnswer(const std::string& answer) {
  std::string shown;
  for (const char c : answer) {
    if (shown.size() >= 20) break;
    if (c >= ' ' && c <= '~' && c != ',' && c != '|') shown += c;
  }
  return shown;
}

// The event-log line of a power-failure event held for a self-test: category 0, colour 2 (yellow).
constexpr std::int32_t kHeldTransferColour = 2;

// A reading's text as a number: the whole of it, blanks around it aside; nothing otherwise.
std::optional<double> ReadNumber(const std::string& text) {
  const std::string reading = Trimmed(text);
  char* end = nullptr;
  const double number = std::strtod(reading.c_str(), &end);
  if (reading.empty() || end != reading.c_str() + reading.size()) return std::nullopt;
  return number;
}

// Command types under which the contact-closure inputs feed their fixed lists.
constexpr int kOnBatteryInput = 6;
constexpr int kBatteryLowInput = 7;

}  // namespace

CPollCycle::CPollCycle(const CPollParts& parts)
    : m_serverLock(parts.serverLock),
      m_line(parts.line),
      m_variables(parts.variables),
      m_events(parts.events),
      m_notices(parts.notices),
      m_host(parts.host),
      m_status(parts.status),
      m_clock(SteadyTimerClock()),
      m_decision(DriverTables.SelfTestTransfer) {}

std::int32_t CPollCycle::PauseMilliseconds(std::int32_t seconds) {
  const std::int64_t milliseconds = static_cast<std::int64_t>(seconds) * 1000;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<std::int32_t>::max()));
}

void CPollCycle::SetClock(std::shared_ptr<CTimerClock> clock) {
  m_clock = clock ? std::move(clock) : SteadyTimerClock();
}

bool CPollCycle::ControlHeld(int index) const {
  if (!IsUserControlIndex(index)) return false;
  if (m_waitsForStatus[static_cast<std::size_t>(index)] || index == m_silentShutdown) return true;
  // A control that has not begun its run waits for no pause (one ended in the middle of a pause
  // starts afresh).
  if (DriverTables.UserControls[static_cast<std::size_t>(index)].Step <= 0) return false;
  return m_clock->Now().count() < m_resumeAt[static_cast<std::size_t>(index)];
}

std::int32_t CPollCycle::OnPollTimer(CThreadTimer& timer) {
  timer.SetInterval(PollStep());
  return 0;
}

std::int32_t CPollCycle::PollStep() {
  bool local = false;
  {
    std::lock_guard<CRecursiveLock> lock(m_serverLock);
    local = !m_host.TcpMode();
  }
  // The local client's requests come first, served with the lock taken for each dispatch: the
  // wait for their shared block must not hold the server lock.
  if (local) m_host.ServeLocalRequests();
  std::lock_guard<CRecursiveLock> lock(m_serverLock);
  CCommandSelection selection;
  PollUps(selection);
  // The read time-out of a request the unit does not know has taken the time: the status
  // reading that follows keeps its pace.
  if (m_nextStepAtOnce) {
    m_nextStepAtOnce = false;
    return 0;
  }
  // A step that reached a unit that had gone waits for its status, and the shutdown countdown may
  // wait with it: while the unit answers again, the requests up to that reading follow at once.
  if (m_previousFitted && std::find(m_waitsForStatus.begin(), m_waitsForStatus.end(), true) != m_waitsForStatus.end()) {
    return 0;
  }
  // A pause holds only its own control: the status goes on being read.
  return m_pollInterval;
}

bool CPollCycle::StepWhile(const std::function<bool()>& pending, int maxSteps) {
  for (int step = 0;; ++step) {
    {
      std::lock_guard<CRecursiveLock> lock(m_serverLock);
      if (!pending()) return true;
    }
    if (step >= maxSteps) return false;
    PollStep();
  }
}

std::int32_t CPollCycle::PollUps(CCommandSelection& selection) {
  GW_EXPECT_SERVER_LOCK(&m_serverLock);
  if (m_mode >= UPS_MODE_NONO && m_mode <= UPS_MODE_NCNC) {
    selection = CCommandSelection{};
    return PollContacts();
  }
  return PollSmart(selection);
}

std::int32_t CPollCycle::PollSmart(CCommandSelection& selection) {
  // Without data commands there is no round to wait for.
  if (DriverTables.DataPendingCount <= 0 || DriverTables.DataCommandCount <= 0) RestoreDeferredInit();
  const int code = SelectNextCommand(selection, [this](int index) { return ControlHeld(index); });
  if (code == SELECT_NOTHING) return 1;
  if (code == SELECT_PAUSE) {
    const std::int32_t seconds = LenientInt(selection.response);
    m_resumeAt[static_cast<std::size_t>(selection.tableIndex)] = m_clock->Now().count() + PauseMilliseconds(seconds);
    AdvanceUserControlStep(selection.tableIndex);
    return seconds;
  }

  if (code >= SELECT_USER_STEP && m_outcomes != nullptr) m_outcomes->OnControlSending(selection.tableIndex);
  if (code >= SELECT_USER_STEP) NoteSelfTestSending(selection.tableIndex);

  std::string response;
  // A reading may be asked twice; a control (a step of a user control) goes out once.
  const bool exchanged =
      ExchangeOwnAnswer(selection, selection.code == SELECT_DATA || selection.code == SELECT_INIT, response);
  const std::string answer = response;
  const bool previousFitted = m_previousFitted;
  const bool previousSilentReading = m_previousSilentReading;
  const bool silent = exchanged && answer.empty();
  // A reading (or an init request the unit does not know yet to be unknown) met by silence.
  m_previousSilentReading =
      silent && (selection.code == SELECT_DATA || (selection.code == SELECT_INIT && !previousFitted));
  // A shutdown met by silence is judged by this exchange before its answer is booked: the
  // countdown learns its outcome before the readings that follow it.
  if (exchanged && m_silentShutdown >= 0) JudgeSilentShutdown(silent);
  int feedRecord = -1;
  int feedType = 0;
  const bool fed = FeedTarget(selection, feedRecord, feedType);
  // An answer its numbers cannot be read from is no better than one outside the mask.
  if (!exchanged || !MatchSelection(selection, response) || (fed && !NumbersReadable(response, feedRecord, feedType))) {
    m_previousFitted = false;
    m_requestBefore = selection;
    m_silentRun = silent ? m_silentRun + 1 : 0;
    // A step that went out right after a reading met silence reached a unit that has gone (out
    // of its protocol mode after its own power cycle): it was heard by nobody, not taken.
    const bool unitGone = silent && selection.code >= SELECT_USER_STEP && previousSilentReading;
    // Booked before it is counted: the failure that loses the UPS makes every init command due
    // again, also the one that just failed.
    BookFailure(selection, exchanged ? answer : std::string(), !exchanged, previousFitted, unitGone);
    CountFailure();
    // A unit out of its protocol mode (its own power cycle) answers nothing until the init
    // commands put it back: they go out from the second unanswered request on, a reading among
    // them (two controls that go unanswered are no sign: many units answer none), not only once
    // the communications are declared lost.
    if (m_silentRun >= kSilentRequestsBeforeInit && (selection.code == SELECT_DATA || unitGone) &&
        !m_status.CommunicationsLost) {
      RependInitCommands();
    }
    return 1;
  }
  m_silentRun = 0;
  m_previousFitted = true;
  m_requestBefore = selection;
  // Only a reading of the unit's status that fits shows it back.
  NoteSuccess(selection.code == SELECT_DATA && IsStatusReading(feedRecord));
  const std::int32_t countdownBefore = m_status.ShutdownSecondsLeft;
  m_statusSent = false;
  BookAndFeed(selection, response, answer, feedRecord, feedType);
  // A countdown this answer's events started is told at once, also when the status fields did
  // not change with it (a power failure set after the unit's self-test was held on battery).
  if (countdownBefore == -1 && m_status.ShutdownSecondsLeft != -1 && !m_statusSent) SendStatus();
  // The unit answers and its status has been read (and its events with it): the steps that
  // reached nobody may go again.
  if (selection.code == SELECT_DATA && IsStatusReading(feedRecord)) m_waitsForStatus.fill(false);
  return 0;
}

bool CPollCycle::FeedTarget(const CCommandSelection& selection, int& record, int& type) {
  record = selection.tableIndex;
  type = selection.code;
  switch (selection.code) {
    case SELECT_INIT:
    case SELECT_CONTROL:
    case SELECT_CONFIG:
      return true;
    case SELECT_DATA:
      // A repeated text feeds the first record that carries it (the one variables name).
      if (selection.tableIndex >= 0 && selection.tableIndex < MAX_DATA_COMMANDS) {
        const int first = FindCommand(COMMAND_TYPE_DATA,
                                      DriverTables.DataCommands[static_cast<std::size_t>(selection.tableIndex)].Command);
        if (first >= 0) record = first;
      }
      return true;
    default:
      record = selection.subIndex;
      type = selection.code - SELECT_USER_STEP;
      return selection.code >= SELECT_USER_STEP && type >= COMMAND_TYPE_INIT && type <= COMMAND_TYPE_DATA &&
             record >= 0;
  }
}

bool CPollCycle::IsStatusReading(int dataRecord) {
  // The readings that feed events; where none does, every reading.
  bool anyFeedsEvents = false;
  for (int i = 0; i < std::min<int>(DriverTables.DataCommandCount, MAX_DATA_COMMANDS); ++i) {
    const bool feeds = !DriverTables.DataCommands[static_cast<std::size_t>(i)].EventList.empty();
    if (feeds && i == dataRecord) return true;
    anyFeedsEvents = anyFeedsEvents || feeds;
  }
  return !anyFeedsEvents;
}

bool CPollCycle::ExchangeUnlocked(const CCommandSelection& selection, std::string& response) {
  bool exchanged = false;
  {
    // The UPS takes up to the read time-out to answer (a second when it stays silent): the
    // exchange runs without the server lock, so requests are answered from the tables as they
    // stand and the other timers run meanwhile. What was selected stays valid: only this thread
    // books commands and moves user controls on; the others only ask for controls, which wait
    // for a later step.
    CLockReleased unlocked(m_serverLock);
    exchanged = Exchange(selection, response);
  }
  DropLineFeedsAroundCarriageReturn(response, selection.response);
  return exchanged;
}

bool CPollCycle::ExchangeOwnAnswer(const CCommandSelection& selection, bool mayAskAgain, std::string& response) {
  // Whether the unit answered late at the exchange before this one.
  const bool answersLate = m_answerOwed;
  bool exchanged = ExchangeUnlocked(selection, response);
  bool late = exchanged && IsLateAnswer(selection, response, m_previousFitted, mayAskAgain);
  if (late) {
    response.clear();
    if (mayAskAgain) {
      // What is still on its way is dropped, and the request asked again, once. From a unit that
      // answered late at the exchange before, the answer owed has just come and nothing more is
      // on its way until the next request: waiting out a read time-out would cost every request
      // of a reading a second (six for a stay's), and the readings of the line come that late.
      if (!answersLate) DrainUnlocked();
      exchanged = ExchangeUnlocked(selection, response);
    } else {
      // A control is not sent twice: its own answer may follow at once (a slow unit); otherwise
      // it has met silence so far, and its answer, when it comes with the next request, is taken
      // by none.
      if (m_line != nullptr) {
        CLockReleased unlocked(m_serverLock);
        ReadAnswer(selection, response);
      }
      DropLineFeedsAroundCarriageReturn(response, selection.response);
    }
  } else if (exchanged && response.empty() && mayAskAgain && answersLate) {
    // Silence from a unit that answers late is no silence yet: it may hold this request's answer
    // until the next request comes (nothing was owed from before: the request before met silence
    // itself). The request is asked again, once, and its own answer comes with it; silence again
    // is silence.
    exchanged = ExchangeUnlocked(selection, response);
    late = exchanged && !response.empty();
  }
  // The unit has answered late: the answer to this request may still be owed, and comes with the
  // next one. So it does after the same request asked twice in a row took the answer owed to the
  // first (the frequency of a stay, then the frequency's data reading).
  const bool sameAsBefore = m_requestBefore && m_requestBefore->command == selection.command;
  m_answerOwed = late || (answersLate && sameAsBefore && exchanged && !response.empty());
  return exchanged;
}

void CPollCycle::NoteFollowUpExchange(const CCommandSelection& selection, bool fitted) {
  m_previousFitted = fitted;
  m_requestBefore = selection;
}

bool CPollCycle::IsLateAnswer(const CCommandSelection& selection, const std::string& response,
                              bool previousFitted, bool mayAskAgain) const {
  if (!m_requestBefore || response.empty() || m_requestBefore->command == selection.command) return false;
  // A refusal ("NA") fits no request's pattern. It is the request before's only from a unit known to
  // answer late: that one's own answer is still owed and comes now (a unit that refuses the
  // frequency at every ask, and the init request after it). A reading is asked again and meets its
  // own answer; a control is not sent twice, and takes the refusal as its own.
  if (IsExplicitRefusal(response)) return mayAskAgain && m_answerOwed;
  std::string earlier = response;
  DropLineFeedsAroundCarriageReturn(earlier, m_requestBefore->response);
  if (!MatchSelection(*m_requestBefore, earlier)) return false;
  // It fits the request before. Late when it does not fit this one (the answer to the request
  // before, given again), or when that one had no fitting answer of its own and its pattern says
  // more of the answer than this one's does ("SM" to "V" after "Y" met silence).
  std::string own = response;
  // One that fits only the request before is its late answer when that one is still owed its
  // answer (it had none that fitted, or the unit answers late); otherwise the request before has
  // had its answer, and this is this request's own (an answer the driver does not know).
  if (!MatchSelection(selection, own)) return m_answerOwed || !previousFitted;
  // It fits both. A control takes it (it is not sent again). A reading does not while the unit
  // is known to answer late (the answer owed to the request before comes now: "196" of the low
  // transfer point fits the high one as well), nor when the request before had no fitting answer
  // of its own and its pattern says more of the answer.
  if (!mayAskAgain) return false;
  return m_answerOwed || (!previousFitted && PatternWeight(*m_requestBefore) > PatternWeight(selection));
}

int CPollCycle::PatternWeight(const CCommandSelection& selection) {
  // The literal characters of the expected response (not the placeholder and the line ends),
  // and whether a length and a mask bind the captured data.
  int weight = 0;
  const std::string& pattern = selection.response;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern.compare(at, 3, "[X]") == 0) {
      at += 2;
      continue;
    }
    if (pattern[at] != '\r' && pattern[at] != '\n') ++weight;
  }
  if (selection.length >= 0) ++weight;
  if (!selection.mask.empty()) ++weight;
  return weight;
}

void CPollCycle::DrainUnlocked() {
  if (m_line == nullptr) return;
  CLockReleased unlocked(m_serverLock);
  // What is still on its way is read and dropped, until the line stays quiet for a read time-out
  // (a few rounds at most: a unit that never stops talking is no reason to stop polling).
  char buffer[kMaxAnswer + 1];
  for (int round = 0; round < 4; ++round) {
    m_line->ExpectAnswerEnd(-1);
    if (m_line->Read(buffer, kMaxAnswer, kReadTimeout) <= 0) break;
  }
  m_line->FlushInput();
}

bool CPollCycle::MatchSelection(const CCommandSelection& selection, std::string& response) {
  const std::string answer = response;
  if (MatchResponse(response, selection.response, selection.length, selection.mask)) return true;
  for (const std::string& accepting : selection.alsoAccept) {
    response = answer;
    if (MatchResponse(response, accepting, -1, std::string())) return true;
  }
  return false;
}

bool CPollCycle::Exchange(const CCommandSelection& selection, std::string& response) {
  if (m_line == nullptr) return false;
  m_line->FlushInput();
  // A device that fails the write or the read gave no answer, whatever the pattern would
  // accept: an empty expected response must not turn a dead line into a good exchange.
  const auto length = static_cast<std::int32_t>(
      std::min<std::size_t>(selection.command.size(), std::numeric_limits<std::int32_t>::max()));
  if (length > 0 && m_line->Write(selection.command.data(), length, kWriteTimeout) < 0) {
    return false;
  }
  return ReadAnswer(selection, response);
}

bool CPollCycle::ReadAnswer(const CCommandSelection& selection, std::string& response) {
  // The expected response's last character, when it is a literal, ends the answer.
  const std::string& expected = selection.response;
  const bool literalEnd = !expected.empty() && !(expected.size() >= 3 && expected.ends_with("[X]"));
  m_line->ExpectAnswerEnd(literalEnd ? static_cast<unsigned char>(expected.back()) : -1);
  char buffer[kMaxAnswer + 1];
  buffer[0] = '\0';
  const std::int32_t count = m_line->Read(buffer, kMaxAnswer, kReadTimeout);
  if (count < 0) return false;
  buffer[std::min(count, kMaxAnswer)] = '\0';
  response.assign(buffer, ::strnlen(buffer, static_cast<std::size_t>(kMaxAnswer)));
  return true;
}

void CPollCycle::BookFailure(const CCommandSelection& selection, const std::string& answer,
                             bool deviceFailed, bool previousFitted, bool unitGone) {
  auto& tables = DriverTables;
  const auto index = static_cast<std::size_t>(selection.tableIndex);
  switch (selection.code) {
    case SELECT_INIT: {
      // An unusable answer is a try; so is silence while the UPS answers the request before
      // (a unit without that request). Silence of a UPS that answers nothing (off, its cable
      // out) tells nothing about the request and gives nothing up.
      const bool tried = !answer.empty() || (!deviceFailed && previousFitted);
      // Silence costs the read time-out each time: a request the unit does not answer at all is
      // not asked again, and the status reading follows at once.
      const bool unknown = answer.empty() && tried;
      if (unknown) {
        m_initUnusable[index] = kInitAttempts;
        m_nextStepAtOnce = true;
      }
      if (tried && (unknown || ++m_initUnusable[index] >= kInitAttempts)) {
        tables.InitCommands[index].Pending = 0;
        --tables.InitPendingCount;
        // Unusable answers while the communications are lost may be the line's (noise, another
        // bit rate): such a request is asked again when they come back. Silence right after a
        // fitting answer is the unit's own word on the request, lost or not.
        m_initRetryAtRestore[index] = m_status.CommunicationsLost != 0 && !unknown;
      } else {
        tables.InitCommands[index].Pending = 0;  // until the data commands' next round
        m_initDeferred[index] = true;
      }
      if (tried) MarkUnavailable(selection.tableIndex, COMMAND_TYPE_INIT);
      break;
    }
    case SELECT_DATA: {
      AdvanceDataCircle();
      const int record = FindCommand(COMMAND_TYPE_DATA, tables.DataCommands[index].Command);
      if (answer.empty() || record < 0) break;
      const auto fed = static_cast<std::size_t>(record);
      if (++m_dataUnusable[fed] >= 2 || !m_dataAnswered[fed]) MarkUnavailable(record, COMMAND_TYPE_DATA);
      break;
    }
    case SELECT_CONTROL:
    case SELECT_CONFIG:
      break;  // stays due
    default:  // a step of a user control: sent once
      if (deviceFailed) break;  // it may not have reached the UPS: sent again
      if (unitGone) {
        // Sent again once the unit answers and its status has been read: the control may no
        // longer be wanted by then (the power back, the countdown cancelled).
        if (IsUserControlIndex(selection.tableIndex)) {
          m_waitsForStatus[static_cast<std::size_t>(selection.tableIndex)] = true;
          if (m_outcomes != nullptr) m_outcomes->OnControlNotDelivered(selection.tableIndex);
        }
        m_nextStepAtOnce = true;  // the read time-out has passed: the unit is put back at once
        break;
      }
      // What the step reads (a self-test result) did not come: no stale value stays. The data
      // commands' readings follow their own rule in the rotation.
      if (const int type = selection.code - SELECT_USER_STEP;
          type >= COMMAND_TYPE_INIT && type < COMMAND_TYPE_DATA && selection.subIndex >= 0) {
        MarkUnavailable(selection.subIndex, type);
      }
      if (answer.empty() && selection.tableIndex == DriverTables.ShutdownControl && !DriverReadsShutdownStatus()) {
        // Nothing the driver reads shows the shutdown: whether the unit heard it in its silence
        // or had just gone silent itself (out of its protocol mode) is told by the request that
        // follows, at once. Until then the shutdown counts as on its way.
        m_silentShutdown = selection.tableIndex;
        m_nextStepAtOnce = true;
      } else if (answer.empty()) {
        if (selection.tableIndex == DriverTables.ShutdownControl) LogShutdownTakenInSilence(selection.tableIndex);
        CompleteUserStep(selection.tableIndex, false);
      } else if (IsEcho(answer, selection.command)) {
        TakeEcho(selection.tableIndex);
      } else if (TurnsOutputOff(selection.tableIndex) && !IsExplicitRefusal(answer)) {
        // The UPS may have switched its output off all the same: only a plain refusal says it
        // did not, and a user told "refused" would count on power that is about to go.
        TakeShutdownAsSet(selection.tableIndex, answer);
      } else {
        RefuseUserControl(selection.tableIndex, answer);
      }
      break;
  }
}

void CPollCycle::AdvanceDataCircle() {
  auto& tables = DriverTables;
  ++tables.NextDataCommand;
  if (tables.NextDataCommand >= tables.DataCommandCount) {
    tables.NextDataCommand = 0;
    RestoreDeferredInit();
  }
}

void CPollCycle::RestoreDeferredInit() {
  for (std::size_t i = 0; i < m_initDeferred.size(); ++i) {
    if (!m_initDeferred[i]) continue;
    m_initDeferred[i] = false;
    DriverTables.InitCommands[i].Pending = 1;
  }
}

void CPollCycle::MarkUnavailable(int recordIndex, int commandType) {
  if (m_variables.MarkCommandUnavailable(recordIndex, commandType)) ReportChanges();
}

std::string CPollCycle::LogControlAnswer(int control, const char* phrase, const std::string& answer) {
  const std::string& name = DriverTables.UserControls[static_cast<std::size_t>(control)].Name;
  std::string text = TranslateText(name, TRANSLATE_DRIVER) + " " + TranslateText(phrase, TRANSLATE_SERVER);
  if (const std::string shown = ShownAnswer(answer); !shown.empty()) text += ": " + shown;
  m_variables.EventLog().WriteEventLog(text, kRefusalCategory, 0.0f, kRefusalColour);
  return text;
}

void CPollCycle::JudgeSilentShutdown(bool silentAgain) {
  const int control = m_silentShutdown;
  m_silentShutdown = -1;
  if (!IsUserControlIndex(control) || !DriverTables.UserControls[static_cast<std::size_t>(control)].Requested) return;
  if (!silentAgain) {
    // The unit answers the next request: it was there to hear the shutdown, which holds.
    LogShutdownTakenInSilence(control);
    CompleteUserStep(control, false);
    return;
  }
  // Silent to the next request too: the shutdown went into a unit that had just gone silent (out
  // of its protocol mode after its own power cycle). It reached nobody: the unit is put back at
  // once, and the shutdown goes again after a reading of its status, if it is still wanted then.
  m_waitsForStatus[static_cast<std::size_t>(control)] = true;
  if (m_outcomes != nullptr) m_outcomes->OnControlNotDelivered(control);
  if (!m_status.CommunicationsLost) RependInitCommands();
  m_nextStepAtOnce = true;
}

void CPollCycle::TakeShutdownAsSet(int control, const std::string& answer) {
  if (!IsUserControlIndex(control)) return;
  LogControlAnswer(control, "taken as set on an unknown answer from the UPS", answer);
  CompleteUserStep(control, false);
}

void CPollCycle::LogShutdownTakenInSilence(int control) {
  if (!IsUserControlIndex(control)) return;
  LogControlAnswer(control, "taken as set without an answer from the UPS", std::string());
}

void CPollCycle::RefuseUserControl(int control, const std::string& answer) {
  if (!IsUserControlIndex(control)) return;
  const std::vector<std::uint64_t> askers = DriverTables.UserControlAskers[static_cast<std::size_t>(control)];
  EndUserControl(control);
  TellNotTaken(control, askers, LogControlAnswer(control, "refused by the UPS", answer));
}

void CPollCycle::TellNotTaken(int control, const std::vector<std::uint64_t>& askers, const std::string& text) {
  if (control == SelfTestControl()) m_ownTestSent = false;  // the test never started
  // The clients that asked for it learn it from the error reply of their request; a run of the
  // schedule or the shutdown countdown has no asker.
  for (const std::uint64_t asker : askers) {
    m_notices.NotifyAsker(asker, ProtocolFieldText(text), gw::protocol::kUserControlError);
  }
  if (m_outcomes != nullptr) m_outcomes->OnControlRefused(control);
}

void CPollCycle::TakeEcho(int control) {
  if (!IsUserControlIndex(control)) return;
  // The unit does not know the request, so its answer says nothing of it, as silence does not:
  // a cancel of the UPS's shutdown is judged as an unanswered one is (by the status that
  // follows), a shutdown by the next reading of the shutdown status where the driver reads one.
  if (control == DriverTables.ShutdownCancelControl) {
    CompleteUserStep(control, false);
    return;
  }
  const std::vector<std::uint64_t> askers = DriverTables.UserControlAskers[static_cast<std::size_t>(control)];
  EndUserControl(control);
  if (TurnsOutputOff(control) && DriverReadsShutdownStatus()) {
    m_echoJudged = control;
    m_echoAskers = askers;
    return;
  }
  // Nothing the driver reads shows it taken.
  TellNotTaken(control, askers, LogControlAnswer(control, "not taken: the UPS echoed the request", std::string()));
}

void CPollCycle::JudgeEchoedShutdown(bool shutdownActive) {
  if (m_echoJudged < 0) return;
  const int control = m_echoJudged;
  const std::vector<std::uint64_t> askers = std::move(m_echoAskers);
  m_echoJudged = -1;
  m_echoAskers.clear();
  if (shutdownActive) {
    LogControlAnswer(control, "taken: the UPS echoed the request and its status shows its shutdown", std::string());
    if (m_outcomes != nullptr) m_outcomes->OnControlDone(control, false);
    return;
  }
  TellNotTaken(control, askers,
               LogControlAnswer(control, "not taken: the UPS echoed the request and its status shows no shutdown",
                                std::string()));
}

void CPollCycle::CompleteUserStep(int control, bool answered) {
  AdvanceUserControlStep(control);
  if (m_outcomes == nullptr || !IsUserControlIndex(control)) return;
  if (!DriverTables.UserControls[static_cast<std::size_t>(control)].Requested) m_outcomes->OnControlDone(control, answered);
}

void CPollCycle::CountFailure() {
  m_decision.SetLost(m_status.CommunicationsLost != 0);
  if (m_decision.OnFailure() != CPowerDecision::Communications::Lost) return;
  m_status.CommunicationsLost = 1;
  SendStatus();
  SetCommunicationsEvent(1);
  if (m_line != nullptr) m_line->OnCommunicationsLost();
  ResendInitCommands();
}

void CPollCycle::ResendInitCommands() {
  // A unit that lost its protocol mode (its own power cycle, a swapped cable) answers nothing
  // until it is put back in it: the init commands go first again, after the line is reopened.
  auto& tables = DriverTables;
  const int count = std::clamp<int>(tables.InitCommandCount, 0, MAX_INIT_COMMANDS);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    tables.InitCommands[index].Pending = 1;
    m_initUnusable[index] = 0;
    m_initDeferred[index] = false;
    m_initRetryAtRestore[index] = false;
  }
  tables.InitPendingCount = count;
  // It may be another unit when it answers again.
  m_decision.ForgetUnit();
}

void CPollCycle::RependInitCommands() {
  // Those already given up stay so; one waiting for the data commands' round goes now. The unit
  // left its protocol mode: it may be another unit when it answers again.
  m_decision.ForgetUnit();
  auto& tables = DriverTables;
  const int count = std::clamp<int>(tables.InitCommandCount, 0, MAX_INIT_COMMANDS);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    CInitCommand& command = tables.InitCommands[index];
    if (m_initUnusable[index] >= kInitAttempts || command.Pending) continue;
    if (!m_initDeferred[index]) ++tables.InitPendingCount;
    m_initDeferred[index] = false;
    command.Pending = 1;
  }
}

void CPollCycle::RetryInitCommandsGivenUp() {
  // Every init command was due again when the communications were lost (ResendInitCommands):
  // one given up since then on unusable answers was given up on a line that carried none (noise,
  // another bit rate), which says nothing of the request. The unit answers again: each is asked
  // afresh.
  auto& tables = DriverTables;
  const int count = std::clamp<int>(tables.InitCommandCount, 0, MAX_INIT_COMMANDS);
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (!std::exchange(m_initRetryAtRestore[index], false)) continue;
    m_initUnusable[index] = 0;
    if (m_initDeferred[index] || tables.InitCommands[index].Pending) continue;
    tables.InitCommands[index].Pending = 1;
    ++tables.InitPendingCount;
  }
}

void CPollCycle::NoteSuccess(bool statusReading) {
  m_decision.SetLost(m_status.CommunicationsLost != 0);
  if (m_decision.OnFittingAnswer(statusReading) != CPowerDecision::Communications::Restored) return;
  m_status.CommunicationsLost = 0;
  SendStatus();
  SetCommunicationsEvent(0);
  RetryInitCommandsGivenUp();
}

void CPollCycle::SetCommunicationsEvent(std::int32_t state) {
  const int index = DriverTables.UpsCommEvent;
  if (index < 0 || index >= std::min<int>(DriverTables.EventCount, MAX_EVENTS)) return;
  CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(index)];
  const std::int32_t previous = event.State;
  event.State = state;
  m_events.SetEventState(index, previous);
}

void CPollCycle::SendStatus() {
  m_statusSent = true;
  m_notices.NotifyClients(m_host.BuildStatusSummary(), kNoticeStatus, CLIENT_CLASS_ALL);
}

bool CPollCycle::Feed(const std::string& response, int recordIndex, int commandType) {
  const bool fed = m_variables.UpdateCommandVariables(response, recordIndex, commandType);
  EvaluateEvents(response, recordIndex, commandType);
  return fed;
}

void CPollCycle::EvaluateEvents(const std::string& response, int recordIndex, int commandType) {
  const int held = HeldTransferEvent(response, recordIndex, commandType);
  m_events.EvaluateEvents(response, recordIndex, commandType, held);
  if (!DriverReadsShutdownStatus()) return;
  const int event = DriverTables.ShutdownActiveEvent;
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  if (command == nullptr || !IndexListHolds(command->EventList, event)) return;
  const bool active = DriverTables.Events[static_cast<std::size_t>(event)].State == 1;
  // An echoed shutdown first: the countdown then reads this status as one after it.
  JudgeEchoedShutdown(active);
  if (m_outcomes != nullptr) m_outcomes->OnUpsShutdownStatus(active);
}

int CPollCycle::HeldTransferEvent(const std::string& response, int recordIndex, int commandType) {
  const int event = DriverTables.SelfTestTransfer.Event;
  if (event < 0 || event >= std::min<int>(DriverTables.EventCount, MAX_EVENTS) ||
      DriverTables.SelfTestTransfer.CauseCommand.empty() || DriverTables.SelfTestTransfer.SelfTestCause.empty()) {
    return -1;
  }
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  if (command == nullptr || !IndexListHolds(command->EventList, event)) return -1;
  if (EvaluateEventCondition(response, DriverTables.Events[static_cast<std::size_t>(event)].Formula) != 1) {
    m_decision.OnUtility();  // back on the utility
    return -1;
  }
  // A copy: the lock is given up while the UPS answers.
  const CSelfTestTransfer transfer = DriverTables.SelfTestTransfer;
  m_decision.SetTransfer(transfer);
  const CStayReading reading = ReadStay(transfer, response, recordIndex, commandType);
  CUpsEvent& record = DriverTables.Events[static_cast<std::size_t>(event)];
  const std::int32_t previous = record.State;
  const CStayVerdict verdict = m_decision.OnBattery(reading, previous == 1);
  if (verdict == CStayVerdict::PowerFailure) return -1;
  if (m_decision.HoldStarted()) {
    const std::string text =
        record.NameSet + " " +
        TranslateText("not taken as a power failure: the UPS is on battery for its self-test", TRANSLATE_SERVER);
    m_variables.EventLog().WriteEventLog(text, kRefusalCategory, 0.0f, kHeldTransferColour);
  }
  if (verdict == CStayVerdict::HeldAndClear) {
    // The unit names its test with the line fit: the power failure ends as at a return of power.
    record.State = 0;
    m_events.SetEventState(event, previous);
  }
  return event;
}

CStayReading CPollCycle::ReadStay(const CSelfTestTransfer& transfer, const std::string& response, int recordIndex,
                                  int commandType) {
  CStayReading reading;
  // The battery low: read from this status reading where it carries the driver's battery-low
  // event, else as the event stands.
  const int lowEvent = DriverTables.BatteryLowEvent;
  if (lowEvent >= 0 && lowEvent < std::min<int>(DriverTables.EventCount, MAX_EVENTS)) {
    const CUpsEvent& low = DriverTables.Events[static_cast<std::size_t>(lowEvent)];
    const CUpsCommand* command = CommandRecord(commandType, recordIndex);
    reading.batteryLow = command != nullptr && IndexListHolds(command->EventList, lowEvent)
                             ? EvaluateEventCondition(response, low.Formula) == 1
                             : low.State == 1;
  }
  reading.ownTestUnderWay = OwnSelfTestUnderWay();
  // Every request of the stay at every reading: a missing answer now says nothing of the next. A
  // unit that answered late at one of them answers late for the rest of the reading, also after a
  // request it leaves silent (its silence, too, comes one request late).
  bool lateInReading = false;
  const auto ask = [this, &lateInReading](const std::string& text) {
    if (lateInReading) m_answerOwed = true;
    std::optional<std::string> answer = AskFollowUp(text);
    lateInReading = lateInReading || m_answerOwed;
    return answer;
  };
  const auto number = [&ask](const std::string& text) -> std::optional<double> {
    const std::optional<std::string> answer = ask(text);
    return answer ? ReadNumber(*answer) : std::nullopt;
  };
  reading.cause = ask(transfer.CauseCommand);
  reading.line = number(transfer.LineCommand);
  reading.lowTransfer = number(transfer.LowTransferCommand);
  reading.highTransfer = number(transfer.HighTransferCommand);
  reading.frequency = number(transfer.FrequencyCommand);
  // The time of the reading is when its answers are in.
  reading.at = m_clock->Now().count();
  return reading;
}

int CPollCycle::SelfTestControl() const {
  // The control one of whose steps reads the self-test's result.
  const int event = DriverTables.SelfTestEvent;
  if (event < 0) return -1;
  const int count = std::clamp<int>(DriverTables.UserControlCount, 0, MAX_USER_CONTROLS);
  for (int i = 0; i < count; ++i) {
    const CUserControl& control = DriverTables.UserControls[static_cast<std::size_t>(i)];
    for (int k = 0; k < std::clamp<int>(control.CommandCount, 0, MAX_CONTROL_PARAMETERS); ++k) {
      const auto slot = static_cast<std::size_t>(k);
      const int type = control.CommandType[slot];
      const CUpsCommand* command = CommandRecord(type, FindCommand(type, control.Command[slot]));
      if (command != nullptr && IndexListHolds(command->EventList, event)) return i;
    }
  }
  return -1;
}

void CPollCycle::NoteSelfTestSending(int control) {
  if (!IsUserControlIndex(control) || DriverTables.UserControls[static_cast<std::size_t>(control)].Step != 0) return;
  if (control != SelfTestControl()) return;
  m_ownTestSent = true;
  m_ownTestSentAt = m_clock->Now().count();
}

bool CPollCycle::OwnSelfTestUnderWay() const {
  return m_ownTestSent && m_clock->Now().count() < m_ownTestSentAt + m_decision.LongestTestMs();
}

std::optional<std::string> CPollCycle::AskFollowUp(const std::string& text) {
  CCommandSelection selection;
  if (text.empty() || !SelectCommandByText(text, selection)) return std::nullopt;
  std::string response;
  // The requests of a stay only read: one that got the answer owed to the request before is asked
  // again.
  const bool exchanged = ExchangeOwnAnswer(selection, true, response);
  const bool fitted = exchanged && MatchSelection(selection, response);
  NoteFollowUpExchange(selection, fitted);
  if (!fitted) return std::nullopt;
  return response;
}

void CPollCycle::BookAndFeed(const CCommandSelection& selection, const std::string& response,
                             const std::string& answer, int feedIndex, int feedType) {
  auto& tables = DriverTables;
  const auto index = static_cast<std::size_t>(selection.tableIndex);
  switch (selection.code) {
    case SELECT_INIT:
      tables.InitCommands[index].Pending = 0;
      --tables.InitPendingCount;
      break;
    case SELECT_CONTROL:
      tables.ControlCommands[index].Pending = 0;
      --tables.ControlPendingCount;
      break;
    case SELECT_CONFIG:
      tables.ConfigCommands[index].Pending = 0;
      --tables.ConfigPendingCount;
      break;
    case SELECT_DATA: {
      AdvanceDataCircle();
      m_dataUnusable[static_cast<std::size_t>(feedIndex)] = 0;
      m_dataAnswered[static_cast<std::size_t>(feedIndex)] = true;
      break;
    }
    default: {  // a step of a user control
      if (feedType == kOnBatteryInput || feedType == kBatteryLowInput) {
        CompleteUserStep(selection.tableIndex, true);
        break;
      }
      if (feedType < COMMAND_TYPE_INIT || feedType > COMMAND_TYPE_DATA || feedIndex < 0) {
        CompleteUserStep(selection.tableIndex, true);
        return;
      }
      // An answer of the expected form that gives none of the step's readings ("NA" where a
      // self-test result belongs) is a refusal too: the readings show so, and no event reads it.
      const bool fed = m_variables.UpdateCommandVariables(response, feedIndex, feedType);
      if (fed && m_variables.NothingAvailable()) {
        ReportChanges();
        RefuseUserControl(selection.tableIndex, answer);
        return;
      }
      CompleteUserStep(selection.tableIndex, true);
      EvaluateEvents(response, feedIndex, feedType);
      if (fed) ReportChanges();
      return;
    }
  }
  if (Feed(response, feedIndex, feedType)) ReportChanges();
}

void CPollCycle::ReportChanges() {
  if (m_variables.VariablesChanged()) {
    m_notices.NotifyClients(m_variables.ChangeText(), kNoticeVariablesChanged, CLIENT_CLASS_MONITOR);
  }
  if (m_variables.StatusChanged()) SendStatus();
  if (m_variables.BandChanged()) m_host.WriteDataRecord();
}

void CPollCycle::ReportContactChanges() {
  if (!m_variables.VariablesChanged()) return;
  m_notices.NotifyClients(m_variables.ChangeText(), kNoticeVariablesChanged, CLIENT_CLASS_MONITOR);
  SendStatus();
  m_host.WriteDataRecord();
}

std::int32_t CPollCycle::PollContacts() {
  auto& tables = DriverTables;
  if (tables.InitPendingCount > 0) {
    tables.InitPendingCount = 0;
    Feed("0", 0, COMMAND_TYPE_INIT);
  }

  std::int32_t carrierDetect = 0;
  std::int32_t clearToSend = 0;
  // Lines that cannot be read tell nothing of the contacts: feeding a guessed state could raise
  // a false on-battery or battery-low event, so the step leaves every state as it was. They are
  // an answer lost, as a smart unit's silence is: counted to the loss of the communications,
  // and the line opens its port again (an adapter unplugged, or not there yet).
  if (m_line == nullptr || !m_line->QueryModemInputs(carrierDetect, clearToSend)) {
    CountFailure();
    return 1;
  }
  NoteSuccess(true);

  // NONO, NONC: on battery while CTS is off; NCNO, NCNC: while it is on. NONO, NCNO: battery
  // low while DCD is off; NONC, NCNC: while it is on.
  const bool ctsOn = clearToSend != 0;
  const bool dcdOn = carrierDetect != 0;
  const bool onBattery = (m_mode == UPS_MODE_NONO || m_mode == UPS_MODE_NONC) ? !ctsOn : ctsOn;
  const bool batteryLow = (m_mode == UPS_MODE_NONO || m_mode == UPS_MODE_NCNO) ? !dcdOn : dcdOn;

  Feed(onBattery ? "1" : "0", 0, kOnBatteryInput);
  ReportContactChanges();

  const std::string lowText = batteryLow ? "1" : "0";
  Feed(lowText, 0, kBatteryLowInput);
  m_status.Battery = lowText;
  ReportContactChanges();
  return 0;
}
