/*
 * Records, under one mutex, the last turn time of each client address. Took sets it, Forget
 * removes it, Of reads it. The map is kept near kAddressesKept entries by evicting those with the
 * oldest turns.
 */
#include "PlaceTurns.h"

#include <algorithm>
#include <vector>

void CPlaceTurns::Took(const std::string& address, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(m_mutex);
  if (m_turns.size() >= kAddressesKept && m_turns.find(address) == m_turns.end()) {
    std::vector<std::chrono::steady_clock::time_point> times;
    times.reserve(m_turns.size());
    for (const auto& [each, at] : m_turns) times.push_back(at);
    const auto quarter = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 4);
    std::nth_element(times.begin(), quarter, times.end());
    const auto before = *quarter;
    // With 4096 entries, quarter points at index 1024, so at least 1025 of the oldest turns go
    // (more when times tie).
    std::erase_if(m_turns, [before](const auto& entry) { return entry.second <= before; });
  }
  m_turns[address] = now;
}

void CPlaceTurns::Forget(const std::string& address) {
  std::lock_guard lock(m_mutex);
  m_turns.erase(address);
}

LastTurn CPlaceTurns::Of(const std::string& address) {
  std::lock_guard lock(m_mutex);
  const auto found = m_turns.find(address);
  if (found == m_turns.end()) return std::nullopt;
  return found->second;
}
