#include "LoginThrottle.h"

#include <algorithm>

namespace {

// Addresses whose last answer lies in the past are forgotten once this many are kept.
constexpr std::size_t kAddressesKept = 4096;

}  // namespace

CLoginThrottle::CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall,
                               int mostHeldPerAddress, int mostHeldInAll)
    : m_perAddress(perAddress),
      m_overall(overall),
      m_mostHeld(static_cast<std::size_t>(std::max(1, mostHeldPerAddress))),
      m_mostHeldInAll(static_cast<std::size_t>(std::max(0, mostHeldInAll))) {}

std::size_t CLoginThrottle::SettleAll(Clock::time_point now) {
  std::size_t waiting = 0;
  for (auto& [address, booked] : m_byAddress) {
    Settle(booked, now);
    waiting += booked.waiting.size();
  }
  return waiting;
}

void CLoginThrottle::Settle(Booked& booked, Clock::time_point now) {
  std::erase_if(booked.waiting, [&](const Booking& booking) {
    if (booking.answer > now) return false;
    booked.answered = std::max(booked.answered, booking.answer);
    return true;
  });
}

CLoginThrottle::Clock::time_point CLoginThrottle::TakeSlot(Clock::time_point now) {
  m_freeSlots.erase(m_freeSlots.begin(), m_freeSlots.lower_bound(now));  // slots past are no one's
  if (!m_freeSlots.empty()) {
    const Clock::time_point slot = *m_freeSlots.begin();
    m_freeSlots.erase(m_freeSlots.begin());
    return slot;
  }
  const Clock::time_point slot = std::max(now, m_nextOverall);
  m_nextOverall = slot + m_overall;
  return slot;
}

std::optional<CLoginThrottle::Clock::time_point> CLoginThrottle::FailureAnswerTime(const std::string& address,
                                                                                   Clock::time_point now,
                                                                                   std::uint64_t asker,
                                                                                   std::uint64_t* displaced) {
  if (displaced) *displaced = 0;
  if (m_byAddress.size() >= kAddressesKept) {
    std::erase_if(m_byAddress, [now](const auto& entry) { return entry.second.last <= now; });
  }
  Booked& booked = m_byAddress[address];
  Settle(booked, now);
  if (booked.waiting.size() >= m_mostHeld) return std::nullopt;
  if (m_mostHeldInAll > 0 && SettleAll(now) >= m_mostHeldInAll) {
    // Every answer that may wait is booked: the address with most waiting gives up its newest,
    // while it keeps more than this address will have.
    auto most = m_byAddress.end();
    for (auto each = m_byAddress.begin(); each != m_byAddress.end(); ++each) {
      if (most == m_byAddress.end() || each->second.waiting.size() > most->second.waiting.size()) most = each;
    }
    if (most == m_byAddress.end() || most->second.waiting.size() < booked.waiting.size() + 2) return std::nullopt;
    Booked& other = most->second;
    const auto newest = std::max_element(other.waiting.begin(), other.waiting.end(),
                                         [](const Booking& a, const Booking& b) { return a.answer < b.answer; });
    const Booking taken = *newest;
    other.waiting.erase(newest);
    other.last = other.answered;
    for (const Booking& each : other.waiting) other.last = std::max(other.last, each.answer);
    if (displaced) *displaced = taken.asker;
    if (taken.slot >= now) FreeSlot(taken.slot);
  }
  const Clock::time_point byAddress = std::max(now, booked.last) + m_perAddress;
  const Clock::time_point slot = TakeSlot(now);
  booked.last = std::max(byAddress, slot);
  booked.waiting.push_back({booked.last, slot, asker});
  return booked.last;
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
  // The address's next answer follows the last one still booked or given.
  booked.last = booked.answered;
  for (const Booking& each : booked.waiting) booked.last = std::max(booked.last, each.answer);
  if (slot < now) return;
  FreeSlot(slot);
}

void CLoginThrottle::FreeSlot(Clock::time_point slot) {
  // The slot goes to the next failure; the last ones in turn go back to the turn itself.
  m_freeSlots.insert(slot);
  while (!m_freeSlots.empty() && *std::prev(m_freeSlots.end()) + m_overall == m_nextOverall) {
    m_nextOverall = *std::prev(m_freeSlots.end());
    m_freeSlots.erase(std::prev(m_freeSlots.end()));
  }
}
