#include "server/service/RefusalLog.h"

#include "ServiceTestDoubles.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using gw::test::FakeAsker;

TEST(RefusalLog, ABurstThenOneLinePerRefillSayingWhatWasLeftOut) {
  FakeAsker asker;
  const auto t0 = std::chrono::steady_clock::now();
  int written = 0;
  for (int i = 0; i < 100; ++i) {
    std::string line = "refused";
    if (AdmitRefusalLine(asker, line, t0)) {
      ++written;
      EXPECT_EQ(line, "refused");
    }
  }
  EXPECT_EQ(written, kRefusalBurst);

  std::string early = "refused";
  EXPECT_FALSE(AdmitRefusalLine(asker, early, t0 + kRefusalRefill / 2));
  std::string later = "refused";
  ASSERT_TRUE(AdmitRefusalLine(asker, later, t0 + kRefusalRefill));
  EXPECT_EQ(later, "refused (91 more such lines of this client were left out)");
  std::string next = "refused";
  EXPECT_FALSE(AdmitRefusalLine(asker, next, t0 + kRefusalRefill));

  // A quiet client earns its whole burst back, and no more.
  int refilled = 0;
  for (int i = 0; i < 100; ++i) {
    std::string line = "refused";
    if (AdmitRefusalLine(asker, line, t0 + 1h)) ++refilled;
  }
  EXPECT_EQ(refilled, kRefusalBurst);
}

// Addresses share nothing, and one quiet long enough to have its burst back is forgotten once
// many are kept; one still paying off its burst is not.
TEST(RefusalLog, BudgetsAreKeptPerAddressAndQuietOnesForgotten) {
  RefusalLogBudgets budgets;
  const auto t0 = std::chrono::steady_clock::now();
  RefusalLogBudget& first = budgets.Of("127.0.0.1", t0);
  first.lines = 0;
  first.refilledAt = t0;
  EXPECT_EQ(budgets.Of("127.0.0.2", t0).lines, -1);  // fresh: its whole burst
  EXPECT_EQ(&budgets.Of("127.0.0.1", t0), &first);
  for (int i = 0; i < 300; ++i) {
    RefusalLogBudget& budget = budgets.Of("10.0.0." + std::to_string(i), t0);
    budget.lines = 0;
    budget.refilledAt = t0;
  }
  // Only the address that never used its budget was forgotten.
  const std::size_t kept = budgets.Size();
  EXPECT_EQ(kept, 301u);
  EXPECT_EQ(budgets.Of("127.0.0.1", t0).lines, 0);
  RefusalLogBudget& recent = budgets.Of("192.168.1.1", t0 + kRefusalBurst * kRefusalRefill - 1s);
  recent.lines = 0;
  recent.refilledAt = t0 + kRefusalBurst * kRefusalRefill - 1s;
  EXPECT_EQ(budgets.Size(), kept + 1);
  budgets.Of("192.168.1.2", t0 + kRefusalBurst * kRefusalRefill);
  EXPECT_EQ(budgets.Size(), 2u);  // the recent one and the new one
  EXPECT_EQ(budgets.Of("192.168.1.1", t0 + kRefusalBurst * kRefusalRefill).lines, 0);
}

}  // namespace
