// Spaces out the answers to failed logins, per client address and over all of them, so that
// guessing passwords on many connections at once goes no faster than on one.
//
// A failed login is answered no sooner than `perAddress` after the previous failure answer of
// the same address (so parallel failures of one address queue up one after another), and no
// two failure answers, of any addresses, come closer than `overall` apart. The asker waits for
// its answer without the server lock (ClientSession::held). Successful logins are never held.
// The log-file requests space out their refusals for want of room the same way, per address only.
//
// Used under the server lock; not thread-safe on its own.
#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

class CLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall);

  // The moment the answer to a login from `address` that failed at `now` may be given; books it.
  [[nodiscard]] Clock::time_point FailureAnswerTime(const std::string& address, Clock::time_point now);

 private:
  std::chrono::milliseconds m_perAddress;
  std::chrono::milliseconds m_overall;
  std::unordered_map<std::string, Clock::time_point> m_nextByAddress;  // the last booked answer
  Clock::time_point m_nextOverall{};
};
