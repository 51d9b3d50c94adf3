// The server-log lines the request families write for every change a client asks for: who
// asked (user name and address), what, and the outcome.
#pragma once

#include <string>
#include <string_view>

class RequestContext;

// "User "name" (address), " for a logged-in asker, "Client (not logged in) (address), " else.
std::string AuditWho(RequestContext& context);

// `text` with every control character shown as "?", so that client text cannot split or forge
// a line of the log.
std::string Printable(std::string_view text);
