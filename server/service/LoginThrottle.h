// Spaces out the answers to failed logins, per client address and over all of them, so that
// guessing passwords on many connections at once goes no faster than on one.
//
// A failed login is answered no sooner than `perAddress` after the previous failure answer of
// the same address (so parallel failures of one address queue up one after another), and no
// two failure answers, of any addresses, come closer than `overall` apart. The asker waits for
// its answer without the server lock (ClientSession::held). Successful logins are never held.
// An address may have at most `mostHeldPerAddress` answers waiting: each one waits with its
// connection, so beyond that the asker gets no answer and its connection is closed at once.
// The log-file requests space out their refusals for want of room the same way, per address only.
//
// Used under the server lock; not thread-safe on its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMostHeldPerAddress = 8;

  CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall,
                 int mostHeldPerAddress = kMostHeldPerAddress);

  // The moment the answer to a login from `address` that failed at `now` may be given; books it.
  // None, booking nothing, when the address has its most answers waiting already.
  [[nodiscard]] std::optional<Clock::time_point> FailureAnswerTime(const std::string& address, Clock::time_point now);

 private:
  struct Booked {
    Clock::time_point last{};               // the last booked answer
    std::vector<Clock::time_point> waiting;  // the booked answers not yet due
  };

  std::chrono::milliseconds m_perAddress;
  std::chrono::milliseconds m_overall;
  std::size_t m_mostHeld;
  std::unordered_map<std::string, Booked> m_byAddress;
  Clock::time_point m_nextOverall{};
};
