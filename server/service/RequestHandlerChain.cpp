/*
 * Hands a request to each added family in order, after checking the server lock is held, until one
 * serves it.
 */
#include "RequestHandlerChain.h"

void RequestHandlerChain::Add(RequestHandler& family) { m_families.push_back(&family); }

bool RequestHandlerChain::HandleRequest(int code, std::string_view fields, RequestContext& context) {
  GW_EXPECT_SERVER_LOCK(m_serverLock);
  for (RequestHandler* family : m_families) {
    if (family->HandleRequest(code, fields, context)) return true;
  }
  return false;
}
