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

std::string Address(int i) { return "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1); }

constexpr char kAllLeftOut[] = " lines about clients without a login, from ";

// Lines of clients without a login from many addresses: together no more than the shared burst
// and then one a second, however many addresses write; the first line let through after a gap
// says how many lines were left out and from how many addresses (and, as always, how many of
// its own client's). A line held back so does not use up its address's budget.
TEST(RefusalLog, AllAddressesWithoutALoginShareOneBudgetThatSaysWhatItLeftOut) {
  RefusalLogBudgets budgets;
  const auto t0 = std::chrono::steady_clock::now();
  constexpr int kAddresses = 240;
  for (int i = 0; i < kAddresses; ++i) {
    std::string line = "refused";
    EXPECT_EQ(budgets.Admit(Address(i), line, t0), i < kStrangerBurst) << i;
    EXPECT_EQ(line, "refused");
  }
  std::string early = "refused";
  EXPECT_FALSE(budgets.Admit(Address(0), early, t0 + kStrangerRefill / 2));
  std::string next = "refused";
  ASSERT_TRUE(budgets.Admit(Address(kStrangerBurst), next, t0 + kStrangerRefill));
  EXPECT_EQ(next, "refused (1 more such lines of this client were left out) (" +
                      std::to_string(kAddresses - kStrangerBurst + 1) + kAllLeftOut +
                      std::to_string(kAddresses - kStrangerBurst + 1) +
                      " addresses, were left out: too many for all of them together)");

  // A minute of every address trying ten times a second: a line a second gets through, and
  // every line left out is told of once.
  int written = 0;
  long toldLeftOut = 0;
  int attempts = 0;
  for (int tenth = 1; tenth <= 600; ++tenth) {
    const auto now = t0 + kStrangerRefill + tenth * 100ms;
    for (int i = 0; i < kAddresses; ++i) {
      std::string line = "refused";
      ++attempts;
      if (!budgets.Admit(Address(i), line, now)) continue;
      ++written;
      const std::size_t told = line.find(kAllLeftOut);
      if (told != std::string::npos) toldLeftOut += std::stol(line.substr(line.rfind(" (", told) + 2));
    }
  }
  EXPECT_GE(written, 59);
  EXPECT_LE(written, 61);
  // The attempts held back by their own addresses' budgets are not the shared budget's to tell;
  // all the others are told by the line after them, but for the last gap's.
  // An address's own budget holds its lines back only once it has written its burst (a few of
  // them have, of the minute's lines), and the lines after the last one written are not told yet.
  EXPECT_LE(toldLeftOut, attempts - written);
  EXPECT_GE(toldLeftOut, attempts - written - (written / kRefusalBurst + 1) * 600 - kAddresses * 10);

  // A logged-in user's line is not a stranger's: only its address's budget counts, and it
  // takes nothing from the strangers'.
  const auto later = t0 + 1h;
  for (int i = 0; i < kStrangerBurst; ++i) {
    std::string line = "refused";
    ASSERT_TRUE(budgets.Admit(Address(i), line, later));
  }
  std::string user = "User refused";
  EXPECT_TRUE(budgets.Admit(Address(kAddresses), user, later, false));
  EXPECT_EQ(user, "User refused");
  std::string stranger = "refused";
  EXPECT_FALSE(budgets.Admit(Address(kAddresses), stranger, later));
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
