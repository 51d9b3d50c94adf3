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

}  // namespace
