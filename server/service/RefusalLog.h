// Lines about refused or invalid requests, and the transfer reports a client sends, are what a
// client can make the server write as fast as it can send; an accepted change is logged always,
// those only within a budget per client address (ClientAsker::RefusalBudget: a machine that
// opens more connections gets no more lines):
// a burst of kRefusalBurst lines, then one more every kRefusalRefill. The first line let through
// after others were held back says how many were.
//
// Under the server lock.
#pragma once

#include <chrono>
#include <map>
#include <string>

class ClientAsker;

struct RefusalLogBudget {
  double lines = -1;  // lines that may still be written; below 0 until first used
  std::chrono::steady_clock::time_point refilledAt{};
  long suppressed = 0;
};

inline constexpr int kRefusalBurst = 10;
inline constexpr std::chrono::seconds kRefusalRefill{10};

// The budgets of the client addresses. An address quiet for long enough to have its whole burst
// back is forgotten once many are kept, so addresses that come and go do not pile up.
class RefusalLogBudgets {
 public:
  RefusalLogBudget& Of(const std::string& address,
                       std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  std::size_t Size() const { return m_budgets.size(); }

 private:
  std::map<std::string, RefusalLogBudget> m_budgets;
};

// Whether `line`, about a request of `asker` that was refused or invalid, is to be written now.
// When it is and lines were held back before it, their count is appended to `line`.
[[nodiscard]] bool AdmitRefusalLine(ClientAsker& asker, std::string& line,
                                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
