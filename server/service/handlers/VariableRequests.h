// The variable and threshold requests of the monitoring client:
//   205  all variables         -> 204,{list}
//   202  one variable's meter  -> 203,{detail}   906,"Invalid variable index"
//   220  its thresholds        -> 221,{record}   906,"Invalid variable index"
//   221  new thresholds (login, tested by the dispatcher) -> notices 221,{fields as received}
//        and 203,{detail} to the monitoring clients (in local mode both as replies);
//        908,"Invalid Threshold Data" when refused
// Each change writes one audit line to the server's log.
//
// Owned by the server object beside the client service; neither the host nor the notifier is
// owned. Runs on the dispatching thread under the server lock.
#pragma once

#include "server/service/RequestHandler.h"

class ClientNotifier;
class DriverConfigurationHost;

class VariableRequests : public RequestHandler {
 public:
  VariableRequests(DriverConfigurationHost& host, ClientNotifier& notifier);
  VariableRequests(const VariableRequests&) = delete;
  VariableRequests& operator=(const VariableRequests&) = delete;

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

 private:
  // The variable index of 202 and 220, or -1 (after the 906 reply) when it is missing or outside
  // the table.
  int ValidIndex(std::string_view fields, RequestContext& context);
  void SetThresholds(std::string_view fields, RequestContext& context);

  DriverConfigurationHost& m_host;
  ClientNotifier& m_notifier;
};
