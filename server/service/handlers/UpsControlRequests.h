// Request 600: the one request through which a client acts on the UPS and on the machine.
//
//   600,{index}[,{slot},{value}]...
//     index 0 or more   runs that user control at the next poll step, after storing each
//                       value in its parameter slot (slots outside 0..4 are ignored)
//     index -1 or -3    asks for an orderly operating-system shutdown: the first value is the
//                       shutdown type (0 or 2 count a requester and set the countdown from the
//                       delay; 1 only starts the countdown's timer; others do nothing), the
//                       second the delay in minutes (outside 0..60, or not given: 5)
//     index -2          cancels the countdown: requesters 0, timer stopped, notice 301 to
//                       every client and 123,0 to the shutdown clients; once the countdown
//                       has ended and the operating-system shutdown has begun there is
//                       nothing left to cancel, and nothing is changed or announced
//     index -4          nothing
// Checks, in this order, before anything changes: an index below -4 or not below the number of
// user controls gives 902,"Invalid command index" (also to a client that is not logged in); a
// client that is not logged in gets "904"; then every value is checked (ControlParameters.h for
// a control's parameters; the type and delay of a shutdown must be decimal integers), and a
// request with a value that does not fit gets 902,"Invalid command index" too. Success sends
// no reply; a user control remembers who asked for it, and when the UPS refuses it at its turn
// the poll cycle sends that client 902,"{control} refused by the UPS: {answer}". Over the
// shared-memory link the negative indexes do nothing.
//
// The shutdown type and delay are kept from one request to the next (type 2 and delay 0 before
// the first). Every request writes one line to the server's log: who asked (user name and
// address), what, and the outcome.
//
// Owned by the server object; everything runs under the server lock, in the dispatch.
#pragma once

#include "server/interfaces/EventLogSink.h"
#include "server/interfaces/ShutdownCountdownControl.h"
#include "StatusSummary.h"
#include "server/service/RequestHandler.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ClientNotifier;
class ClientServiceHost;

class UpsControlRequests : public RequestHandler {
 public:
  struct Parts {
    ClientServiceHost& host;             // the server's log
    ClientNotifier& notifier;            // notices 301 and 123
    ShutdownCountdownControl& countdown;  // the one countdown of every shutdown request
    EventLogSink& eventLog;               // "{control} executed" and its network copy
  };

  explicit UpsControlRequests(const Parts& parts);
  UpsControlRequests(const UpsControlRequests&) = delete;
  UpsControlRequests& operator=(const UpsControlRequests&) = delete;

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

  // The kept shutdown request values (for the server's display and for tests).
  std::optional<int> ShutdownType() const { return m_shutdownType; }
  std::optional<int> ShutdownDelay() const { return m_shutdownDelay; }

 private:
  using Pairs = std::vector<std::pair<int, std::string_view>>;

  void OnControlRequest(std::string_view fields, RequestContext& context);
  // Whether every value the request would use fits; `why` says what does not.
  bool ValuesFit(int index, const Pairs& pairs, std::string& why) const;
  void RunUserControl(int index, const Pairs& pairs, RequestContext& context);
  void RequestShutdown(RequestContext& context);
  void CancelShutdown(RequestContext& context);
  void Audit(RequestContext& context, const std::string& what);
  // The same for a refused or invalid request: written within the asker's budget (RefusalLog.h).
  void AuditRefusal(RequestContext& context, const std::string& what);

  Parts m_parts;
  std::optional<int> m_shutdownType = 2;
  std::optional<int> m_shutdownDelay = 0;
};
