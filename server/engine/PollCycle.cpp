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

// The answers by which a UPS refuses a control outright (smart-signalling and Q1 units).
bool IsExplicitRefusal(const std::string& answer) {
  const auto first = answer.find_first_not_of(" \r\n");
  if (first == std::string::npos) return false;
  const std::string bare = answer.substr(first, answer.find_last_not_of(" \r\n") - first + 1);
  return bare == "NA" || bare == "(NAK";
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

// How long a unit's self-test may keep it on battery when its driver does not say.
constexpr std::int64_t kDefaultLongestTestSeconds = 30;

// The longest a unit's self-test keeps it on battery, in milliseconds on the clock.
std::int64_t LongestTestMs(const CSelfTestTransfer& transfer) {
  return (transfer.LongestTest > 0 ? transfer.LongestTest : kDefaultLongestTestSeconds) * 1000;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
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
      m_clock(SteadyTimerClock()) {}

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
  // A pause holds only its own control: the status goes on being read.
  return m_pollInterval;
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
  const bool exchanged = ExchangeUnlocked(selection, response);
  const std::string answer = response;
  const bool previousFitted = m_previousFitted;
  if (!exchanged || !MatchSelection(selection, response)) {
    m_previousFitted = false;
    m_silentRun = exchanged && answer.empty() ? m_silentRun + 1 : 0;
    // Booked before it is counted: the failure that loses the UPS makes every init command due
    // again, also the one that just failed.
    BookFailure(selection, exchanged ? answer : std::string(), !exchanged, previousFitted);
    CountFailure();
    // A unit out of its protocol mode (its own power cycle) answers nothing until the init
    // commands put it back: they go out from the second unanswered request on, a reading among
    // them (a control that goes unanswered is no sign), not only once the communications are
    // declared lost.
    if (m_silentRun >= kSilentRequestsBeforeInit && selection.code == SELECT_DATA && !m_status.CommunicationsLost) {
      RependInitCommands();
    }
    return 1;
  }
  m_silentRun = 0;
  m_previousFitted = true;
  NoteSuccess();
  const std::int32_t countdownBefore = m_status.ShutdownSecondsLeft;
  m_statusSent = false;
  BookAndFeed(selection, response, answer);
  // A countdown this answer's events started is told at once, also when the status fields did
  // not change with it (a power failure set after the unit's self-test was held on battery).
  if (countdownBefore == -1 && m_status.ShutdownSecondsLeft != -1 && !m_statusSent) SendStatus();
  return 0;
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
                             bool deviceFailed, bool previousFitted) {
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
      // What the step reads (a self-test result) did not come: no stale value stays. The data
      // commands' readings follow their own rule in the rotation.
      if (const int type = selection.code - SELECT_USER_STEP;
          type >= COMMAND_TYPE_INIT && type < COMMAND_TYPE_DATA && selection.subIndex >= 0) {
        MarkUnavailable(selection.subIndex, type);
      }
      if (answer.empty()) {
        if (selection.tableIndex == DriverTables.ShutdownControl) LogShutdownTakenInSilence(selection.tableIndex);
        CompleteUserStep(selection.tableIndex, false);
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
  if (control == SelfTestControl()) m_ownTestSent = false;  // the test never started
  const auto slot = static_cast<std::size_t>(control);
  const std::string text = LogControlAnswer(control, "refused by the UPS", answer);
  // The clients that asked for it learn it from the error reply of their request; a run of the
  // schedule or the shutdown countdown has no asker.
  const std::vector<std::uint64_t> askers = DriverTables.UserControlAskers[slot];
  for (const std::uint64_t asker : askers) {
    m_notices.NotifyAsker(asker, ProtocolFieldText(text), gw::protocol::kUserControlError);
  }
  EndUserControl(control);
  if (m_outcomes != nullptr) m_outcomes->OnControlRefused(control);
}

void CPollCycle::CompleteUserStep(int control, bool answered) {
  AdvanceUserControlStep(control);
  if (m_outcomes == nullptr || !IsUserControlIndex(control)) return;
  if (!DriverTables.UserControls[static_cast<std::size_t>(control)].Requested) m_outcomes->OnControlDone(control, answered);
}

void CPollCycle::CountFailure() {
  ++m_failures;
  if (m_failures <= kFailuresTolerated) return;
  m_status.CommunicationsLost = 1;
  SendStatus();
  m_failures = 0;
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
  }
  tables.InitPendingCount = count;
  m_unansweredFollowUps.clear();
}

void CPollCycle::RependInitCommands() {
  // Those already given up stay so; one waiting for the data commands' round goes now. The unit
  // may have been power-cycled: the follow-up requests are tried afresh.
  m_unansweredFollowUps.clear();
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

void CPollCycle::NoteSuccess() {
  m_failures = 0;
  if (!m_status.CommunicationsLost) return;
  m_status.CommunicationsLost = 0;
  SendStatus();
  SetCommunicationsEvent(0);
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
  const int event = DriverTables.ShutdownActiveEvent;
  if (m_outcomes == nullptr || event < 0 || event >= std::min<int>(DriverTables.EventCount, MAX_EVENTS)) return;
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  if (command == nullptr || !IndexListHolds(command->EventList, event)) return;
  m_outcomes->OnUpsShutdownStatus(DriverTables.Events[static_cast<std::size_t>(event)].State == 1);
}

int CPollCycle::HeldTransferEvent(const std::string& response, int recordIndex, int commandType) {
  const CSelfTestTransfer& transfer = DriverTables.SelfTestTransfer;
  const int event = transfer.Event;
  if (event < 0 || event >= std::min<int>(DriverTables.EventCount, MAX_EVENTS) || transfer.CauseCommand.empty() ||
      transfer.SelfTestCause.empty()) {
    return -1;
  }
  const CUpsCommand* command = CommandRecord(commandType, recordIndex);
  if (command == nullptr || !IndexListHolds(command->EventList, event)) return -1;
  const CUpsEvent& record = DriverTables.Events[static_cast<std::size_t>(event)];
  if (record.State == 1 || EvaluateEventCondition(response, record.Formula) != 1) {
    m_transferHeld = false;  // set already, or the unit is back on the utility
    return -1;
  }
  const std::int64_t now = m_clock->Now().count();
  if (m_transferHeld && now >= m_heldUntil) {
    m_transferHeld = false;  // it outlasted the test
    return -1;
  }
  if (!OnBatteryForItsSelfTest()) {
    m_transferHeld = false;
    return -1;
  }
  if (!m_transferHeld) {
    m_transferHeld = true;
    m_heldUntil = now + LongestTestMs(transfer);
    const std::string text =
        record.NameSet + " " +
        TranslateText("not taken as a power failure: the UPS is on battery for its self-test", TRANSLATE_SERVER);
    m_variables.EventLog().WriteEventLog(text, kRefusalCategory, 0.0f, kHeldTransferColour);
  }
  return event;
}

bool CPollCycle::OnBatteryForItsSelfTest() {
  // A copy: the lock is given up while the UPS answers.
  const CSelfTestTransfer transfer = DriverTables.SelfTestTransfer;
  const std::optional<std::string> cause = AskFollowUp(transfer.CauseCommand);
  if (cause) {
    if (Trimmed(*cause) != transfer.SelfTestCause) return false;
  } else if (!OwnSelfTestUnderWay(transfer)) {
    // A unit that names no cause: only the self-test the server itself started is known as one.
    return false;
  }
  if (transfer.LineCommand.empty()) return true;
  const std::optional<double> volts = AskNumber(transfer.LineCommand);
  if (!volts || *volts <= transfer.LineMinimum) return false;
  // Below the unit's own low transfer point the line is too weak to carry the load (a brownout):
  // the unit would be on battery without its test.
  if (transfer.LowTransferCommand.empty()) return true;
  const std::optional<double> lowTransfer = AskNumber(transfer.LowTransferCommand);
  return !lowTransfer || *volts > *lowTransfer;
}

std::optional<double> CPollCycle::AskNumber(const std::string& text) {
  const std::optional<std::string> answer = AskFollowUp(text);
  if (!answer) return std::nullopt;
  const std::string reading = Trimmed(*answer);
  char* end = nullptr;
  const double number = std::strtod(reading.c_str(), &end);
  if (reading.empty() || end != reading.c_str() + reading.size()) return std::nullopt;
  return number;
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

bool CPollCycle::OwnSelfTestUnderWay(const CSelfTestTransfer& transfer) const {
  return m_ownTestSent && m_clock->Now().count() < m_ownTestSentAt + LongestTestMs(transfer);
}

std::optional<std::string> CPollCycle::AskFollowUp(const std::string& text) {
  CCommandSelection selection;
  if (!SelectCommandByText(text, selection)) return std::nullopt;
  if (std::find(m_unansweredFollowUps.begin(), m_unansweredFollowUps.end(), text) != m_unansweredFollowUps.end()) {
    return std::nullopt;
  }
  std::string response;
  const bool exchanged = ExchangeUnlocked(selection, response);
  // The step's own request was answered: silence now is a request the unit does not know, and
  // asking it again would cost the read time-out at every power failure.
  if (exchanged && response.empty()) m_unansweredFollowUps.push_back(text);
  if (!exchanged || !MatchSelection(selection, response)) return std::nullopt;
  return response;
}

void CPollCycle::BookAndFeed(const CCommandSelection& selection, const std::string& response,
                             const std::string& answer) {
  auto& tables = DriverTables;
  const auto index = static_cast<std::size_t>(selection.tableIndex);
  int feedIndex = selection.tableIndex;
  int feedType = selection.code;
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
      // A repeated text feeds the first record that carries it (the one variables name).
      const int record = FindCommand(COMMAND_TYPE_DATA, tables.DataCommands[index].Command);
      if (record >= 0) feedIndex = record;
      m_dataUnusable[static_cast<std::size_t>(feedIndex)] = 0;
      m_dataAnswered[static_cast<std::size_t>(feedIndex)] = true;
      break;
    }
    default: {  // a step of a user control
      feedType = selection.code - SELECT_USER_STEP;
      feedIndex = selection.subIndex;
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
  // Lines that cannot be read tell nothing: feeding a guessed state could raise a false
  // on-battery or battery-low event, so the step leaves every state as it was.
  if (m_line == nullptr || !m_line->QueryModemInputs(carrierDetect, clearToSend)) return 0;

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
