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
// With `mostHeldInAll`, at most that many answers of all addresses wait at once, so that the
// next failure (an operator's mistyped password) is answered within that many overall slots:
// a failure beyond it takes the place of the newest waiting answer of the address that has most
// waiting, when that address still has more waiting than the new failure's address then (the
// displaced asker is to be closed without an answer); else it gets no answer, as above.
// The log-file requests space out their refusals for want of room the same way, per address only.
//
// Used under the server lock; not thread-safe on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMostHeldPerAddress = 8;
  // The failed logins' answers of all addresses that may wait at once (the server's throttle).
  static constexpr int kMostHeldInAll = 32;

  // `mostHeldInAll` 0: no bound over all addresses.
  CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall,
                 int mostHeldPerAddress = kMostHeldPerAddress, int mostHeldInAll = 0);

  // The moment the answer to a login from `address` (by `asker`, its id) that failed at `now`
  // may be given; books it. None, booking nothing, when the address has its most answers
  // waiting already, or every answer of all that may wait is booked and none can be displaced.
  // `displaced`, when given, receives the asker whose booking this one took (0: none).
  [[nodiscard]] std::optional<Clock::time_point> FailureAnswerTime(const std::string& address, Clock::time_point now,
                                                                   std::uint64_t asker = 0,
                                                                   std::uint64_t* displaced = nullptr);

  // The asker of the answer booked for `address` at `answer` has gone before it was due, at
  // `now`: the booking is given back. Nothing when there is no such booking.
  void Release(const std::string& address, Clock::time_point answer, Clock::time_point now);

 private:
  struct Booking {
    Clock::time_point answer;  // when the answer may go
    Clock::time_point slot;    // the overall slot it took
    std::uint64_t asker = 0;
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
  // Gives `slot`, not yet past, back for the next failure (a booking released or displaced).
  void FreeSlot(Clock::time_point slot);
  // Every address's due bookings settled: how many wait in all.
  std::size_t SettleAll(Clock::time_point now);

  std::chrono::milliseconds m_perAddress;
  std::chrono::milliseconds m_overall;
  std::size_t m_mostHeld;
  std::size_t m_mostHeldInAll;  // 0: no bound
  std::unordered_map<std::string, Booked> m_byAddress;
  Clock::time_point m_nextOverall{};
  std::multiset<Clock::time_point> m_freeSlots;  // slots given back, before m_nextOverall
};
