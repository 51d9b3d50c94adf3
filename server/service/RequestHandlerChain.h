// The one RequestHandler the server installs in its dispatcher: it hands each request to the
// request families in the order they were added, and the first family that serves the code
// answers it. A code that no family serves goes back to the dispatcher (which answers 900).
//
// The families and the codes each serves (server/service/handlers/):
//   status, settings and lists     120, 150, 152, 300, 310, 320, 350, 551, 553, 554, 555
//   log-file transfer              380, 801, 803
//   UPS control and shutdown       600
//   variables and thresholds       202, 205, 220, 221
//   events                         400, 506, 507, 511, 512, 516, 517
//   schedules                      700, 702, 703
// Each code belongs to one family; the order of Add only matters if two claimed the same code.
//
// Owned by the server object, like the families it holds (not owned here). Add every family
// before the client link opens; HandleRequest runs under the server lock, on the dispatcher's
// thread.
#pragma once

#include "RequestHandler.h"
#include "server/interfaces/RecursiveLock.h"

#include <vector>

class RequestHandlerChain : public RequestHandler {
 public:
  RequestHandlerChain() = default;
  RequestHandlerChain(const RequestHandlerChain&) = delete;
  RequestHandlerChain& operator=(const RequestHandlerChain&) = delete;

  // Asks `family` after those added before it. `family` must outlive the chain's use.
  void Add(RequestHandler& family);

  // The server lock every request is dispatched under: each dispatch checks that it is held
  // (GW_EXPECT_SERVER_LOCK). Without one nothing is checked. `lock` must outlive the chain.
  void SetServerLock(const CRecursiveLock* lock) { m_serverLock = lock; }

  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override;

 private:
  std::vector<RequestHandler*> m_families;
  const CRecursiveLock* m_serverLock = nullptr;
};
