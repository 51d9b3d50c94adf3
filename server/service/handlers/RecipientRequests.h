// The paging-recipient requests, over the recipients kept in Server.ini (PagingRecipients.h):
//
//   551                 -> 550,{names}
//   551,{name}          -> 552,{name},{kind},{number},{service}   (552,0 for an unknown name)
//   553,{name},{kind},{number},{service}  (logged in) adds   -> 550,{names}
//   554,{name},{kind},{number},{service}  (logged in) changes -> 552,{that recipient}
//   555,{name}                            (logged in) deletes -> 550,{names}
// The code decides the change: 553 and 554 without fields after the name add (or change) the
// recipient with empty values, 555 deletes the name before any comma.
// A change that is refused (a name that would break Server.ini's sections, a value with a line
// end, a field longer than the client's dialog takes) or cannot be written (Server.ini would
// grow past what the server reads at start) leaves the file as it was; it is answered with
// 909,Recipient not written: Server.ini unchanged, then the reply showing the file unchanged.
// Every change writes one line to the server's log (who, what, outcome).
//
// Server.ini is the one in the server's working directory. Owned by the server object; every
// call runs under the server lock, in the dispatch.
#pragma once

#include "server/service/RequestHandler.h"

class ClientServiceHost;

class RecipientRequests : public RequestHandler {
 public:
  explicit RecipientRequests(ClientServiceHost& host) : m_host(host) {}
  RecipientRequests(const RecipientRequests&) = delete;
  RecipientRequests& operator=(const RecipientRequests&) = delete;

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

 private:
  ClientServiceHost& m_host;
};
