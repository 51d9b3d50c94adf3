// The keep-alive's count: ten ticks send, the eleventh declares the server lost, once.
#include <gtest/gtest.h>

#include "client/app/KeepAliveTimer.h"

#include <string>
#include <vector>

namespace {

// Keeps the callback names in call order, so one comparison checks the whole sequence.
struct Recorder {
  std::vector<std::string> calls;
};

TEST(KeepAliveTimer, TenTicksSendThenTheEleventhExpiresOnce) {
  Recorder r;
  // The first lambda is the expire callback and the second the tick callback.
  CKeepAliveTimer timer(nullptr, [&] { r.calls.push_back("expire"); }, [&] { r.calls.push_back("tick"); });
  for (int i = 0; i < 10; ++i) timer.OnTimer(CKeepAliveTimer::kTimerId);
  EXPECT_EQ(r.calls, std::vector<std::string>(10, "tick"));
  timer.OnTimer(CKeepAliveTimer::kTimerId);
  EXPECT_EQ(r.calls.back(), "expire");
  // Past the expiry, further ticks call neither callback.
  for (int i = 0; i < 5; ++i) timer.OnTimer(CKeepAliveTimer::kTimerId);
  EXPECT_EQ(r.calls.size(), 11u);  // silent above the limit
  // SetTickCount returns the old count (11) and resets it, so counting and sending start over.
  EXPECT_EQ(timer.SetTickCount(0), 11);  // something arrived
  timer.OnTimer(CKeepAliveTimer::kTimerId);
  EXPECT_EQ(r.calls.back(), "tick");
  EXPECT_EQ(timer.TickCount(), 1);
}

TEST(KeepAliveTimer, OtherTimersAndADisabledTimerCountNothing) {
  Recorder r;
  // With id 7 and a last argument of 2, ticks one and two send, the third expires and the fourth
  // is silent.
  CKeepAliveTimer timer(nullptr, [&] { r.calls.push_back("expire"); }, [&] { r.calls.push_back("tick"); }, 7, 2);
  // Only id 7 counts here; even kTimerId is ignored.
  timer.OnTimer(32766);
  timer.OnTimer(CKeepAliveTimer::kTimerId);
  EXPECT_TRUE(r.calls.empty());
  timer.Enable(false);
  EXPECT_FALSE(timer.IsEnabled());
  for (int i = 0; i < 5; ++i) timer.OnTimer(7);
  EXPECT_TRUE(r.calls.empty());
  timer.Enable(true);
  for (int i = 0; i < 4; ++i) timer.OnTimer(7);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"tick", "tick", "expire"}));
  EXPECT_EQ(timer.TimerId(), 7);
}

}  // namespace
