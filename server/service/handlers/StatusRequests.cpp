/*
 * Answers the status, settings and list requests by building each reply from the parts the server
 * object hands over. It also handles the one change among them, the logging settings.
 * HandleRequest returns false for any other code, so the dispatcher can try another handler. A
 * settings change is applied through SetLoggingSettings, audited with the asker's name, and then
 * echoed to the local client or to every monitoring client.
 */
#include "StatusRequests.h"
#include "common/ProtocolCodes.h"

#include "AuditLine.h"
#include "server/service/RefusalLog.h"
#include "ProtocolValues.h"
#include "ListBuilders.h"
#include "LoggingSettings.h"
#include "server/service/ClientAsker.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/ClientService.h"
#include "server/service/ClientServiceHost.h"

namespace {

constexpr char kInvalidLogging[] = "905,Invalid Logging Information";

}  // namespace

namespace {

// The driver's manufacturer and model as one field each: "," becomes ";" and "|" becomes "/",
// as in the UPS's own identity texts of reply 204.
std::string IdentityField(std::string text) {
  // Both replacements keep the field from splitting the comma-separated reply; for example "A,B|C"
  // becomes "A;B/C".
  for (char& c : text) {
    if (c == ',') c = ';';
    if (c == '|') c = '/';
  }
  return text;
}

}  // namespace

StatusRequests::StatusRequests(Parts parts) : m_parts(std::move(parts)) {}

bool StatusRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  switch (code) {
    case gw::protocol::kShutdownClients:
      // In local mode the list is left empty rather than built.
      context.Reply("121," + (context.LocalMode() ? std::string() : BuildShutdownClientList(m_parts.service)));
      return true;
    case gw::protocol::kLoggingSettings:
      context.Reply("151," + BuildLoggingSettings(m_parts.logging));
      return true;
    case gw::protocol::kSetLoggingSettings:
      OnSetLogging(fields, context);
      return true;
    case gw::protocol::kStatusSummary:
      context.Reply("301," + m_parts.status.BuildStatusSummary());
      return true;
    case gw::protocol::kServerInformation:
      context.Reply("311," + std::to_string(m_parts.host.ServerMode()) + "," + m_parts.model.Date + "," +
                    m_parts.model.Version + "," + m_parts.model.DriverFile + "," + std::to_string(m_parts.systemId) +
                    "," + IdentityField(m_parts.model.Manufacturer) + "," + IdentityField(m_parts.model.Model));
      return true;
    case gw::protocol::kDisplaySettings:
      context.Reply("321," + BuildDisplaySettings(m_parts.driverConfiguration));
      return true;
    case gw::protocol::kUserControls:
      context.Reply("351," + BuildUserControlList());
      return true;
    default:
      return false;
  }
}

void StatusRequests::OnSetLogging(std::string_view fields, RequestContext& context) {
  // Taken once before the change, so the refusal line and the success line name the same asker.
  const std::string who = AuditWho(context);
  int rewritten = 0;
  if (!SetLoggingSettings(fields, m_parts.logging, m_parts.settingsFile, &rewritten)) {
    context.Reply(kInvalidLogging);
    std::string line = who + "logging settings \"" + LogQuote(fields) + "\": refused";
    // A refused change is logged only while AdmitRefusalLine allows another line for this asker.
    if (AdmitRefusalLine(context.Asker(), line)) m_parts.host.LogLine(line);
    return;
  }
  // Rebuilt from the stored settings, so the log and the announcement show what was kept, not the
  // raw request fields.
  const std::string settings = BuildLoggingSettings(m_parts.logging);
  m_parts.host.LogLine(who + "logging settings: " +
                       (rewritten ? "now " + LogQuote(settings)
                                  : LogQuote(settings) + " taken for this run; Server.ini could not be rewritten"));
  if (context.LocalMode()) {
    context.Reply("152," + settings);
  } else {
    m_parts.service.NotifyClients(settings, gw::protocol::kSetLoggingSettings, CLIENT_CLASS_MONITOR);
  }
}
