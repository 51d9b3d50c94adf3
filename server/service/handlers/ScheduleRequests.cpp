/*
 * Answers the schedule requests. A listing sends one reply per scheduled action. An add or removal
 * goes to the schedule-entry functions with the driver configuration path and the scheduler, is
 * audited once, and is then refused with 903, answered to the local client, or announced to the
 * monitoring clients.
 */
#include "ScheduleRequests.h"
#include "common/ProtocolCodes.h"

#include "ChangeAudit.h"
#include "DriverConfigurationHost.h"
#include "ScheduleEntries.h"
#include "server/model/DriverTables.h"
#include "server/service/ClientNotifier.h"

ScheduleRequests::ScheduleRequests(DriverConfigurationHost& host, ClientNotifier& notifier,
                                               SchedulerControl& scheduler)
    : m_host(host), m_notifier(notifier), m_scheduler(scheduler) {}

bool ScheduleRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  switch (code) {
    case gw::protocol::kScheduledActions:
      // Bounded by both the table's count and MAX_SCHEDULED_ACTIONS, so a count above the array's
      // size never reads past it.
      for (int i = 0; i < DriverTables.ScheduledActionCount && i < MAX_SCHEDULED_ACTIONS; ++i) {
        context.Reply("701," + BuildScheduleEntry(i));
      }
      return true;
    case gw::protocol::kAddScheduledAction:
    case gw::protocol::kRemoveScheduledAction:
      Change(code, fields, context);
      return true;
    default:
      return false;
  }
}

void ScheduleRequests::Change(int code, std::string_view fields, RequestContext& context) {
  std::string text(fields);
  const std::string path = m_host.DriverConfigurationPath();
  int rewritten = 0;
  // Any code other than 702 is treated as a removal; the same `text` afterwards serves as the
  // refusal reason or the notice body.
  const int done = code == 702 ? AddScheduleFromRequest(text, path, m_scheduler, &rewritten)
                               : RemoveScheduleFromRequest(text, path, m_scheduler, &rewritten);
  if (!done) {
    AuditChange(m_host, context, code, fields, "refused: " + text);
    context.Reply("903," + text);
    return;
  }
  AuditChange(m_host, context, code, fields,
              RewriteOutcome(rewritten));
  // In local mode the asker gets the result as a reply and no notice goes out.
  if (context.LocalMode()) {
    context.Reply(std::to_string(code) + "," + text);
    return;
  }
  m_notifier.NotifyClients(text, code, CLIENT_CLASS_MONITOR);
}
