// Spaces out the answers to failed logins, per client address and over all of them, so that
// guessing passwords on many connections at once goes no faster than on one.
//
// A failed login is answered no sooner than `perAddress` after the previous failure answer of
// the same address (so parallel failures of one address queue up one after another), and no
// two failure answers, of any addresses, come closer than `overall` apart. The asker waits for
// its answer without the server lock (ClientSession::held). Successful logins are never held.
// An address may have at most `mostHeldPerAddress` answers booked: each one waits with its
// connection. An answer whose asker has gone before it was due is released: its place in the
// address's queue and its overall slot go to the next failure, so peers that have gone hold up
// nobody.
//
// FailureAnswerTime books an answer or none: beyond its address's bound the asker gets no answer
// (the log-file requests space out their refusals for want of room that way, per address only).
// A failed login (FailedLogin) that finds no answer to book, its address's or, with
// `mostHeldInAll`, every one of all addresses that may be booked at once, waits its turn in a
// line instead: as answers come due or are given back, the line goes round the addresses, the
// address with fewest answers booked first, then the one with fewest failures waiting, then the
// one that had an answer booked longest ago (an address never booked before all, the one whose
// newest failure came last first); of an address, its oldest failure first. So a failure from an
// address with nothing booked and nothing else waiting (an operator's mistyped password) is
// booked as the next answer comes due, before the failures that wait from addresses with answers
// booked or more failures waiting, and before those that waited longer than it from addresses
// never booked (a flood's): its answer queues behind no other connection's waiting one, only
// behind the at most `mostHeldInAll` answers booked before it. At most kMostWaitingInAll failures wait: a
// failure beyond them takes the place of the newest waiting of the address that has most
// waiting, when that address still has more waiting than the new failure's address then (the
// displaced asker is to be closed without an answer); else it gets no answer.
//
// Used under the server lock; not thread-safe on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CLoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMostHeldPerAddress = 8;
  // The failed logins' answers of all addresses that may be booked at once (the server's throttle).
  static constexpr int kMostHeldInAll = 32;
  // The failed logins of all addresses that may wait for their turn to be booked.
  static constexpr int kMostWaitingInAll = 256;

  // `mostHeldInAll` 0: no bound over all addresses.
  CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall,
                 int mostHeldPerAddress = kMostHeldPerAddress, int mostHeldInAll = 0);

  // The moment the answer to a failure from `address` at `now` may be given; books it. None,
  // booking nothing, when the address has its most answers booked already, or every answer of
  // all that may be booked is.
  [[nodiscard]] std::optional<Clock::time_point> FailureAnswerTime(const std::string& address, Clock::time_point now);

  // The asker of the answer booked for `address` at `answer` has gone before it was due, at
  // `now`: the booking is given back. Nothing when there is no such booking.
  void Release(const std::string& address, Clock::time_point answer, Clock::time_point now);

  struct Turn {
    enum class Kind {
      Booked,  // its answer may go at `answer`
      Waits,   // in the line: ask TakeTurn again
      None,    // no answer: the line is full, or it was displaced from it
    };
    Kind kind = Kind::None;
    Clock::time_point answer{};
    std::uint64_t displaced = 0;  // an asker waiting in the line whose place this one took (0: none)
  };
  // A login by `asker` (its id, unique among those waiting) from `address` failed at `now`: its
  // answer booked, or its place in the line.
  [[nodiscard]] Turn FailedLogin(const std::string& address, std::uint64_t asker, Clock::time_point now);
  // For `asker`, which waits in the line: Booked once its turn has come; Waits meanwhile; None
  // when it waits no more (displaced, or never in the line).
  [[nodiscard]] Turn TakeTurn(std::uint64_t asker, Clock::time_point now);
  // `asker` (waiting in the line, or booked from it and not yet told) has gone: its place and
  // its booking go to the next.
  void Withdraw(std::uint64_t asker, Clock::time_point now);

 private:
  struct Booking {
    Clock::time_point answer;  // when the answer may go
    Clock::time_point slot;    // the overall slot it took
  };
  struct Booked {
    Clock::time_point last{};      // the last booked answer
    Clock::time_point answered{};  // the last booked answer that came due
    Clock::time_point served{};    // when the address last had an answer booked
    std::vector<Booking> waiting;  // the booked answers not yet due
    int lined = 0;                 // its failures in the line
  };
  struct Waiter {
    std::string address;
    std::uint64_t asker = 0;
  };
  struct Taken {
    std::string address;
    Clock::time_point answer;
  };

  // Moves the bookings of `booked` that have come due by `now` out of its queue.
  static void Settle(Booked& booked, Clock::time_point now);
  // How many answers of all addresses are booked and not yet due at `now`.
  std::size_t BookedInAll(Clock::time_point now);
  // Whether one more answer may be booked for `booked` when `inAll` are booked.
  bool Room(const Booked& booked, std::size_t inAll) const;
  // Books the answer to a failure of `address` at `now`, with room for it.
  Clock::time_point Book(const std::string& address, Clock::time_point now);
  // Books the answers of the line's failures whose turns have come by `now`, while there is room.
  void Advance(Clock::time_point now);
  // Forgets the addresses that have nothing booked or waiting, once many are kept.
  void ForgetIdle(Clock::time_point now);
  // The overall slot for a failure at `now`: the earliest given back, else the next in turn.
  Clock::time_point TakeSlot(Clock::time_point now);
  // Gives `slot`, not yet past, back for the next failure (a booking released).
  void FreeSlot(Clock::time_point slot);

  std::chrono::milliseconds m_perAddress;
  std::chrono::milliseconds m_overall;
  std::size_t m_mostHeld;
  std::size_t m_mostHeldInAll;  // 0: no bound
  std::unordered_map<std::string, Booked> m_byAddress;
  Clock::time_point m_nextOverall{};
  std::multiset<Clock::time_point> m_freeSlots;  // slots given back, before m_nextOverall
  std::multiset<Clock::time_point> m_answers;    // every address's booked answers
  std::list<Waiter> m_line;                      // oldest first
  std::unordered_map<std::uint64_t, Taken> m_taken;  // booked from the line, the asker not yet told
};
