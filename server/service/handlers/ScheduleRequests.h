// The schedule requests of the monitoring client:
//   700  scheduled actions -> one 701,{entry} per scheduled action (also in local mode)
//   702  add one (login tested by the dispatcher)    -> notice 702,{entry as added}
//   703  remove one (login tested by the dispatcher) -> notice 703,{fields as received}
//   refused: 903,{error text} ("Not enough information provided", "Duplicate schedule
//   information", "Invalid schedule information"; the last also for a one-time action whose
//   moment the scheduler finds passed, which it would drop at once: never announced as added)
// Notices go to the monitoring clients; in local mode they are replies to the local client.
// Each change writes one audit line to the server's log.
//
// Owned by the server object beside the client service; the host, the notifier and the
// scheduler are not owned. Runs on the dispatching thread under the server lock.
#pragma once

#include "server/service/RequestHandler.h"

class ClientNotifier;
class DriverConfigurationHost;
class SchedulerControl;

class ScheduleRequests : public RequestHandler {
 public:
  ScheduleRequests(DriverConfigurationHost& host, ClientNotifier& notifier, SchedulerControl& scheduler);
  ScheduleRequests(const ScheduleRequests&) = delete;
  ScheduleRequests& operator=(const ScheduleRequests&) = delete;

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

 private:
  void Change(int code, std::string_view fields, RequestContext& context);

  DriverConfigurationHost& m_host;
  ClientNotifier& m_notifier;
  SchedulerControl& m_scheduler;
};
