#include "server/service/LoginThrottle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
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

using Kind = CLoginThrottle::Turn::Kind;

// The answers of all addresses booked at once are bounded: four addresses book them all, eight
// each. Every failure beyond them waits, whatever its address: then, as answers come due, the
// places go round the addresses waiting, the address with fewest answers booked first (a new
// address before one that has all its answers booked), then the one with fewest failures waiting
// (the operator's one before a new address's two), among equals the one booked longest ago, its
// oldest failure first.
TEST(LoginThrottle, FailuresBeyondTheBookedAnswersWaitTheirTurnsGoingRoundTheAddresses) {
  const Clock::time_point t0 = Clock::now();
  constexpr int kInAll = 32;
  CLoginThrottle throttle(1000ms, 100ms, CLoginThrottle::kMostHeldPerAddress, kInAll);
  std::uint64_t asker = 0;
  for (const char* address : {"10.5.0.1", "10.5.0.2", "10.5.0.3", "10.5.0.4"}) {
    for (int i = 0; i < CLoginThrottle::kMostHeldPerAddress; ++i) {
      ASSERT_EQ(throttle.FailedLogin(address, ++asker, t0).kind, Kind::Booked) << address << " " << i;
    }
  }
  // The first address's first answer is due at 1 s, the second's at 1 s (its own delay), the
  // third's at 1.6 s (its first overall slot), the fourth's at 2.4 s.
  struct Waiting {
    const char* address;
    std::uint64_t asker;
  };
  const Waiting flooded{"10.5.0.1", 101};  // its address has every answer it may have booked
  const Waiting first{"10.5.0.9", 102};
  const Waiting second{"10.5.0.9", 103};
  const Waiting operatorsOwn{"10.9.0.1", 104};
  for (const Waiting& each : {flooded, first, second, operatorsOwn}) {
    const auto turn = throttle.FailedLogin(each.address, each.asker, t0 + 10ms);
    EXPECT_EQ(turn.kind, Kind::Waits) << each.asker;
    EXPECT_EQ(turn.displaced, 0u);
  }
  struct Step {
    std::chrono::milliseconds at;  // when every asker still waiting looks again, after t0
    std::map<std::uint64_t, std::chrono::milliseconds> booked;  // those given their turns then: answer times
  };
  // At 1 s two answers come due: the operator's (none booked, one waiting), then the new
  // address's first (none booked, two waiting), before that address's second (one booked) and the
  // full address (seven); their answers take the 33rd and 34th overall slots. At 1.6 s one more:
  // the new address's second before the full one, whose turn comes at 2 s (its own answers one
  // second apart).
  const Step steps[] = {
      {500ms, {}},
      {1000ms, {{operatorsOwn.asker, 3200ms}, {first.asker, 3300ms}}},
      {1600ms, {{second.asker, 4300ms}}},
      {2000ms, {{flooded.asker, 9000ms}}},
  };
  std::vector<Waiting> waiting{flooded, first, second, operatorsOwn};
  for (const Step& step : steps) {
    std::map<std::uint64_t, std::chrono::milliseconds> booked;
    for (const Waiting& each : waiting) {
      const auto turn = throttle.TakeTurn(each.asker, t0 + step.at);
      if (turn.kind == Kind::Booked) {
        booked[each.asker] = std::chrono::duration_cast<std::chrono::milliseconds>(turn.answer - t0);
      } else {
        EXPECT_EQ(turn.kind, Kind::Waits) << each.asker << " at " << step.at.count();
      }
    }
    EXPECT_EQ(booked, step.booked) << "at " << step.at.count();
    std::erase_if(waiting, [&](const Waiting& each) { return booked.count(each.asker) > 0; });
  }
  EXPECT_TRUE(waiting.empty());
}

// The line holds a bounded number of failures: when it is full, a failure takes the place of the
// newest waiting of the address with most waiting, while that address keeps more than the
// failure's address will have; else it gets no answer. The one displaced waits no more.
TEST(LoginThrottle, AFullLineTakesThePlaceOfTheNewestOfTheAddressWithMostWaiting) {
  const Clock::time_point t0 = Clock::now();
  CLoginThrottle throttle(1000ms, 100ms, 1, 1);
  std::uint64_t asker = 0;
  ASSERT_EQ(throttle.FailedLogin("10.6.0.0", ++asker, t0).kind, Kind::Booked);
  // Eight of one address, then one each of others, up to the bound.
  std::vector<std::uint64_t> big;
  for (int i = 0; i < 8; ++i) {
    big.push_back(++asker);
    ASSERT_EQ(throttle.FailedLogin("10.6.1.1", asker, t0).kind, Kind::Waits);
  }
  for (int i = 0; i < CLoginThrottle::kMostWaitingInAll - 8; ++i) {
    const std::string from = "10.6.2." + std::to_string(i);
    ASSERT_EQ(throttle.FailedLogin(from, ++asker, t0).kind, Kind::Waits) << from;
  }
  struct Case {
    const char* address;
    Kind kind;
    bool displacesBig;  // the big address's newest waiting gives up its place
  };
  // Each time the big address has most waiting; "n against m": the failure's address will have n,
  // the big one has m.
  const Case cases[] = {
      {"10.9.0.1", Kind::Waits, true},  // 1 against 8
      {"10.6.2.0", Kind::Waits, true},  // 2 against 7
      {"10.6.1.1", Kind::None, false},  // the big address itself: it has most
      {"10.6.2.1", Kind::Waits, true},  // 2 against 6
      {"10.6.2.0", Kind::Waits, true},  // 3 against 5
      {"10.6.2.0", Kind::None, false},  // 4 against 4: the big one would keep no more
      {"10.9.0.2", Kind::Waits, true},  // 1 against 4
  };
  for (const Case& c : cases) {
    const auto turn = throttle.FailedLogin(c.address, ++asker, t0);
    EXPECT_EQ(turn.kind, c.kind) << c.address;
    if (!c.displacesBig) {
      EXPECT_EQ(turn.displaced, 0u) << c.address;
      if (c.kind == Kind::None) {
        EXPECT_EQ(throttle.TakeTurn(asker, t0).kind, Kind::None) << c.address;
      }
      continue;
    }
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(turn.displaced, big.back()) << c.address;
    EXPECT_EQ(throttle.TakeTurn(big.back(), t0).kind, Kind::None) << c.address;
    big.pop_back();
  }
  EXPECT_EQ(big.size(), 3u);
}

// A failure that goes while it waits gives its place in the line up, and one that goes after its
// turn came, before it was told, gives its booking back: the next one takes it.
TEST(LoginThrottle, AFailureThatGoesGivesItsPlaceOrItsBookingToTheNext) {
  const Clock::time_point t0 = Clock::now();
  CLoginThrottle throttle(1000ms, 100ms, CLoginThrottle::kMostHeldPerAddress, 2);
  ASSERT_EQ(throttle.FailedLogin("10.7.0.1", 1, t0).kind, Kind::Booked);  // due at 1 s
  ASSERT_EQ(throttle.FailedLogin("10.7.0.2", 2, t0).kind, Kind::Booked);  // due at 1 s
  for (std::uint64_t asker = 3; asker <= 5; ++asker) {
    ASSERT_EQ(throttle.FailedLogin("10.7.1." + std::to_string(asker), asker, t0).kind, Kind::Waits);
  }
  throttle.Withdraw(3, t0 + 500ms);
  EXPECT_EQ(throttle.TakeTurn(3, t0 + 500ms).kind, Kind::None);
  // At 1 s both places go to the next two (slots 0.2 s and 0.3 s, each after its address's second).
  const auto fourth = throttle.TakeTurn(4, t0 + 1s);
  ASSERT_EQ(fourth.kind, Kind::Booked);
  EXPECT_EQ(fourth.answer - t0, 2000ms);
  // The fifth's turn has come too; it goes before it is told.
  throttle.Withdraw(5, t0 + 1s);
  EXPECT_EQ(throttle.TakeTurn(5, t0 + 1s).kind, Kind::None);
  // Its booking was given back: a new failure is booked at once, in its slot.
  const auto next = throttle.FailedLogin("10.7.2.1", 6, t0 + 1s);
  ASSERT_EQ(next.kind, Kind::Booked);
  EXPECT_EQ(next.answer - t0, 2000ms);
  EXPECT_EQ(throttle.FailedLogin("10.7.2.2", 7, t0 + 1s).kind, Kind::Waits);
}

// Generated histories of failures (from a few addresses and ever new ones), askers that go while
// they wait or once booked, and looks at every asker's turn at random moments: the answers
// booked at any moment stay within the bounds per address and in all, an address's answers are
// its delay apart, every failure gets exactly one outcome, and once failures stop, the line
// empties and the throttle comes back to rest (a new failure is answered after its own delay).
TEST(LoginThrottle, GeneratedHistoriesKeepTheBoundsAndComeBackToRest) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    constexpr int kInAll = 6;
    constexpr int kPerAddress = 3;
    const auto delay = std::chrono::milliseconds(draw(10, 300));
    const auto spacing = std::chrono::milliseconds(draw(1, 60));
    CLoginThrottle throttle(delay, spacing, kPerAddress, kInAll);
    std::ostringstream history;
    history << "seed " << seed << ", delay " << delay.count() << " ms, spacing " << spacing.count() << " ms:";
    struct Asker {
      std::string address;
      Clock::time_point failed;
      bool waits = false;
      std::optional<Clock::time_point> answer;
    };
    std::map<std::uint64_t, Asker> askers;
    Clock::time_point now = Clock::now();
    const Clock::time_point start = now;
    std::uint64_t next = 0;
    const auto check = [&] {
      std::map<std::string, int> booked;
      int inAll = 0;
      for (const auto& [id, each] : askers) {
        if (each.answer && *each.answer > now) {
          ++booked[each.address];
          ++inAll;
        }
      }
      EXPECT_LE(inAll, kInAll);
      for (const auto& [address, count] : booked) EXPECT_LE(count, kPerAddress) << address;
    };
    // An address's answers, in the order they come, are its delay apart.
    const auto checkSpacing = [&] {
      std::map<std::string, std::vector<Clock::time_point>> answers;
      for (const auto& [id, each] : askers) {
        if (each.answer) answers[each.address].push_back(*each.answer);
      }
      for (auto& [address, times] : answers) {
        std::sort(times.begin(), times.end());
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], delay) << address;
      }
    };
    const auto told = [&](std::uint64_t id, const CLoginThrottle::Turn& turn) {
      Asker& each = askers[id];
      each.waits = turn.kind == Kind::Waits;
      if (turn.kind == Kind::Booked) {
        each.answer = turn.answer;
        EXPECT_GE(turn.answer - each.failed, delay) << id;
      }
      if (turn.displaced != 0) {
        history << " displaced " << turn.displaced;
        ASSERT_TRUE(askers.count(turn.displaced));
        EXPECT_TRUE(askers[turn.displaced].waits);
        askers[turn.displaced].waits = false;
      }
    };
    for (int step = 0; step < 300 && !::testing::Test::HasFailure(); ++step) {
      now += std::chrono::milliseconds(draw(0, 40));
      const int what = draw(0, 9);
      if (what < 5) {
        const int address = draw(0, 7);
        const std::string from = address < 6 ? "10.8.0." + std::to_string(address) : "10.8.1." + std::to_string(step);
        askers[++next] = Asker{from, now, false, std::nullopt};
        history << " " << (now - start).count() / 1000000 << ":" << from << "#" << next;
        told(next, throttle.FailedLogin(from, next, now));
      } else if (what < 6 && !askers.empty()) {
        // One that waits, or was booked from the line and not yet told, goes.
        auto each = askers.begin();
        std::advance(each, draw(0, static_cast<int>(askers.size()) - 1));
        if (each->second.waits) {
          history << " gone#" << each->first;
          throttle.Withdraw(each->first, now);
          each->second.waits = false;
        }
      }
      for (auto& [id, each] : askers) {
        if (each.waits && draw(0, 2) > 0) told(id, throttle.TakeTurn(id, now));
      }
      check();
    }
    // No more failures: every asker still waiting looks now and then, until the line is empty.
    for (int look = 0; look < 2000; ++look) {
      const bool anyWaits = std::any_of(askers.begin(), askers.end(), [](const auto& each) { return each.second.waits; });
      if (!anyWaits) break;
      now += 50ms;
      for (auto& [id, each] : askers) {
        if (each.waits) told(id, throttle.TakeTurn(id, now));
      }
      check();
    }
    EXPECT_FALSE(std::any_of(askers.begin(), askers.end(), [](const auto& each) { return each.second.waits; }))
        << history.str();
    checkSpacing();
    now += 1h;
    const auto rest = throttle.FailedLogin("10.8.0.0", ++next, now);
    EXPECT_EQ(rest.kind, Kind::Booked) << history.str();
    EXPECT_EQ(rest.answer - now, delay) << history.str();
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << history.str();
      return;
    }
  }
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
