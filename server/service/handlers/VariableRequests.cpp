/*
 * Routes the variable requests to the reply builders and to the threshold setter, and returns
 * false for any other code. Requests 202 and 220 share the index check, which sends the 906 reply
 * itself, so the handler only returns when it fails. A threshold record is audited whether it is
 * refused or taken. The 203 detail is built only after the tables changed, so it shows the new
 * ranges.
 */
#include "VariableRequests.h"
#include "common/ProtocolCodes.h"

#include "ChangeAudit.h"
#include "DriverConfigurationHost.h"
#include "VariableReplies.h"
#include "VariableThresholds.h"
#include "server/model/DriverTables.h"
#include "common/LenientNumbers.h"
#include "common/ProtocolFields.h"
#include "server/service/ClientNotifier.h"

namespace {

constexpr char kInvalidIndex[] = "906,Invalid variable index";
constexpr char kInvalidThresholds[] = "908,Invalid Threshold Data";

}  // namespace

VariableRequests::VariableRequests(DriverConfigurationHost& host, ClientNotifier& notifier)
    : m_host(host), m_notifier(notifier) {}

bool VariableRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  switch (code) {
    case gw::protocol::kVariableList:
      context.Reply(BuildVariableList("204,"));
      return true;
    case gw::protocol::kVariableDetail:
    case gw::protocol::kVariableThresholds: {
      const int index = ValidIndex(fields, context);
      if (index < 0) return true;
      // The builders leave out the reply code, so it is put in front here. 202 gets the detail
      // text and 220 gets the threshold record.
      context.Reply(code == 202 ? "203," + BuildVariableDetail(index) : "221," + BuildVariableThresholds(index));
      return true;
    }
    case gw::protocol::kSetVariableThresholds:
      SetThresholds(fields, context);
      return true;
    default:
      return false;
  }
}

int VariableRequests::ValidIndex(std::string_view fields, RequestContext& context) {
  // An empty field is refused outright instead of being read leniently.
  const int index = fields.empty() ? -1 : LenientInt(fields);
  // Both bounds are tested, so the index stays inside the table's array and inside the loaded
  // count.
  if (index < 0 || index >= DriverTables.VariableCount || index >= MAX_VARIABLES) {
    context.Reply(kInvalidIndex);
    return -1;
  }
  return index;
}

void VariableRequests::SetThresholds(std::string_view fields, RequestContext& context) {
  int rewritten = 0;
  if (!SetVariableThresholds(fields, m_host.DriverConfigurationPath(), &rewritten)) {
    AuditChange(m_host, context, 221, fields, "refused");
    context.Reply(kInvalidThresholds);
    return;
  }
  AuditChange(m_host, context, 221, fields,
              RewriteOutcome(rewritten));

  // SetVariableThresholds has already checked this first field, so the index meets
  // BuildVariableDetail's precondition.
  const int index = LenientInt(FirstField(fields));
  const std::string thresholds(fields);
  const std::string detail = BuildVariableDetail(index);
  // In local mode both texts go back to the asker as replies, and no notice is sent to the
  // monitoring clients.
  if (context.LocalMode()) {
    context.Reply("221," + thresholds);
    context.Reply("203," + detail);
    return;
  }
  // The 221 notice repeats the fields as received; they are not rebuilt from the table.
  m_notifier.NotifyClients(thresholds, gw::protocol::kSetVariableThresholds, CLIENT_CLASS_MONITOR);
  m_notifier.NotifyClients(detail, gw::protocol::kVariableDetailReply, CLIENT_CLASS_MONITOR);
}
