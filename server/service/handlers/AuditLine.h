// The server-log lines the status, control and recipient families write for every change a
// client asks for: who asked (user name and address), what, and the outcome. Client text in
// them goes through LogQuote (ProtocolValues.h), so it cannot split or forge a line of the log.
#pragma once

#include <string>

class RequestContext;

// "User "name" (address), " for a logged-in asker, "Client (not logged in) (address), " else.
std::string AuditWho(RequestContext& context);
