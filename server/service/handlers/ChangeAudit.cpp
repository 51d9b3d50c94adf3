#include "ChangeAudit.h"

#include "AuditLine.h"
#include "DriverConfigurationHost.h"
#include "ProtocolValues.h"

void AuditChange(DriverConfigurationHost& host, RequestContext& context, int code, std::string_view fields,
                 const std::string& outcome) {
  host.LogLine(AuditWho(context) + "request \"" + std::to_string(code) + "," + LogQuote(fields) + "\": " + outcome);
}

std::string RewriteOutcome(int rewritten) {
  return rewritten ? "done" : "taken for this run; the driver configuration could not be rewritten";
}
