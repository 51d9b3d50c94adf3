#include "LoginThrottle.h"

#include <algorithm>

namespace {

// Addresses whose last answer lies in the past are forgotten once this many are kept.
constexpr std::size_t kAddressesKept = 4096;

}  // namespace

CLoginThrottle::CLoginThrottle(std::chrono::milliseconds perAddress, std::chrono::milliseconds overall)
    : m_perAddress(perAddress), m_overall(overall) {}

CLoginThrottle::Clock::time_point CLoginThrottle::FailureAnswerTime(const std::string& address,
                                                                    Clock::time_point now) {
  if (m_nextByAddress.size() >= kAddressesKept) {
    std::erase_if(m_nextByAddress, [now](const auto& entry) { return entry.second <= now; });
  }
  Clock::time_point& last = m_nextByAddress[address];
  const Clock::time_point byAddress = std::max(now, last) + m_perAddress;
  const Clock::time_point slot = std::max(now, m_nextOverall);
  m_nextOverall = slot + m_overall;
  last = std::max(byAddress, slot);
  return last;
}
