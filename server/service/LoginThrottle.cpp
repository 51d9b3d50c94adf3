/*
 * Spaces failed-login answers by combining, in Book, the address's own spacing with an overall
 * slot from TakeSlot. Each booking goes into the address's waiting list and into m_answers, which
 * counts bookings over all addresses. Settle and BookedInAll drop bookings that have come due, so
 * Room only judges answers not yet due. FailedLogin runs Advance first, so failures already in the
 * line are booked before a newcomer; bookings made from the line stay in m_taken until TakeTurn
 * hands them out. Withdraw and Release give a booking's slot back through FreeSlot.
 */
#include "LoginThrottle.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace {

// Addresses with nothing booked or waiting are forgotten once this many are kept.
constexpr std::size_t kAddressesKept = 4096;

}  // namespace

// A per-address bound below 1 becomes 1, so an address can always book one answer; a negative
// overall bound becomes 0, which means no bound.
CLoginThrottle::CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall,
                               int mostHeldPerAddress, int mostHeldInAll)
    : m_perAddress(perAddress),
      m_overall(overall),
      m_mostHeld(static_cast<std::size_t>(std::max(1, mostHeldPerAddress))),
      m_mostHeldInAll(static_cast<std::size_t>(std::max(0, mostHeldInAll))) {}

std::size_t CLoginThrottle::BookedInAll(Clock::time_point now) {
  // m_answers is ordered, so everything up to upper_bound(now) is due; an answer exactly at now no
  // longer counts as booked.
  m_answers.erase(m_answers.begin(), m_answers.upper_bound(now));
  return m_answers.size();
}

void CLoginThrottle::Settle(Booked& booked, Clock::time_point now) {
  std::erase_if(booked.waiting, [&](const Booking& booking) {
    if (booking.answer > now) return false;
    // answered keeps the latest due answer, which Release uses to rebuild last.
    booked.answered = std::max(booked.answered, booking.answer);
    return true;
  });
}

bool CLoginThrottle::Room(const Booked& booked, std::size_t inAll) const {
  return booked.waiting.size() < m_mostHeld && (m_mostHeldInAll == 0 || inAll < m_mostHeldInAll);
}

CLoginThrottle::Clock::time_point CLoginThrottle::TakeSlot(Clock::time_point now) {
  // lower_bound keeps a slot exactly at now usable.
  m_freeSlots.erase(m_freeSlots.begin(), m_freeSlots.lower_bound(now));  // slots past are no one's
  if (!m_freeSlots.empty()) {
    const Clock::time_point slot = *m_freeSlots.begin();
    m_freeSlots.erase(m_freeSlots.begin());
    return slot;
  }
  // Example: overall 100 ms and m_nextOverall at now+250 gives slot now+250, and the next slot is
  // now+350; a past m_nextOverall gives slot now.
  const Clock::time_point slot = std::max(now, m_nextOverall);
  m_nextOverall = slot + m_overall;
  return slot;
}

void CLoginThrottle::ForgetIdle(Clock::time_point now) {
  if (m_byAddress.size() < kAddressesKept) return;
  // last is the latest answer ever booked, so last <= now means every booking of the address is
  // due; lined 0 means none of its failures wait in the line.
  std::erase_if(m_byAddress, [now](const auto& entry) { return entry.second.last <= now && entry.second.lined == 0; });
}

CLoginThrottle::Clock::time_point CLoginThrottle::Book(const std::string& address, Clock::time_point now) {
  Booked& booked = m_byAddress[address];
  // Example: perAddress 2 s and last at now+1 s gives now+3 s; an overall slot at now+5 s makes
  // the answer now+5 s.
  const Clock::time_point byAddress = std::max(now, booked.last) + m_perAddress;
  const Clock::time_point slot = TakeSlot(now);
  booked.last = std::max(byAddress, slot);
  booked.served = now;
  booked.waiting.push_back({booked.last, slot});
  // Called only to drop due answers before the new one is counted.
  BookedInAll(now);
  m_answers.insert(booked.last);
  return booked.last;
}

std::optional<CLoginThrottle::Clock::time_point> CLoginThrottle::FailureAnswerTime(const std::string& address,
                                                                                   Clock::time_point now) {
  ForgetIdle(now);
  Settle(m_byAddress[address], now);
  // Without an overall bound the count is not needed, and Room ignores it.
  if (!Room(m_byAddress[address], m_mostHeldInAll > 0 ? BookedInAll(now) : 0)) return std::nullopt;
  return Book(address, now);
}

void CLoginThrottle::Advance(Clock::time_point now) {
  if (m_line.empty()) return;
  std::size_t inAll = BookedInAll(now);
  // Returning here skips settling the waiters' addresses as well.
  if (m_mostHeldInAll > 0 && inAll >= m_mostHeldInAll) return;  // no room for anyone (the usual look)
  // Settled once up front; after that inAll is kept by counting each booking rather than
  // recounting.
  for (const Waiter& each : m_line) Settle(m_byAddress[each.address], now);
  for (;;) {
    // The address with fewest answers booked, then fewest failures waiting, then the one booked
    // longest ago (one never booked before all, the one whose newest failure came last first);
    // its oldest failure.
    std::unordered_map<std::string_view, std::size_t> newest;  // each address's newest failure's place
    std::size_t place = 0;
    // Later waiters overwrite earlier ones, so each address maps to the place of its newest
    // failure in the line.
    for (const Waiter& each : m_line) newest[each.address] = place++;
    auto next = m_line.end();
    std::tuple<std::size_t, int, Clock::time_point> nextKey{};
    for (auto each = m_line.begin(); each != m_line.end(); ++each) {
      const Booked& booked = m_byAddress[each->address];
      if (!Room(booked, inAll)) continue;
      const std::tuple<std::size_t, int, Clock::time_point> key{booked.waiting.size(), booked.lined, booked.served};
      // Example: A and B, never booked, each with one failure waiting, A's first in the line: the
      // keys tie and B is chosen. A tie with the same address never replaces, so its oldest
      // failure is taken.
      const bool newerNeverBooked = next != m_line.end() && key == nextKey && booked.served == Clock::time_point() &&
                                    newest[each->address] > newest[next->address];
      if (next == m_line.end() || key < nextKey || newerNeverBooked) {
        next = each;
        nextKey = key;
      }
    }
    if (next == m_line.end()) return;
    --m_byAddress[next->address].lined;
    // The answer is kept until the asker calls TakeTurn, or until Withdraw gives it back.
    m_taken[next->asker] = {next->address, Book(next->address, now)};
    m_line.erase(next);
    // Book added one answer to m_answers and none came due at the same now.
    ++inAll;
  }
}

CLoginThrottle::Turn CLoginThrottle::FailedLogin(const std::string& address, std::uint64_t asker,
                                                 Clock::time_point now) {
  ForgetIdle(now);
  Advance(now);
  Turn turn;
  Booked& booked = m_byAddress[address];
  Settle(booked, now);
  // After Advance, room left over is no one's in the line (its failures would have taken it).
  if (Room(booked, m_mostHeldInAll > 0 ? BookedInAll(now) : 0)) {
    turn.kind = Turn::Kind::Booked;
    turn.answer = Book(address, now);
    return turn;
  }
  if (m_line.size() >= static_cast<std::size_t>(kMostWaitingInAll)) {
    // The address with most waiting gives up its newest, while it keeps more than this one will.
    std::string most;
    int mostLined = 0;
    for (const auto& [each, other] : m_byAddress) {
      if (other.lined > mostLined) {
        most = each;
        mostLined = other.lined;
      }
    }
    // This also stops an address from displacing itself. Example: 5 waiting against this address's
    // 3 displaces; 4 against 3 leaves the turn None.
    if (mostLined < booked.lined + 2) return turn;
    // mostLined > 0 guarantees the address has an entry in the line, so newest is valid.
    const auto newest = std::find_if(m_line.rbegin(), m_line.rend(), [&](const Waiter& each) { return each.address == most; });
    turn.displaced = newest->asker;
    --m_byAddress[most].lined;
    // std::next(newest).base() is the forward iterator to the same element.
    m_line.erase(std::next(newest).base());
  }
  ++booked.lined;
  m_line.push_back({address, asker});
  turn.kind = Turn::Kind::Waits;
  return turn;
}

CLoginThrottle::Turn CLoginThrottle::TakeTurn(std::uint64_t asker, Clock::time_point now) {
  Advance(now);
  Turn turn;
  const auto taken = m_taken.find(asker);
  if (taken != m_taken.end()) {
    turn.kind = Turn::Kind::Booked;
    turn.answer = taken->second.answer;
    // Erased, so a second TakeTurn by the same asker gives None.
    m_taken.erase(taken);
  } else if (std::any_of(m_line.begin(), m_line.end(), [asker](const Waiter& each) { return each.asker == asker; })) {
    turn.kind = Turn::Kind::Waits;
  }
  return turn;
}

void CLoginThrottle::Withdraw(std::uint64_t asker, Clock::time_point now) {
  const auto waiting = std::find_if(m_line.begin(), m_line.end(), [asker](const Waiter& each) { return each.asker == asker; });
  if (waiting != m_line.end()) {
    --m_byAddress[waiting->address].lined;
    m_line.erase(waiting);
    return;
  }
  const auto taken = m_taken.find(asker);
  if (taken == m_taken.end()) return;
  // Copied because erasing the entry would leave a reference to it dangling.
  const Taken booked = taken->second;
  m_taken.erase(taken);
  Release(booked.address, booked.answer, now);
}

void CLoginThrottle::Release(const std::string& address, Clock::time_point answer, Clock::time_point now) {
  const auto found = m_byAddress.find(address);
  if (found == m_byAddress.end()) return;
  Booked& booked = found->second;
  Settle(booked, now);
  const auto booking = std::find_if(booked.waiting.begin(), booked.waiting.end(),
                                    [answer](const Booking& each) { return each.answer == answer; });
  if (booking == booked.waiting.end()) return;
  const Clock::time_point slot = booking->slot;
  booked.waiting.erase(booking);
  const auto counted = m_answers.find(answer);
  if (counted != m_answers.end()) m_answers.erase(counted);
  // The address's next answer follows the last one still booked or given.
  booked.last = booked.answered;
  // The address's next failure is spaced from its latest remaining answer, not from the released
  // one.
  for (const Booking& each : booked.waiting) booked.last = std::max(booked.last, each.answer);
  // A past slot is not given back; TakeSlot would drop it anyway.
  if (slot < now) return;
  FreeSlot(slot);
}

void CLoginThrottle::FreeSlot(Clock::time_point slot) {
  // The slot goes to the next failure; the last ones in turn go back to the turn itself.
  m_freeSlots.insert(slot);
  // Example: overall 100 ms and m_nextOverall at t+300; freeing t+200 moves it back to t+200, and
  // a free t+100 would fold in next.
  while (!m_freeSlots.empty() && *std::prev(m_freeSlots.end()) + m_overall == m_nextOverall) {
    m_nextOverall = *std::prev(m_freeSlots.end());
    m_freeSlots.erase(std::prev(m_freeSlots.end()));
  }
}
