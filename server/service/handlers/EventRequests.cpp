/*
 * Answers the event family's requests: HandleRequest claims seven event codes and returns false
 * for any other, leaving it to the rest of the chain. Reading codes reply at once from
 * EventReplies; the three changing codes split off the index, apply through EventChanges, write an
 * audit line for each outcome and pass a taken change to Notify. Notify answers the asker itself
 * in local mode and otherwise hands the text to the ClientNotifier for CLIENT_CLASS_MONITOR.
 */
#include "EventRequests.h"
#include "common/ProtocolCodes.h"

#include "ChangeAudit.h"
#include "DriverConfigurationHost.h"
#include "EventChanges.h"
#include "EventReplies.h"
#include "server/model/DriverTables.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "server/service/ClientNotifier.h"

namespace {

// Refusal replies; the mask and action-record refusals have their own texts in local mode.
constexpr char kInvalidEvent[] = "901,Invalid Event";
constexpr char kMissingIndex[] = "901,Missing Event Index";
constexpr char kInvalidOverview[] = "901,Invalid Event Overview Information";
constexpr char kInvalidMask[] = "901,Invalid Event Action Mask Information";
constexpr char kInvalidMaskLocal[] = "901,Invalid Event Definition Information";
constexpr char kInvalidActions[] = "901,Invalid Event Information";
constexpr char kInvalidActionsLocal[] = "901,Invalid Event Command Information";

}  // namespace

EventRequests::EventRequests(DriverConfigurationHost& host, ClientNotifier& notifier)
    : m_host(host), m_notifier(notifier) {}

bool EventRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  switch (code) {
    case gw::protocol::kEventDefinitions:
      context.Reply("401," + BuildEventDefinitions());
      return true;
    case gw::protocol::kEventOverviews:
      // One 505 reply per event; none without events.
      for (int i = 0; IsEventIndex(i); ++i) context.Reply("505," + BuildEventOverview(i));
      return true;
    case gw::protocol::kSetEventOverview:
      SetOverview(fields, context);
      return true;
    case gw::protocol::kEventActionMask:
      // Only a missing index is refused here; the answer goes through Notify like a change's
      // notice.
      if (fields.empty()) {
        context.Reply(kMissingIndex);
        return true;
      }
      Notify(510, BuildEventActionMask(LenientInt(fields)), context);
      return true;
    case gw::protocol::kSetEventActionMask:
      SetActionMask(fields, context);
      return true;
    case gw::protocol::kEventActions: {
      // An empty field becomes -1, so it is refused rather than read by LenientInt.
      const int index = fields.empty() ? -1 : LenientInt(fields);
      if (!IsEventIndex(index)) {
        context.Reply(kInvalidEvent);
        return true;
      }
      context.Reply("515," + BuildEventInfo(index));
      return true;
    }
    case gw::protocol::kSetEventActions:
      SetActions(fields, context);
      return true;
    default:
      return false;
  }
}

void EventRequests::SetOverview(std::string_view fields, RequestContext& context) {
  FieldReader reader(fields);
  std::string_view indexText;
  // The index is split off before the login check, so a request without one gets the same reply
  // logged in or not.
  if (!reader.Take(indexText)) {
    context.Reply(kInvalidEvent);
    return;
  }
  if (!context.LoggedIn()) {
    context.RefuseNotLoggedIn();
    return;
  }
  const int index = LenientInt(indexText);
  const std::string_view overview = reader.Rest();
  if (!SetEventOverview(index, overview)) {
    AuditChange(m_host, context, 507, fields, "refused");
    context.Reply(kInvalidOverview);
    return;
  }
  // The overview is kept in the table only, so the audit says it holds for this run.
  AuditChange(m_host, context, 507, fields, "done (for this run)");
  // The notice carries the index as the parsed number and the overview as the client sent it.
  Notify(507, std::to_string(index) + "," + std::string(overview), context);
}

void EventRequests::SetActionMask(std::string_view fields, RequestContext& context) {
  FieldReader reader(fields);
  std::string_view indexText;
  if (!reader.Take(indexText)) {
    context.Reply(kInvalidEvent);
    return;
  }
  if (!context.LoggedIn()) {
    context.RefuseNotLoggedIn();
    return;
  }
  const int index = LenientInt(indexText);
  const std::string_view mask = reader.Rest();
  int rewritten = 0;
  // The path is asked of the host at each change.
  if (!SetEventActionMask(index, mask, m_host.DriverConfigurationPath(), &rewritten)) {
    AuditChange(m_host, context, 512, fields, "refused");
    context.Reply(context.LocalMode() ? kInvalidMaskLocal : kInvalidMask);
    return;
  }
  AuditChange(m_host, context, 512, fields, RewriteOutcome(rewritten));
  // A taken mask is audited with whether the file followed, and its notice uses code 510, the code
  // of the mask reply.
  Notify(510, std::to_string(index) + "," + std::string(mask), context);
}

void EventRequests::SetActions(std::string_view fields, RequestContext& context) {
  FieldReader reader(fields);
  std::string_view indexText;
  if (!reader.Take(indexText)) {
    context.Reply(kInvalidEvent);
    return;
  }
  const int index = LenientInt(indexText);
  const std::string_view record = reader.Rest();
  int rewritten = 0;
  // A refusal of the record leaves table and file unchanged, and the audit line still records the
  // request.
  if (!SetEventInfo(index, record, m_host.DriverConfigurationPath(), &rewritten)) {
    AuditChange(m_host, context, 517, fields, "refused");
    context.Reply(context.LocalMode() ? kInvalidActionsLocal : kInvalidActions);
    return;
  }
  AuditChange(m_host, context, 517, fields, RewriteOutcome(rewritten));
  Notify(517, std::to_string(index) + "," + std::string(record), context);
}

// In local mode the asker gets code and text as one reply; otherwise the notifier gets them apart.
void EventRequests::Notify(int code, const std::string& text, RequestContext& context) {
  if (context.LocalMode()) {
    context.Reply(std::to_string(code) + "," + text);
    return;
  }
  m_notifier.NotifyClients(text, code, CLIENT_CLASS_MONITOR);
}
