/*
 * Turns command answers into event states, and event states into actions. EvaluateEvents reads an
 * event list, computes each listed event's state with EvaluateEventCondition, stores it in the
 * record and passes the old value to SetEventState. SetEventState then takes the set path, the
 * clear path or, for the self-test event, only a log line. The set path starts action timers that
 * m_pending owns while the record's timer field points at the same timer. The clear path cancels
 * them and undoes what already happened. Timer callbacks check IsPending first and release their
 * slot with Forget.
 */
#include "EventActions.h"
#include "common/ProtocolCodes.h"

#include "server/model/CFormula.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ReferenceResolution.h"

#include <algorithm>
#include <climits>

namespace {

// Off when the mask is too short for the position or holds anything but '1' there; for mask "101",
// positions 0 and 2 are on and 3 to 5 are off.
bool ActionOn(const CUpsEvent& event, int position) {
  return static_cast<std::size_t>(position) < event.ActionMask.size() &&
         event.ActionMask[static_cast<std::size_t>(position)] == '1';
}

// Clamped to 0..MAX_EVENTS, so an index checked against it also fits m_pending and
// m_requestedShutdown, which hold MAX_EVENTS entries each.
int EventsInUse() { return std::clamp<int>(DriverTables.EventCount, 0, MAX_EVENTS); }

CUpsEvent& EventAt(int index) { return DriverTables.Events[static_cast<std::size_t>(index)]; }

}  // namespace

std::int32_t EvaluateEventCondition(const std::string& response, const std::string& formula) {
  // An empty answer gives 0, which SetEventState treats as cleared.
  if (response.empty()) return 0;
  // References are resolved in a copy, so the event's stored formula keeps them for the next
  // evaluation.
  std::string resolved = formula;
  ResolveReferences(resolved);
  const std::int32_t value = LenientInt(CFormula().Evaluate(resolved, response, 0));
  // Only the top is capped: 5 gives 1, while -1 passes through so that EvaluateEvents can
  // recognise the self-test's no-result answer.
  return value > 1 ? 1 : value;
}

CEventActions::CEventActions(const CEventActionParts& parts)
    : m_timers(parts.timers),
      m_notifier(parts.notifier),
      m_logs(parts.logs),
      m_broadcaster(parts.broadcaster),
      m_countdown(parts.countdown),
      m_commandFiles(parts.commandFiles) {}

CEventActions::~CEventActions() {
  // Runs over all MAX_EVENTS rows, not only the events in use; CancelTimer also clears record
  // fields that still point at these timers.
  for (int index = 0; index < MAX_EVENTS; ++index) {
    for (int which = 0; which < kTimerCount; ++which) {
      if (m_pending[static_cast<std::size_t>(index)][static_cast<std::size_t>(which)]) {
        CancelTimer(index, static_cast<Timer>(which));
      }
    }
  }
}

void CEventActions::EvaluateEvents(const std::string& response, int recordIndex, int commandType,
                                   int passedOver) {
  std::string list;
  if (commandType >= COMMAND_TYPE_INIT && commandType <= COMMAND_TYPE_DATA) {
    // A command type in range whose record is missing leaves the list empty, so nothing is
    // evaluated.
    if (const CUpsCommand* command = CommandRecord(commandType, recordIndex)) list = command->EventList;
  } else if (commandType == 6) {
    list = "0";
  } else if (commandType == 7) {
    list = "1";
  }
  std::size_t start = 0;
  while (start < list.size()) {
    // find gives npos for the last item, and min turns that into the list's end; "2,5,,x" yields
    // "2", "5", "" and "x", and the last two, having no digit, are skipped.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = std::string_view(list).substr(start, comma - start);
    start = comma + 1;
    if (item.find_first_of("0123456789") == std::string_view::npos) continue;
    const std::int32_t index = LenientInt(item);
    // A duplicate index is evaluated again; the second time its previous state equals the new one,
    // so no transition repeats.
    if (index < 0 || index >= EventsInUse() || index == passedOver) continue;
    CUpsEvent& event = EventAt(index);
    const std::int32_t state = EvaluateEventCondition(response, event.Formula);
    // A self-test result below 0 is no result ("no test since the start", or an answer the
    // driver does not list): neither passed nor failed, so nothing is logged and the state stays.
    if (index == DriverTables.SelfTestEvent && state < 0) continue;
    // Kept before the record is overwritten, because SetEventState reads the new state from the
    // record and needs the old one to see a change.
    const std::int32_t previous = event.State;
    event.State = state;
    SetEventState(index, previous);
  }
}

void CEventActions::SetEventState(int eventIndex, std::int32_t previousState) {
  // Only a State of exactly 1 counts as set, so going from 1 to -1 takes the clear path and going
  // from 0 to 2 takes none.
  if (eventIndex < 0 || eventIndex >= EventsInUse()) return;
  const CUpsEvent& event = EventAt(eventIndex);
  const bool set = event.State == 1;
  const bool wasSet = previousState == 1;
  if (set && !wasSet) {
    SetPath(eventIndex);
  } else if (!set && wasSet) {
    ClearPath(eventIndex);
  } else if (eventIndex == DriverTables.SelfTestEvent) {
    // Every result of a self-test is worth a line, also a repeated one.
    LogTransition(event, set);
  }
}

void CEventActions::LogTransition(const CUpsEvent& event, bool set) {
  if (set) {
    m_logs.WriteEventAndNetworkCopy(event.NameSet, event.Category, 1.0f, event.ColorSet);
  } else {
    m_logs.WriteEventAndNetworkCopy(event.NameClear, event.Category, 0.0f, event.ColorClear);
  }
}

void CEventActions::SetPath(int index) {
  CUpsEvent& event = EventAt(index);
  // OnCommandFileTimer reads Transition to choose between the set file and the clear file.
  event.Transition = 1;
  m_notifier.NotifyClients(std::to_string(index) + ",1", gw::protocol::kNoticeEvent, CLIENT_CLASS_MONITOR);
  LogTransition(event, true);

  if (ActionOn(event, ACTION_BROADCAST)) StartTimer(index, kBroadcastTimer, SecondsToTimerInterval(event.BroadcastDelay));
  if (ActionOn(event, ACTION_PAGE)) StartTimer(index, kPageTimer, SecondsToTimerInterval(event.PageDelay));
  if (ActionOn(event, ACTION_COMMAND_FILE)) {
    StartTimer(index, kCommandFileTimer, SecondsToTimerInterval(event.CommandDelay));
  }
  if (ActionOn(event, ACTION_CLIENT_NOTICE)) {
    StartTimer(index, kClientNoticeTimer, SecondsToTimerInterval(event.RSCDelay));
  }

  const bool osShutdown = ActionOn(event, ACTION_OS_SHUTDOWN);
  const bool upsShutdown = ActionOn(event, ACTION_UPS_SHUTDOWN);
  // With the OS shutdown on, the event joins the countdown as a requester, and a UPS shutdown goes
  // with it instead of running its own timer; m_requestedShutdown records the join.
  if (osShutdown) {
    m_requestedShutdown[static_cast<std::size_t>(index)] = true;
    m_countdown.AddRequester(event.OSDelay);
    if (upsShutdown) m_countdown.RequestUpsShutdown(event.UPSDelay);
  } else if (upsShutdown) {
    StartTimer(index, kUpsShutdownTimer, SecondsToTimerInterval(event.UPSDelay));
  }
}

void CEventActions::ClearPath(int index) {
  CUpsEvent& event = EventAt(index);
  event.Transition = 0;
  m_notifier.NotifyClients(std::to_string(index) + ",0", gw::protocol::kNoticeEvent, CLIENT_CLASS_MONITOR);
  LogTransition(event, false);

  // Cancelled first so that no repeat goes out after the clear text; the clear text goes out only
  // when the set text did.
  CancelTimer(index, kBroadcastTimer);
  if (event.BroadcastSent == 1) BroadcastAlert(index, BROADCAST_CLEAR);
  event.BroadcastSent = 0;

  CancelTimer(index, kCommandFileTimer);
  // Transition is already 0, so this timer runs the clear file; resetting SetFileRun means a later
  // clear runs it again only after another set-file run.
  if (event.SetFileRun == 1) StartTimer(index, kCommandFileTimer, 1000);  // runs the clear file
  event.SetFileRun = 0;

  CancelTimer(index, kPageTimer);
  CancelTimer(index, kUpsShutdownTimer);
  CancelTimer(index, kClientNoticeTimer);

  bool& requested = m_requestedShutdown[static_cast<std::size_t>(index)];
  // Withdrawn only when this event's set added a requester, so each AddRequester meets exactly one
  // WithdrawRequester.
  if (requested) {
    requested = false;
    m_countdown.WithdrawRequester();
  }
}

std::int32_t CEventActions::BroadcastAlert(std::int32_t eventIndex, std::int32_t kind) {
  if (eventIndex < 0 || eventIndex >= EventsInUse()) return 0;
  const CUpsEvent& event = EventAt(eventIndex);
  // Kind BROADCAST_CLEAR sends the clear text; any other kind sends the set text.
  return m_broadcaster.BroadcastAlert(eventIndex, kind, kind == BROADCAST_CLEAR ? event.NameClear : event.NameSet);
}

CThreadTimer*& CEventActions::TimerField(CUpsEvent& event, Timer which) {
  switch (which) {
    case kBroadcastTimer:
      return event.BroadcastTimer;
    case kPageTimer:
      return event.PageTimer;
    case kCommandFileTimer:
      return event.CommandFileTimer;
    case kUpsShutdownTimer:
      return event.UpsShutdownTimer;
    case kClientNoticeTimer:
    case kTimerCount:
      break;
  }
  return event.ClientShutdownTimer;
}

void CEventActions::StartTimer(int index, Timer which, std::int32_t milliseconds) {
  CancelTimer(index, which);  // a timer still pending of an earlier setting never runs now
  CThreadTimer::Callback callback;
  switch (which) {
    case kBroadcastTimer:
      callback = [this, index](CThreadTimer& timer) { return OnBroadcastTimer(index, timer); };
      break;
    case kPageTimer:
      callback = [this, index](CThreadTimer& timer) { return OnPageTimer(index, timer); };
      break;
    case kCommandFileTimer:
      callback = [this, index](CThreadTimer& timer) { return OnCommandFileTimer(index, timer); };
      break;
    case kUpsShutdownTimer:
      callback = [this, index](CThreadTimer& timer) { return OnUpsShutdownTimer(index, timer); };
      break;
    case kClientNoticeTimer:
    case kTimerCount:
      callback = [this, index](CThreadTimer& timer) { return OnClientShutdownTimer(index, timer); };
      break;
  }
  // The slot owns the new timer and the record's field gets a raw pointer to it; the two stay
  // paired until CancelTimer or Forget.
  auto& slot = m_pending[static_cast<std::size_t>(index)][static_cast<std::size_t>(which)];
  slot = CThreadTimer::StartForEvent(milliseconds, std::move(callback), index, m_timers);
  TimerField(EventAt(index), which) = slot.get();
}

void CEventActions::CancelTimer(int index, Timer which) {
  auto& slot = m_pending[static_cast<std::size_t>(index)][static_cast<std::size_t>(which)];
  CThreadTimer*& field = TimerField(EventAt(index), which);
  // The field is cleared only while it still points at this slot's timer, so a pointer to some
  // other timer is left in place.
  if (field == slot.get()) field = nullptr;
  // With the server lock held (the timers' guard) the callback is not running and never will.
  slot.reset();
}

bool CEventActions::IsPending(int index, Timer which, const CThreadTimer& timer) const {
  // An identity check: a callback from a timer that was already replaced or released finds another
  // pointer, or none, and returns 1 without acting.
  return m_pending[static_cast<std::size_t>(index)][static_cast<std::size_t>(which)].get() == &timer;
}

std::unique_ptr<CThreadTimer> CEventActions::Forget(int index, Timer which) {
  CThreadTimer*& field = TimerField(EventAt(index), which);
  auto& slot = m_pending[static_cast<std::size_t>(index)][static_cast<std::size_t>(which)];
  if (field == slot.get()) field = nullptr;
  // The slot is empty afterwards, so a later CancelTimer finds nothing to destroy; the caller's
  // local holds the timer until the callback ends.
  return std::move(slot);
}

std::int32_t CEventActions::OnBroadcastTimer(int index, CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (!IsPending(index, kBroadcastTimer, timer)) return 1;
  CUpsEvent& event = EventAt(index);
  BroadcastAlert(index, BROADCAST_SET);
  event.BroadcastSent = 1;
  // A negative interval would repeat the broadcast without pause; it counts as none.
  if (event.BroadcastInt > 0) {
    // The slot keeps the timer on this path, so each interval repeats the set text and a clear can
    // still cancel it.
    timer.SetInterval(SecondsToTimerInterval(event.BroadcastInt));
    return 0;
  }
  const auto ending = Forget(index, kBroadcastTimer);
  return 1;
}

std::int32_t CEventActions::OnPageTimer(int index, CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (!IsPending(index, kPageTimer, timer)) return 1;
  // Paging places no call: the recipients and the modem settings are only kept.
  const auto ending = Forget(index, kPageTimer);
  return 1;
}

std::int32_t CEventActions::OnCommandFileTimer(int index, CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (!IsPending(index, kCommandFileTimer, timer)) return 1;
  CUpsEvent& event = EventAt(index);
  // Transition 1 means this run came from SetPath's delay; 0 means the one-second run that
  // ClearPath starts.
  const bool setFile = event.Transition == 1;
  const std::string file = setFile ? event.CommandFileSet : event.CommandFileClear;
  // Only the set file's run calls for the clear file at the next clear.
  if (setFile) event.SetFileRun = 1;
  // Released before the program starts, so the event no longer refers to this timer by then.
  const auto ending = Forget(index, kCommandFileTimer);
  // The runner waits for the program on its own thread, outside the server lock.
  if (!file.empty()) m_commandFiles.Run(file);
  return 1;
}

std::int32_t CEventActions::OnUpsShutdownTimer(int index, CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (!IsPending(index, kUpsShutdownTimer, timer)) return 1;
  // Reached only for a mask with the UPS shutdown but without the OS shutdown, so the countdown
  // arms the UPS shutdown directly.
  m_countdown.ArmUpsShutdown();
  const auto ending = Forget(index, kUpsShutdownTimer);
  return 1;
}

std::int32_t CEventActions::OnClientShutdownTimer(int index, CThreadTimer& timer) {
  GW_EXPECT_SERVER_LOCK(m_timers.guard.get());
  if (!IsPending(index, kClientNoticeTimer, timer)) return 1;
  m_notifier.NotifyClients("0", gw::protocol::kNoticeClientShutdown, CLIENT_CLASS_SHUTDOWN);
  const auto ending = Forget(index, kClientNoticeTimer);
  return 1;
}
