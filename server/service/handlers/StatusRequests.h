// The status, settings and list requests:
//
//   120  -> 121,{names of the connected shutdown clients}     (empty over shared memory)
//   150  -> 151,{logging settings}
//   152,{logging settings} (logged in) -> notice 152,{settings as 151 gives them} to the
//        monitoring clients (over shared memory: the same text as a reply), or
//        905,"Invalid Logging Information" with nothing changed
//   300  -> 301,{status summary}
//   310  -> 311,{mode},{date},{version},{driver file},{system ID},{manufacturer},{model}
//        (the driver's manufacturer and model with "," as ";" and "|" as "/")
//   320  -> 321,{display settings}
//   350  -> 351,{user controls}
// The texts come from StatusSummary.h, LoggingSettings.h and ListBuilders.h. A change of the
// logging settings writes one line to the server's log (who, what, outcome).
//
// Owned by the server object, which also owns everything in Parts; every call runs under the
// server lock, in the dispatch.
#pragma once

#include "StatusSummary.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "server/service/RequestHandler.h"

#include <cstdint>
#include <string>
#include <string_view>

class CClientService;
class ClientServiceHost;

class StatusRequests : public RequestHandler {
 public:
  struct Parts {
    ClientServiceHost& host;          // the server's log and mode
    CClientService& service;          // the client list and notice 152
    StatusSummary& status;
    CNetworkLogSettings& logging;
    const CUpsModel& model;           // the UPS identity of reply 311
    const std::int16_t& systemId;     // SystemID of Server.ini, for reply 311
    std::string settingsFile;         // Server.ini
    std::string driverConfiguration;  // the driver configuration's path
  };

  explicit StatusRequests(Parts parts);
  StatusRequests(const StatusRequests&) = delete;
  StatusRequests& operator=(const StatusRequests&) = delete;

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

 private:
  void OnSetLogging(std::string_view fields, RequestContext& context);

  Parts m_parts;
};
