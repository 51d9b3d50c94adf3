#include "server/service/LoginThrottle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = CLoginThrottle::Clock;

TEST(LoginThrottle, FailuresQueuePerAddressAndAreSpacedOverall) {
  const Clock::time_point t0 = Clock::now();
  struct Step {
    const char* address;
    std::chrono::milliseconds at;      // when the failure happens, after t0
    std::chrono::milliseconds answer;  // when its answer may go, after t0
  };
  CLoginThrottle throttle(1000ms, 100ms);
  const Step steps[] = {
      {"10.0.0.1", 0ms, 1000ms},     // one second, as for a single failure
      {"10.0.0.1", 0ms, 2000ms},     // a parallel failure of the same address queues behind it
      {"10.0.0.1", 10ms, 3000ms},
      {"10.0.0.2", 10ms, 1010ms},    // another address is not held by the first one's queue
      {"10.0.0.3", 10ms, 1010ms},    // ... but every failure takes an overall slot
      {"10.0.0.4", 20ms, 1020ms},
      {"10.0.0.2", 5000ms, 6000ms},  // an address whose answers are past starts afresh
  };
  for (const Step& step : steps) {
    const auto answer = throttle.FailureAnswerTime(step.address, t0 + step.at);
    ASSERT_TRUE(answer.has_value()) << step.address << " at " << step.at.count();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(*answer - t0), step.answer)
        << step.address << " at " << step.at.count();
  }
}

TEST(LoginThrottle, ManyAddressesAtOnceAreHeldToTheOverallRate) {
  const Clock::time_point t0 = Clock::now();
  CLoginThrottle throttle(10ms, 100ms);
  Clock::time_point last{};
  for (int i = 0; i < 50; ++i) last = throttle.FailureAnswerTime("10.1.0." + std::to_string(i), t0).value();
  // 50 failures from 50 addresses at one moment: the last one waits for 49 overall slots.
  EXPECT_GE(last - t0, 4900ms);
}

// Each waiting answer holds its connection: an address gets no more waiting answers than its
// bound, another address is not held to it, and an answer that has come due frees a place.
TEST(LoginThrottle, AnAddressHasAtMostItsBoundOfAnswersWaiting) {
  const Clock::time_point t0 = Clock::now();
  CLoginThrottle throttle(1000ms, 10ms, 3);
  for (int i = 1; i <= 3; ++i) {
    const auto answer = throttle.FailureAnswerTime("10.2.0.1", t0);
    ASSERT_TRUE(answer.has_value()) << i;
    EXPECT_EQ(*answer - t0, i * 1000ms);
  }
  EXPECT_FALSE(throttle.FailureAnswerTime("10.2.0.1", t0).has_value());
  EXPECT_FALSE(throttle.FailureAnswerTime("10.2.0.1", t0 + 999ms).has_value());
  EXPECT_TRUE(throttle.FailureAnswerTime("10.2.0.2", t0).has_value());
  // The first answer has gone at 1 s: one more is booked behind the last.
  const auto next = throttle.FailureAnswerTime("10.2.0.1", t0 + 1000ms);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next - t0, 4000ms);
  EXPECT_FALSE(throttle.FailureAnswerTime("10.2.0.1", t0 + 1000ms).has_value());
}

// Answers whose askers have gone give their turns back: after a flood of failures from many
// addresses that all closed, the next failure waits its own address's delay, not behind the
// flood; those still waiting keep their times, and an address's queue is freed too.
TEST(LoginThrottle, AnswersOfAskersThatHaveGoneGiveTheirTurnsBack) {
  const Clock::time_point t0 = Clock::now();
  CLoginThrottle throttle(1000ms, 100ms);
  struct Booked {
    std::string address;
    Clock::time_point answer;
  };
  std::vector<Booked> flood;
  for (int address = 0; address < 200; ++address) {
    for (int i = 0; i < CLoginThrottle::kMostHeldPerAddress; ++i) {
      const std::string from = "10.3." + std::to_string(address / 100) + "." + std::to_string(address % 100);
      flood.push_back({from, throttle.FailureAnswerTime(from, t0).value()});
    }
  }
  ASSERT_GE(flood.back().answer - t0, 159s);  // 1,600 overall slots
  const Clock::time_point gone = t0 + 100ms;
  for (const Booked& booked : flood) throttle.Release(booked.address, booked.answer, gone);
  // An operator's mistyped password: a second, as for a single failure.
  EXPECT_EQ(throttle.FailureAnswerTime("10.9.0.1", gone).value() - gone, 1000ms);
  // An address of the flood starts afresh, its queue empty again.
  for (int i = 1; i <= CLoginThrottle::kMostHeldPerAddress; ++i) {
    const auto answer = throttle.FailureAnswerTime("10.3.0.0", gone);
    ASSERT_TRUE(answer.has_value()) << i;
    EXPECT_EQ(*answer - gone, i * 1000ms);
  }
}

// Answers of all addresses that wait at once are bounded and shared by address: a flood of
// failures from 16 addresses, eight each, keeps as many as the bound allows, the same number
// for each address; then an operator's failure takes the place of one of them and is answered
// within the bound's overall slots; an address that holds as many as the others takes none.
TEST(LoginThrottle, AnswersWaitingInAllAreBoundedAndSharedByAddress) {
  const Clock::time_point t0 = Clock::now();
  constexpr int kInAll = 32;
  CLoginThrottle throttle(1000ms, 100ms, CLoginThrottle::kMostHeldPerAddress, kInAll);
  std::map<std::uint64_t, std::string> waiting;  // asker -> address
  std::uint64_t asker = 0;
  for (int i = 0; i < CLoginThrottle::kMostHeldPerAddress; ++i) {
    for (int address = 0; address < 16; ++address) {
      const std::string from = "10.5.0." + std::to_string(address);
      std::uint64_t displaced = 0;
      if (throttle.FailureAnswerTime(from, t0, ++asker, &displaced)) waiting[asker] = from;
      if (displaced != 0) {
        ASSERT_EQ(waiting.count(displaced), 1u) << displaced;
        waiting.erase(displaced);
      }
    }
  }
  ASSERT_EQ(waiting.size(), static_cast<std::size_t>(kInAll));
  std::map<std::string, int> perAddress;
  for (const auto& [id, from] : waiting) ++perAddress[from];
  for (const auto& [from, count] : perAddress) EXPECT_EQ(count, kInAll / 16) << from;

  // The operator's address holds none: it takes a place, and its answer comes within the
  // bound's slots (its own address's delay first).
  std::uint64_t displaced = 0;
  const auto answer = throttle.FailureAnswerTime("10.9.0.1", t0, ++asker, &displaced);
  ASSERT_TRUE(answer.has_value());
  EXPECT_NE(displaced, 0u);
  EXPECT_LE(*answer - t0, 100ms * kInAll);
  EXPECT_GE(*answer - t0, 1000ms);
  // An address of the flood holds no fewer than the others: it takes nobody's place.
  EXPECT_FALSE(throttle.FailureAnswerTime("10.5.0.3", t0, ++asker, &displaced).has_value());
  EXPECT_EQ(displaced, 0u);
}

TEST(LoginThrottle, AnAnswerStillWaitingKeepsItsTimeAndItsSlot) {
  const Clock::time_point t0 = Clock::now();
  CLoginThrottle throttle(10ms, 100ms);
  const auto first = throttle.FailureAnswerTime("10.4.0.1", t0).value();
  const auto second = throttle.FailureAnswerTime("10.4.0.2", t0).value();
  const auto third = throttle.FailureAnswerTime("10.4.0.3", t0).value();
  EXPECT_EQ(third - t0, 200ms);
  // The middle one goes: the next failure takes its slot, not one beside the others.
  throttle.Release("10.4.0.2", second, t0);
  EXPECT_EQ(throttle.FailureAnswerTime("10.4.0.4", t0).value() - t0, 100ms);
  EXPECT_EQ(throttle.FailureAnswerTime("10.4.0.5", t0).value() - t0, 300ms);
  // A release of what was never booked, or was answered already, changes nothing.
  throttle.Release("10.4.0.9", t0 + 1s, t0);
  throttle.Release("10.4.0.1", first, t0 + 1s);
  EXPECT_EQ(throttle.FailureAnswerTime("10.4.0.6", t0).value() - t0, 400ms);
}

}  // namespace
