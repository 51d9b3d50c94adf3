/*
 * Gives the turn back, wakes one thread waiting in Take, and hands the queued connection numbers
 * to the parker.
 */
#include "AddressTurn.h"

#include "ConnectionParker.h"

void CAddressTurn::unlock() {
  std::vector<std::uint64_t> waiting;
  {
    std::lock_guard lock(m_mutex);
    m_held = false;
    waiting.swap(m_waiting);
  }
  m_free.notify_one();
  // Called only after the turn's lock is released, so that lock is never held while the parker
  // takes its own.
  m_parker.TurnFreed(waiting);
}
