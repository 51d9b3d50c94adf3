// When each client address last had its turn at the places of connections that have not said
// hello (ClientPlaces.h, rule 3): one of its connections was closed to make room or ended having
// said nothing, or one of its logins before a hello was given a login place or refused one. An accepted login gives its
// address back the standing of one that has had no turn: the client has proved a password.
//
// The turns of at most kAddressesKept addresses are kept: beyond them, the quarter whose turns
// are oldest are forgotten (they come first again, as addresses that have had none).
//
// Any thread; the lock is taken after the server's and the places' and nothing is taken under it.
#pragma once

#include "ClientPlaces.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class CPlaceTurns {
 public:
  static constexpr std::size_t kAddressesKept = 4096;

  // `address` has had its turn at `now`.
  void Took(const std::string& address, std::chrono::steady_clock::time_point now);
  // A login of `address` was accepted: it stands as one that has had no turn.
  void Forget(const std::string& address);
  LastTurn Of(const std::string& address);

 private:
  std::mutex m_mutex;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> m_turns;
};

// The turns of the addresses compared in one choice, each looked up once: an address's
// connections share one turn however the turns move meanwhile.
class CTurnsLookedOnce {
 public:
  explicit CTurnsLookedOnce(CPlaceTurns& turns) : m_turns(turns) {}
  LastTurn Of(const std::string& address) {
    const auto [found, added] = m_looked.try_emplace(address);
    if (added) found->second = m_turns.Of(address);
    return found->second;
  }

 private:
  CPlaceTurns& m_turns;
  std::unordered_map<std::string, LastTurn> m_looked;
};
