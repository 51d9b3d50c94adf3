// The audit line of a change a client asked for: who asked (the logged-in user and the
// connection), what (the request as it came, control characters shown as "?"), and how it
// ended. One line per changing request, whatever the outcome.
//
// Under the server lock (it reads the asker's session).
#pragma once

#include <string>
#include <string_view>

class DriverConfigurationHost;
class RequestContext;

void AuditChange(DriverConfigurationHost& host, RequestContext& context, int code, std::string_view fields,
                 const std::string& outcome);

// The outcome of a change that was taken: "done", or a note that the driver configuration could
// not be rewritten (the change then holds for this run only).
std::string RewriteOutcome(int rewritten);
