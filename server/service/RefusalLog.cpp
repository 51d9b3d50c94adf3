/*
 * Rate-limits log lines with fractional token buckets. Refilled earns lines back for the time
 * elapsed, and each admitted line spends one. A line held back adds to suppressed, and NoteLeftOut
 * reports that count on the next admitted line. Admit checks the address's budget, then for lines
 * without a login the budget shared by all addresses, all under m_mutex. AdmitToBudget applies the
 * same steps to one budget that its caller guards.
 */
#include "RefusalLog.h"

#include "ClientAsker.h"

#include <algorithm>

namespace {

// Beyond this many addresses, those whose budget is whole again are forgotten.
constexpr std::size_t kKeptAddresses = 256;
// The most addresses the shared budget names a count of; beyond it the summary says "at least".
constexpr std::size_t kMostCountedAddresses = 4096;

// Brings `budget` up to `now`: full at its first use, then `refill` earns one line back, up to
// `burst`.
template <typename Refill>
void Refilled(RefusalLogBudget& budget, int burst, Refill refill, std::chrono::steady_clock::time_point now) {
  if (budget.lines < 0) {
    budget.lines = burst;
    budget.refilledAt = now;
  }
  // Without this return, a negative elapsed time would take lines away.
  if (now <= budget.refilledAt) return;  // a thread that read the clock before another one
  const std::chrono::duration<double> elapsed = now - budget.refilledAt;
  const std::chrono::duration<double> perLine = refill;
  // For example, with a burst of 10 and a refill of 10 s, 2.5 lines plus 15 s elapsed gives 4.0.
  // The result never exceeds the burst.
  budget.lines = std::min<double>(burst, budget.lines + elapsed / perLine);
  budget.refilledAt = now;
}

void NoteLeftOut(RefusalLogBudget& budget, std::string& line) {
  if (budget.suppressed > 0) {
    line += " (" + std::to_string(budget.suppressed) + " more such lines of this client were left out)";
    budget.suppressed = 0;
  }
}

}  // namespace

RefusalLogBudget& RefusalLogBudgets::Of(const std::string& address, std::chrono::steady_clock::time_point now) {
  if (m_budgets.size() >= kKeptAddresses && m_budgets.find(address) == m_budgets.end()) {
    std::erase_if(m_budgets, [now](const auto& entry) {
      const RefusalLogBudget& budget = entry.second;
      // These are never-used budgets, or budgets quiet for at least 100 s (10 × 10 s) and so full
      // again. When none qualify, the map grows past the limit.
      return budget.lines < 0 || now - budget.refilledAt >= kRefusalBurst * kRefusalRefill;
    });
  }
  // A new entry starts with lines at -1, which marks it unused until Refilled fills it.
  return m_budgets[address];
}

bool RefusalLogBudgets::Admit(const std::string& address, std::string& line, std::chrono::steady_clock::time_point now,
                              bool withoutLogin) {
  std::lock_guard lock(m_mutex);
  RefusalLogBudget& budget = Of(address, now);
  Refilled(budget, kRefusalBurst, kRefusalRefill, now);
  // The address's own budget is checked first, so a line it holds back does not spend the shared
  // budget.
  if (budget.lines < 1) {
    ++budget.suppressed;
    return false;
  }
  if (withoutLogin) {
    Refilled(m_strangers, kStrangerBurst, kStrangerRefill, now);
    if (m_strangers.lines < 1) {
      ++m_strangers.suppressed;
      // The set is capped, so the summary says "at least" once the cap is reached.
      if (m_strangersHeldFrom.size() < kMostCountedAddresses) m_strangersHeldFrom.insert(address);
      ++budget.suppressed;
      return false;
    }
    m_strangers.lines -= 1;
  }
  budget.lines -= 1;
  NoteLeftOut(budget, line);
  // The shared summary rides only on a line about a client without a login.
  if (withoutLogin && m_strangers.suppressed > 0) {
    const std::size_t addresses = m_strangersHeldFrom.size();
    line += " (" + std::to_string(m_strangers.suppressed) + " lines about clients without a login, from " +
            (addresses >= kMostCountedAddresses ? "at least " : "") + std::to_string(addresses) +
            (addresses == 1 ? " address" : " addresses") + ", were left out: too many for all of them together)";
    m_strangers.suppressed = 0;
    m_strangersHeldFrom.clear();
  }
  return true;
}

bool AdmitRefusalLine(ClientAsker& asker, std::string& line, std::chrono::steady_clock::time_point now) {
  return asker.AdmitLogLine(line, now);
}

bool AdmitToBudget(RefusalLogBudget& budget, std::string& line, std::chrono::steady_clock::time_point now) {
  // There is no lock here: the caller keeps a budget from being admitted on two threads at once.
  Refilled(budget, kRefusalBurst, kRefusalRefill, now);
  if (budget.lines < 1) {
    ++budget.suppressed;
    return false;
  }
  budget.lines -= 1;
  NoteLeftOut(budget, line);
  return true;
}
