// Spaces out the answers to failed logins, per client address and over all of them, so that
// guessing passwords on many connections at once goes no faster than on one.
//
// A failed login is answered no sooner than `perAddress` after the previous failure answer of
// the same address (so parallel failures of one address queue up one after another), and no
// two failure answers, of any addresses, come closer than `overall` apart. The asker waits for
// its answer without the server lock (ClientSession::held). Successful logins are never held.
// An address may have at most `mostHeldPerAddress` answers waiting: each one waits with its
// connection, so beyond that the asker gets no answer and its connection is closed at once.
// An answer whose asker has gone before it was due is released: its place in the address's
// queue and its overall slot go to the next failure, so peers that have gone hold up nobody.
// The log-file requests space out their refusals for want of room the same way, per address only.
//
// Used under the server lock; not thread-safe on its own.
#pragma once

#include <chrono>
#include <optional>
#include <set>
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

  // The asker of the answer booked for `address` at `answer` has gone before it was due, at
  // `now`: the booking is given back. Nothing when there is no such booking.
  void Release(const std::string& address, Clock::time_point answer, Clock::time_point now);

 private:
  struct Booking {
    Clock::time_point answer;  // when the answer may go
    Clock::time_point slot;    // the overall slot it took
  };
  struct Booked {
    Clock::time_point last{};      // the last booked answer
    Clock::time_point answered{};  // the last booked answer that came due
    std::vector<Booking> waiting;  // the booked answers not yet due
  };

  // Moves the bookings of `booked` that have come due by `now` out of its queue.
  static void Settle(Booked& booked, Clock::time_point now);
  // The overall slot for a failure at `now`: the earliest given back, else the next in turn.
  Clock::time_point TakeSlot(Clock::time_point now);

  std::chrono::milliseconds m_perAddress;
  std::chrono::milliseconds m_overall;
  std::size_t m_mostHeld;
  std::unordered_map<std::string, Booked> m_byAddress;
  Clock::time_point m_nextOverall{};
  std::multiset<Clock::time_point> m_freeSlots;  // slots given back, before m_nextOverall
};
