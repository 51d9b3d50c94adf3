// The request handlers of the status, variable, event, schedule, recipient, control and
// log-transfer requests plug into the dispatcher through this interface. The dispatcher itself
// answers the hello, leave, login, logout, keep-alive and login-test requests, ignores the codes
// that are replies or notices, applies the login rule where it comes first, and answers codes
// nobody serves with 900.
#pragma once

#include <string>
#include <string_view>

class ClientAsker;

// What a handler may do for the asker of the request it handles. Under the server lock.
class RequestContext {
 public:
  explicit RequestContext(ClientAsker& asker) : m_asker(asker) {}

  ClientAsker& Asker() { return m_asker; }
  // True when the request came through the shared-memory link.
  bool LocalMode() const;
  bool LoggedIn() const;
  // Sends `text` + "||" to the asker.
  void Reply(const std::string& text);
  // The login rule's refusal: "904".
  void RefuseNotLoggedIn();

 private:
  ClientAsker& m_asker;
};

class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // Handles request `code` with `fields` (the text after the first ",", or empty). For codes
  // whose login test comes first the dispatcher has made it already; codes that test something
  // else first (507, 512, 600) make it themselves with LoggedIn and RefuseNotLoggedIn.
  // Returns false when this handler does not serve the code: the dispatcher then answers as for
  // an unknown code.
  virtual bool HandleRequest(int code, std::string_view fields, RequestContext& context) = 0;
};
