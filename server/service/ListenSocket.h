// The listening socket and its accept thread. The thread waits for a connection or a wake-up;
// each accepted connection goes to the service (CClientService::AddConnection), which applies
// the connection cap and starts its receive thread. A wake-up also makes the thread reap the
// connections whose receive loops have ended. While many evicted connections still hold their
// descriptors (CClientService::TooManyEvictedOpen), nothing is accepted. StopAccepting ends the thread, which closes the
// listening socket as it leaves.
// Owned by the CClientService; StopAccepting and Wake may be called from any thread.
#pragma once

#include "SmallStackThread.h"
#include "Socket.h"

#include <atomic>

class CClientService;

class CListenSocket : public CSocket {
 public:
  explicit CListenSocket(CClientService& server);
  ~CListenSocket() override;

  // Listens with `backlog` and starts the accept thread. 1 on success, 0 when listen or the
  // thread failed (nothing is then accepted).
  int Listen(int backlog) override;

  void StopAccepting();
  void Wake();

 private:
  void AcceptThread();

  CClientService& m_server;
  CSmallStackThread m_thread;
  int m_backlog = 0;
  int m_wakeHandle = -1;  // eventfd
  std::atomic<bool> m_stop{false};
};
