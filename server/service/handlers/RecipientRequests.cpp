#include "RecipientRequests.h"
#include "common/ProtocolCodes.h"

#include "AuditLine.h"
#include "server/service/RefusalLog.h"
#include "ProtocolValues.h"
#include "server/model/PagingRecipients.h"
#include "server/service/ClientServiceHost.h"

#include <string>

namespace {

// Before the unchanged list or details: the change was refused (a field too long or holding
// what Server.ini cannot keep, or a file that would grow past what the server reads at start).
constexpr char kRecipientNotWritten[] = "909,Recipient not written: Server.ini unchanged";

}  // namespace

bool RecipientRequests::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  const std::string text(fields);
  switch (code) {
    case gw::protocol::kRecipients:
      context.Reply(text.empty() ? "550," + ReadRecipients({}) : "552," + ReadRecipients(text));
      return true;
    case gw::protocol::kAddRecipient:
    case gw::protocol::kChangeRecipient:
    case gw::protocol::kDeleteRecipient: {
      // The writer tells an addition from a deletion by the comma; the request code decides
      // here, so that an addition without fields never deletes and a deletion never adds.
      const std::string name = text.substr(0, text.find(','));
      const int written = code == 555 ? DeleteRecipient(name) : WriteRecipients(text.find(',') == std::string::npos ? text + "," : text);
      static const char* const kWhat[] = {"added", "changed", "deleted"};
      std::string line = AuditWho(context) + "paging recipient \"" + LogQuote(name) + "\" " + kWhat[code - 553] +
                         (written ? "" : ": refused, Server.ini unchanged");
      if (written || AdmitRefusalLine(context.Asker(), line)) m_host.LogLine(line);
      if (!written) context.Reply(kRecipientNotWritten);
      if (code == 554) {
        context.Reply("552," + ReadRecipients(name));
      } else {
        context.Reply("550," + ReadRecipients({}));
      }
      return true;
    }
    default:
      return false;
  }
}
