// Events and their actions. After each answered command the poll cycle has the events that the
// command feeds evaluated (EvaluateEvents); an event that sets or clears is written to the event
// log and its network copy, announced to the monitoring clients (notice 402), and its actions
// are started or cancelled.
//
// Up to six actions per event, each turned on by a "1" in its position of the action mask and
// run after its own delay on an action timer that carries the event's index:
//   0 LAN broadcast of the set text, repeated every BroadcastInt seconds (BroadcastDelay)
//   1 paging: timed like the others, places no call (PageDelay)
//   2 command file (CommandDelay): the set file; after a clear, the clear file one second later
//     when the set file had run
//   3 operating-system shutdown request: the shutdown countdown (OSDelay)
//   4 UPS shutdown (UPSDelay): with position 3 as part of the countdown, else on its own timer
//   5 notice 122 to the shutdown clients (RSCDelay)
// Clearing the event cancels what has not happened yet.
//
// Ownership: this object owns every action timer; the event records refer to them while they
// are pending. Everything given to the constructor must outlive it; destroying it stops the
// pending action timers.
//
// Threads: EvaluateEvents, SetEventState and BroadcastAlert expect the server lock to be held.
// The action timers run their callbacks under it (the timer context's guard must be the server
// lock), so an action and a change of state never interleave, and a cancelled timer never runs.
#pragma once

#include "CommandFiles.h"
#include "EventFeed.h"
#include "LanBroadcast.h"
#include "ShutdownCountdown.h"
#include "ThreadTimer.h"
#include "TimerInterval.h"
#include "server/model/DriverTables.h"
#include "server/interfaces/ClientNotifier.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Positions of the action mask.
constexpr int ACTION_BROADCAST = 0;
constexpr int ACTION_PAGE = 1;
constexpr int ACTION_COMMAND_FILE = 2;
constexpr int ACTION_OS_SHUTDOWN = 3;
constexpr int ACTION_UPS_SHUTDOWN = 4;
constexpr int ACTION_CLIENT_NOTICE = 5;

struct CEventActionParts {
  CTimerContext timers;  // guard: the server lock
  ClientNotifier& notifier;
  EventLogSink& logs;
  CLanBroadcaster& broadcaster;
  CShutdownCountdown& countdown;
  CCommandFileRunner& commandFiles;
};

// The state a condition's result gives: its integer value, above 1 taken as 1. An empty
// response clears. Reads the tables: under the server lock.
std::int32_t EvaluateEventCondition(const std::string& response, const std::string& formula);

class CEventActions final : public CEventFeed {
 public:
  explicit CEventActions(const CEventActionParts& parts);
  ~CEventActions() override;
  CEventActions(const CEventActions&) = delete;
  CEventActions& operator=(const CEventActions&) = delete;

  // Evaluates the events fed by the command `recordIndex` of type `commandType`, in the order
  // of its event list (types 1 to 4: the command's EventList; 6: event 0; 7: event 1; any other
  // type: none). Indexes that name no event are passed over, and so are `passedOver` and the
  // self-test event when its condition gives a number below 0 (no result).
  void EvaluateEvents(const std::string& response, int recordIndex, int commandType,
                      int passedOver = -1) override;
  // Acts on the event's State, which the caller has already set.
  void SetEventState(int eventIndex, std::int32_t previousState) override;

  // The event's set (kind 1) or clear (kind 0) text to the LAN, or to the log window.
  std::int32_t BroadcastAlert(std::int32_t eventIndex, std::int32_t kind);

 private:
  // The five action timers of an event.
  enum Timer { kBroadcastTimer, kPageTimer, kCommandFileTimer, kUpsShutdownTimer, kClientNoticeTimer, kTimerCount };

  void SetPath(int index);
  void ClearPath(int index);
  void LogTransition(const CUpsEvent& event, bool set);

  void StartTimer(int index, Timer which, std::int32_t milliseconds);
  void CancelTimer(int index, Timer which);
  // True when `timer` is still the event's pending timer of that kind.
  bool IsPending(int index, Timer which, const CThreadTimer& timer) const;
  // Lets the timer end when its callback returns: the event no longer refers to it.
  std::unique_ptr<CThreadTimer> Forget(int index, Timer which);
  static CThreadTimer*& TimerField(CUpsEvent& event, Timer which);

  std::int32_t OnBroadcastTimer(int index, CThreadTimer& timer);
  std::int32_t OnPageTimer(int index, CThreadTimer& timer);
  std::int32_t OnCommandFileTimer(int index, CThreadTimer& timer);
  std::int32_t OnUpsShutdownTimer(int index, CThreadTimer& timer);
  std::int32_t OnClientShutdownTimer(int index, CThreadTimer& timer);

  CTimerContext m_timers;
  ClientNotifier& m_notifier;
  EventLogSink& m_logs;
  CLanBroadcaster& m_broadcaster;
  CShutdownCountdown& m_countdown;
  CCommandFileRunner& m_commandFiles;

  std::array<std::array<std::unique_ptr<CThreadTimer>, kTimerCount>, MAX_EVENTS> m_pending;
  // Whether the event's last set counted as a shutdown requester, so that its clear withdraws
  // exactly what it asked for even when the action mask changed in between.
  std::array<bool, MAX_EVENTS> m_requestedShutdown{};
};
