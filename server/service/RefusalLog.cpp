#include "RefusalLog.h"

#include "ClientAsker.h"

#include <algorithm>

bool AdmitRefusalLine(ClientAsker& asker, std::string& line, std::chrono::steady_clock::time_point now) {
  RefusalLogBudget& budget = asker.Session().refusalLog;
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
