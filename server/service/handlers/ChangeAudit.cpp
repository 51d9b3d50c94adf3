#include "ChangeAudit.h"

#include "DriverConfigurationHost.h"
#include "ProtocolValues.h"
#include "server/service/ClientAsker.h"
#include "server/service/RequestHandler.h"

void AuditChange(DriverConfigurationHost& host, RequestContext& context, int code, std::string_view fields,
                 const std::string& outcome) {
  const ClientAsker& asker = context.Asker();
  host.LogLine("Change " + std::to_string(code) + "," + LogQuote(fields) + " by \"" +
               LogQuote(asker.Session().userName, 64) + "\" (" + asker.Description() + "): " + outcome);
}

std::string RewriteOutcome(int rewritten) {
  return rewritten ? "done" : "taken for this run; the driver configuration could not be rewritten";
}
