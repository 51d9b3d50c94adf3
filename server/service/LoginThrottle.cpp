#include "LoginThrottle.h"

#include <algorithm>

namespace {

// Addresses whose last answer lies in the past are forgotten once this many are kept.
constexpr std::size_t kAddressesKept = 4096;

}  // namespace

CLoginThrottle::CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall,
                               int mostHeldPerAddress)
    : m_perAddress(perAddress), m_overall(overall), m_mostHeld(static_cast<std::size_t>(std::max(1, mostHeldPerAddress))) {}

std::optional<CLoginThrottle::Clock::time_point> CLoginThrottle::FailureAnswerTime(const std::string& address,
                                                                                   Clock::time_point now) {
  if (m_byAddress.size() >= kAddressesKept) {
    std::erase_if(m_byAddress, [now](const auto& entry) { return entry.second.last <= now; });
  }
  Booked& booked = m_byAddress[address];
  std::erase_if(booked.waiting, [now](Clock::time_point at) { return at <= now; });
  if (booked.waiting.size() >= m_mostHeld) return std::nullopt;
  const Clock::time_point byAddress = std::max(now, booked.last) + m_perAddress;
  const Clock::time_point slot = std::max(now, m_nextOverall);
  m_nextOverall = slot + m_overall;
  booked.last = std::max(byAddress, slot);
  booked.waiting.push_back(booked.last);
  return booked.last;
}
