/*
 * Builds the opening of an audit line: the asker's user name, quoted and capped at
 * kMostLoggedUserName, or a not-logged-in note, then its Description.
 */
#include "AuditLine.h"

#include "ProtocolValues.h"
#include "server/service/ClientAsker.h"
#include "server/service/RequestHandler.h"

std::string AuditWho(RequestContext& context) {
  const ClientSession& session = context.Asker().Session();
  const std::string who = session.loggedIn ? "User \"" + LogQuote(session.userName, kMostLoggedUserName) + "\""
                                           : std::string("Client (not logged in)");
  return who + " (" + context.Asker().Description() + "), ";
}
