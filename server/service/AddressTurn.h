// The dispatch turn of one client address: one connection of the address at a time has its
// requests handled, so that the connections of one address compete for the server lock as one.
//
// The rule: a worker never waits for a turn. A worker (ConnectionParker.h) either takes the turn
// at once or leaves its number in the turn's queue and goes on with other connections; whoever
// gives the turn back hands the queued numbers to the parker, which serves those connections
// again on its next pass. Only a connection on a thread of its own (a client alone, a failed
// login's answer) waits for the turn, and it gives up when its peer has gone.
//
// The parker's workers watch all connections of one address on one worker (its home, below), so
// the address's requests are served one after another there and seldom meet at the turn; the
// queue is for the rest (a connection on its own thread, a home worker that could not be used).
//
// Any thread; the turn's lock is never held while anything else is taken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CConnectionParker;

class CAddressTurn {
 public:
  // `parker` serves the connections queued for the turn once it is given back.
  explicit CAddressTurn(CConnectionParker& parker) : m_parker(parker) {}
  CAddressTurn(const CAddressTurn&) = delete;
  CAddressTurn& operator=(const CAddressTurn&) = delete;

  // Takes the turn, or queues `waiter` (a number the parker knows the connection by) to be
  // served again once it is given back. False when queued.
  bool TakeOrQueue(std::uint64_t waiter) {
    std::lock_guard lock(m_mutex);
    if (!m_held) return m_held = true;
    m_waiting.push_back(waiter);
    return false;
  }
  // A thread's take: waits for the turn, asking `giveUp` now and then (a peer that has gone gives
  // up its wait). False when it gave up; `waited` tells whether it had to wait.
  template <typename GiveUp>
  bool Take(GiveUp giveUp, bool& waited) {
    std::unique_lock lock(m_mutex);
    waited = m_held;
    while (m_held) {
      m_free.wait_for(lock, std::chrono::milliseconds(20));
      if (!m_held) break;
      lock.unlock();
      if (giveUp()) return false;
      lock.lock();
    }
    return m_held = true;
  }
  // Waits for the turn as long as it takes.
  void lock() {
    bool waited = false;
    Take([] { return false; }, waited);
  }
  // Gives the turn back; the connections queued meanwhile are served again (AddressTurn.cpp).
  void unlock();

  // The parker's worker that watches the address's connections, -1 before the first is watched.
  // Under the parker's lock only.
  int HomeWorker() const { return m_homeWorker; }
  void SetHomeWorker(int worker) { m_homeWorker = worker; }

 private:
  CConnectionParker& m_parker;
  std::mutex m_mutex;
  std::condition_variable m_free;
  bool m_held = false;
  std::vector<std::uint64_t> m_waiting;
  int m_homeWorker = -1;
};
