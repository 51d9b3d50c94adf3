// What the request families need of the server object, for their tests: the engine's own
// shutdown countdown and log files on a manual clock (time moves only when a test moves it),
// with the LAN messages and the programs the operating-system shutdown would start recorded,
// never sent or started. The status line's recorder is RecordingStatusDisplay
// (server/service/tests/ServiceTestDoubles.h).
#pragma once

#include "server/engine/CalendarClock.h"
#include "server/engine/LanBroadcast.h"
#include "server/engine/LogFiles.h"
#include "server/engine/ManualClock.h"
#include "server/engine/OsShutdown.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/ShutdownCountdown.h"
#include "server/model/ServerRecords.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/handlers/StatusSummary.h"
#include "server/service/tests/ServiceTestDoubles.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gw::test {

// The engine's countdown and logs over `folder` (its "Q1UPS/Event" holds the event log), on
// 8 April 1998, 14:03:09 of a manual clock.
struct EngineParts {
  EngineParts(const std::string& folder, std::shared_ptr<CRecursiveLock> serverLock, CUpsStatus& status,
              ClientNotifier& notifier, StatusSummary& summary)
      : timers{std::move(serverLock), clock},
        logs(folder, "Q1UPS", settings, calendar, nullptr, nullptr, [] { return std::optional<std::string>("upsbox"); }),
        countdown(CShutdownCountdownParts{timers,
                                          CShutdownState{requesters, status.ShutdownSecondsLeft, upsShutdownDelay,
                                                         countdownTimer},
                                          notifier, [&summary] { return summary.BuildStatusSummary(); }, broadcaster,
                                          logs, osShutdown}) {
    std::filesystem::create_directories(folder + "/Q1UPS/Event");
    settings.EventArchivePeriod = 2;  // one event log per month: Q1UPS/Event/19980401.EVT
  }
  ~EngineParts() { osShutdown.WaitFinished(); }

  std::vector<std::string> LanMessages() {
    std::lock_guard lock(mutex);
    return lanMessages;
  }
  std::vector<std::string> Started() {
    std::lock_guard lock(mutex);
    return started;
  }

  std::mutex mutex;
  std::vector<std::string> lanMessages;
  std::vector<std::string> started;

  // The server object's shutdown fields.
  std::int32_t requesters = 0;
  std::int32_t upsShutdownDelay = -1;
  std::unique_ptr<CThreadTimer> countdownTimer;

  std::shared_ptr<CManualClock> clock = std::make_shared<CManualClock>();
  CTimerContext timers;
  std::shared_ptr<CManualCalendarClock> calendar =
      std::make_shared<CManualCalendarClock>(CDateTime(1998, 4, 8, 14, 3, 9), clock);
  CNetworkLogSettings settings;
  CLogFiles logs;
  CLanBroadcaster broadcaster{[] { return true; }, nullptr,
                              CLanMessenger{[] { return std::optional<std::string>("upsbox"); },
                                            [] { return std::optional<std::string>("UPSNET"); },
                                            [this](const char*, const char*, const char* text, std::uint32_t) {
                                              std::lock_guard lock(mutex);
                                              lanMessages.push_back(text);
                                              return 1;
                                            }}};
  COsShutdown osShutdown{COsShutdownSteps{nullptr, [](const char*) { return 0UL; },
                                          [this](const std::string& program, const std::string& parameters) {
                                            std::lock_guard lock(mutex);
                                            started.push_back(program + " " + parameters);
                                            return pid_t{4242};  // "started": the shutdown command is never reached
                                          }},
                         nullptr};
  CShutdownCountdown countdown;
};


}  // namespace gw::test
