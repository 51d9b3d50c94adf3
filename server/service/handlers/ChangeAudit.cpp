#include "ChangeAudit.h"

#include "AuditLine.h"
#include "DriverConfigurationHost.h"
#include "ProtocolValues.h"
#include "server/service/RefusalLog.h"
#include "server/service/RequestHandler.h"

void AuditChange(DriverConfigurationHost& host, RequestContext& context, int code, std::string_view fields,
                 const std::string& outcome) {
  std::string line = AuditWho(context) + "request \"" + std::to_string(code) + "," + LogQuote(fields) + "\": " + outcome;
  // A refusal is what a client can have written as fast as it sends: within its budget only.
  if (outcome.rfind("refused", 0) == 0 && !AdmitRefusalLine(context.Asker(), line)) return;
  host.LogLine(line);
}

std::string RewriteOutcome(int rewritten) {
  return rewritten ? "done" : "taken for this run; the driver configuration could not be rewritten";
}
