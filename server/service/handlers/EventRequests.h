// The event requests of the monitoring client:
//   400  event definitions      -> 401,{events}
//   506  event overviews        -> one 505,{overview} per event
//   507  set an overview        -> notice 507,{event},{overview}; 901,"Invalid Event" without
//        "," (before the login test), 901,"Invalid Event Overview Information" when refused
//   511  an event's action mask -> notice 510,{event},{mask} (empty record for an unknown
//        event); 901,"Missing Event Index" without an index
//   512  set an action mask     -> notice 510,{event},{mask as received}; 901,"Invalid Event"
//        without "," (before the login test), 901,"Invalid Event Action Mask Information"
//        (local mode: "Invalid Event Definition Information") when refused
//   516  an event's actions     -> 515,{record}; 901,"Invalid Event" for a missing or unknown
//        index
//   517  set the actions (login tested by the dispatcher) -> notice 517,{event},{record};
//        901,"Invalid Event" without ",", 901,"Invalid Event Information" (local mode:
//        "Invalid Event Command Information") when refused
// Notices go to the monitoring clients; in local mode they are replies to the local client.
// Each change writes one audit line to the server's log.
//
// Owned by the server object beside the client service; neither the host nor the notifier is
// owned. Runs on the dispatching thread under the server lock.
#pragma once

#include "server/service/RequestHandler.h"

#include <string>

class ClientNotifier;
class DriverConfigurationHost;

class EventRequests : public RequestHandler {
 public:
  EventRequests(DriverConfigurationHost& host, ClientNotifier& notifier);
  EventRequests(const EventRequests&) = delete;
  EventRequests& operator=(const EventRequests&) = delete;

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

 private:
  void SetOverview(std::string_view fields, RequestContext& context);
  void SetActionMask(std::string_view fields, RequestContext& context);
  void SetActions(std::string_view fields, RequestContext& context);
  // A notice to the monitoring clients, or in local mode the same text as a reply.
  void Notify(int code, const std::string& text, RequestContext& context);

  DriverConfigurationHost& m_host;
  ClientNotifier& m_notifier;
};
