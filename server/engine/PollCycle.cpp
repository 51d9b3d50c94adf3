#include "PollCycle.h"
#include "common/ProtocolCodes.h"

#include "EventFeed.h"
#include "PollHost.h"
#include "RecursiveLock.h"
#include "ResponseMatch.h"
#include "ThreadTimer.h"
#include "UpsLine.h"
#include "VariableUpdate.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ServerRecords.h"
#include "server/service/ClientNotifier.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

using gw::protocol::kNoticeVariablesChanged;
constexpr int kNoticeStatus = gw::protocol::kStatusSummaryReply;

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
      m_status(parts.status) {}

std::int32_t CPollCycle::PauseMilliseconds(std::int32_t seconds) {
  const std::int64_t milliseconds = static_cast<std::int64_t>(seconds) * 1000;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t CPollCycle::OnPollTimer(CThreadTimer& timer) {
  timer.SetInterval(PollStep());
  return 0;
}

std::int32_t CPollCycle::PollStep() {
  std::lock_guard<CRecursiveLock> lock(m_serverLock);
  if (!m_host.TcpMode()) m_host.ServeLocalRequests();
  CCommandSelection selection;
  const std::int32_t result = PollUps(selection);
  return selection.command == kPauseCommand ? PauseMilliseconds(result) : m_pollInterval;
}

std::int32_t CPollCycle::PollUps(CCommandSelection& selection) {
  if (m_mode >= UPS_MODE_NONO && m_mode <= UPS_MODE_NCNC) {
    selection = CCommandSelection{};
    return PollContacts();
  }
  return PollSmart(selection);
}

std::int32_t CPollCycle::PollSmart(CCommandSelection& selection) {
  const int code = SelectNextCommand(selection);
  if (code == SELECT_NOTHING) return 1;
  if (code == SELECT_PAUSE) {
    AdvanceUserControlStep(selection.tableIndex);
    return LenientInt(selection.response);
  }

  std::string response;
  if (!Exchange(selection, response) ||
      !MatchResponse(response, selection.response, selection.length, selection.mask)) {
    CountFailure();
    return 1;
  }
  NoteSuccess();
  BookAndFeed(selection, response);
  return 0;
}

bool CPollCycle::Exchange(const CCommandSelection& selection, std::string& response) {
  if (m_line == nullptr) return false;
  // A device that fails the write or the read gave no answer, whatever the pattern would
  // accept: an empty expected response must not turn a dead line into a good exchange.
  const auto length = static_cast<std::int32_t>(
      std::min<std::size_t>(selection.command.size(), std::numeric_limits<std::int32_t>::max()));
  if (length > 0 && m_line->Write(selection.command.data(), length, kWriteTimeout) < 0) {
    return false;
  }
  char buffer[kMaxAnswer + 1];
  buffer[0] = '\0';
  const std::int32_t count = m_line->Read(buffer, kMaxAnswer, kReadTimeout);
  if (count < 0) return false;
  buffer[std::min(count, kMaxAnswer)] = '\0';
  response.assign(buffer, ::strnlen(buffer, static_cast<std::size_t>(kMaxAnswer)));
  return true;
}

void CPollCycle::CountFailure() {
  ++m_failures;
  if (m_failures <= kFailuresTolerated) return;
  m_status.CommunicationsLost = 1;
  SendStatus();
  m_failures = 0;
  SetCommunicationsEvent(1);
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
  m_notices.NotifyClients(m_host.BuildStatusSummary(), kNoticeStatus, CLIENT_CLASS_ALL);
}

bool CPollCycle::Feed(const std::string& response, int recordIndex, int commandType) {
  const bool fed = m_variables.UpdateCommandVariables(response, recordIndex, commandType);
  m_events.EvaluateEvents(response, recordIndex, commandType);
  return fed;
}

void CPollCycle::BookAndFeed(const CCommandSelection& selection, const std::string& response) {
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
    case SELECT_DATA:
      ++tables.NextDataCommand;
      if (tables.NextDataCommand >= tables.DataCommandCount) tables.NextDataCommand = 0;
      break;
    default:  // a step of a user control
      AdvanceUserControlStep(selection.tableIndex);
      feedType = selection.code - SELECT_USER_STEP;
      feedIndex = selection.subIndex;
      if (feedType == kOnBatteryInput || feedType == kBatteryLowInput) break;
      if (feedType < COMMAND_TYPE_INIT || feedType > COMMAND_TYPE_DATA || feedIndex < 0) return;
      break;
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
