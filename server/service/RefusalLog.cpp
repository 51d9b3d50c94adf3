#include "RefusalLog.h"

#include "ClientAsker.h"

#include <algorithm>

namespace {

// Beyond this many addresses, those whose budget is whole again are forgotten.
constexpr std::size_t kKeptAddresses = 256;

}  // namespace

RefusalLogBudget& RefusalLogBudgets::Of(const std::string& address, std::chrono::steady_clock::time_point now) {
  if (m_budgets.size() >= kKeptAddresses && m_budgets.find(address) == m_budgets.end()) {
    std::erase_if(m_budgets, [now](const auto& entry) {
      const RefusalLogBudget& budget = entry.second;
      return budget.lines < 0 || now - budget.refilledAt >= kRefusalBurst * kRefusalRefill;
    });
  }
  return m_budgets[address];
}

bool RefusalLogBudgets::Admit(const std::string& address, std::string& line, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(m_mutex);
  return AdmitToBudget(Of(address, now), line, now);
}

bool AdmitRefusalLine(ClientAsker& asker, std::string& line, std::chrono::steady_clock::time_point now) {
  return asker.AdmitLogLine(line, now);
}

bool AdmitToBudget(RefusalLogBudget& budget, std::string& line, std::chrono::steady_clock::time_point now) {
  if (budget.lines < 0) {
    budget.lines = kRefusalBurst;
    budget.refilledAt = now;
  }
  const std::chrono::duration<double> elapsed = now - budget.refilledAt;
  budget.lines = std::min<double>(kRefusalBurst, budget.lines + elapsed.count() / kRefusalRefill.count());
  budget.refilledAt = now;
  if (budget.lines < 1) {
    ++budget.suppressed;
    return false;
  }
  budget.lines -= 1;
  if (budget.suppressed > 0) {
    line += " (" + std::to_string(budget.suppressed) + " more such lines of this client were left out)";
    budget.suppressed = 0;
  }
  return true;
}
