// The listening socket and its accept thread. The thread waits for a connection or a wake-up;
// it then accepts until no connection waits, and hands them in batches to the service
// (CClientService::AddConnections), which applies the connection caps and sets each up. At
// every turn, and at least once a second, it frees the connections whose receive loops have
// ended. While many evicted connections still hold their descriptors
// (CClientService::TooManyEvictedOpen), nothing is accepted. StopAccepting ends the thread,
// which closes the listening socket as it leaves.
// Owned by the CClientService; StopAccepting and Wake may be called from any thread.
#pragma once

#include "SmallStackThread.h"
#include "Socket.h"

#include <atomic>
#include <cstddef>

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

  // The most connections handed to the service at once (the places' lock is held meanwhile).
  static constexpr std::size_t kAcceptBatch = 64;
  // The longest an ended connection waits to be freed when nothing else wakes the thread.
  static constexpr int kReapMilliseconds = 1000;

  CClientService& m_server;
  CSmallStackThread m_thread;
  int m_backlog = 0;
  int m_wakeHandle = -1;  // eventfd
  std::atomic<bool> m_stop{false};
};
