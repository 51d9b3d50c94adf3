#include "AuditLine.h"

#include "server/service/ClientAsker.h"
#include "server/service/RequestHandler.h"

std::string AuditWho(RequestContext& context) {
  const ClientSession& session = context.Asker().Session();
  const std::string who =
      session.loggedIn ? "User \"" + Printable(session.userName) + "\"" : std::string("Client (not logged in)");
  return who + " (" + context.Asker().Description() + "), ";
}

std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return shown;
}
