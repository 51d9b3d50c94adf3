// Log-file transfers are shared fairly between client addresses: machines that keep the server's
// transfer queue full with requests to ports that never accept cannot keep another client from
// its file. The whole gwserver on the simulated UPS, with clients at several loopback addresses.
#include "ServerRun.h"

#include "server/service/tests/TransferPorts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The whole gwserver on the simulated UPS, and the victim: a monitoring client at 127.0.0.20
// that has said hello and knows the name of the event log the server's start wrote.
class TransferTurns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(port, 0) << run.Output();
    ASSERT_TRUE(victim.Send("100,10,1,1,VICTIM||"));
    ASSERT_EQ(victim.ReadMessage(), "101,10,1,0");
    ASSERT_TRUE(victim.Send("380,1,0||"));
    const auto list = gw::test::Fields(victim.ReadMessageStartingWith("381"));
    ASSERT_GE(list.size(), 2u);
    file = list[1];
  }

  gw::test::ServerRun run;
  const int port = run.port;
  gw::test::LoopbackClient victim{port, 0, "127.0.0.20"};
  std::string file;
};

// Five attacking addresses, four connections each, each connection keeping two transfers (its
// share) aimed at a port of its address that never accepts: forty transfers of three seconds
// each for the 34 places of the queue. A client at another address then asks for the same file:
// it gets it, after at most one transfer per attacking address (and those under way when it
// asked, two threads, one more on each while its own runs).
TEST_F(TransferTurns, AClientGetsItsFileWhileFiveAddressesKeepTheQueueFull) {

  constexpr int kAddresses = 5;
  constexpr int kConnections = 4;
  std::vector<std::unique_ptr<gw::test::NeverAcceptingPort>> blackholes;
  std::vector<std::unique_ptr<gw::test::LoopbackClient>> attackers;
  int id = 0;
  for (int a = 0; a < kAddresses; ++a) {
    const std::string at = "127.0.0." + std::to_string(11 + a);
    auto& blackhole = *blackholes.emplace_back(std::make_unique<gw::test::NeverAcceptingPort>(at.c_str()));
    ASSERT_TRUE(blackhole.Full());
    for (int c = 0; c < kConnections; ++c) {
      auto& attacker = *attackers.emplace_back(std::make_unique<gw::test::LoopbackClient>(port, 0, at.c_str()));
      ASSERT_TRUE(attacker.Send("100,10,1,1,ATTACKER||"));
      // A notice may come before the answer to the hello: it goes to every connection.
      ASSERT_EQ(attacker.ReadMessageStartingWith("10"), "101,10,1,0") << at;
      for (int t = 0; t < 2; ++t) {
        ASSERT_TRUE(attacker.Send("801," + std::to_string(blackhole.Port()) + "," + std::to_string(++id) + "," +
                                  file + ",1||"));
      }
      ASSERT_TRUE(attacker.Send("190||"));
      ASSERT_EQ(attacker.ReadMessageStartingWith("191", 30s), "191");  // both dispatched
    }
  }

  // What the attackers were told so far (a report of a transfer that has ended already).
  const std::string timedOut = ",0,Error on connect - " + std::to_string(ETIMEDOUT);
  const auto endedSinceLastCount = [&] {
    int ended = 0;
    for (auto& attacker : attackers) {
      for (std::string message; attacker->ReadMessage(message, 10ms);) {
        if (message.find(timedOut) != std::string::npos) ++ended;
      }
    }
    return ended;
  };
  endedSinceLastCount();

  gw::test::TransferListener listener(0, "127.0.0.20");
  ASSERT_TRUE(victim.Send("801," + std::to_string(listener.Port()) + ",900," + file + ",1||"));
  ASSERT_TRUE(listener.Accept(60s)) << "the victim's transfer never came";
  EXPECT_NE(listener.ReadUntilClosed(), "");
  EXPECT_EQ(victim.ReadMessageStartingWith("803", 30s), "803,900,1,q1line/Event/" + file);

  // How many attacking transfers ended meanwhile, each after its connect time-out.
  EXPECT_LE(endedSinceLastCount(), kAddresses + 2 * 2) << "the victim waited behind more than one transfer per address";
}

// Thirty-four addresses each keep one transfer outstanding, to a port of their own that never
// accepts, asking again at once after each report: every place of the queue is taken, and none
// of them is displaced. A client at another address, asking again after each refusal, still has
// its file within the ten seconds the shipped client waits: a transfer's connect back runs out
// its time-out beside those queued before it, not after them.
TEST_F(TransferTurns, AClientGetsItsFileWithinTenSecondsWhileEachOf34AddressesKeepsOneOutstanding) {

  constexpr int kAddresses = 34;
  std::vector<std::unique_ptr<gw::test::NeverAcceptingPort>> blackholes;
  std::vector<std::unique_ptr<gw::test::LoopbackClient>> attackers;
  int id = 0;
  const auto request = [&](std::size_t a) {
    return attackers[a]->Send("801," + std::to_string(blackholes[a]->Port()) + "," + std::to_string(++id) + "," +
                              file + ",1||");
  };
  for (int a = 0; a < kAddresses; ++a) {
    const std::string at = "127.0.4." + std::to_string(11 + a);
    blackholes.push_back(std::make_unique<gw::test::NeverAcceptingPort>(at.c_str()));
    ASSERT_TRUE(blackholes.back()->Full()) << at;
    attackers.push_back(std::make_unique<gw::test::LoopbackClient>(port, 0, at.c_str()));
    ASSERT_TRUE(attackers.back()->Send("100,10,1,1,ATTACKER||"));
    ASSERT_EQ(attackers.back()->ReadMessage(), "101,10,1,0") << at;
    ASSERT_TRUE(request(attackers.size() - 1));
  }

  gw::test::TransferListener listener(0, "127.0.0.20");
  const std::string fetch = "801," + std::to_string(listener.Port()) + ",900," + file + ",1||";
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(victim.Send(fetch));
  std::string report;
  int refusals = 0;
  while (report.empty() && std::chrono::steady_clock::now() - asked < 60s) {
    for (std::size_t a = 0; a < attackers.size(); ++a) {
      for (std::string message; attackers[a]->ReadMessage(message, 2ms);) {
        if (message.rfind("803,", 0) == 0) {
          ASSERT_TRUE(request(a));
        }
      }
    }
    for (std::string message; victim.ReadMessage(message, 5ms);) {
      if (message.rfind("803,900,1,", 0) == 0) {
        report = message;
      } else if (message.rfind("803,900,0,", 0) == 0) {
        ++refusals;
        ASSERT_TRUE(victim.Send(fetch));
      }
    }
  }
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(report, "803,900,1,q1line/Event/" + file);
  EXPECT_LT(waited, 10s) << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms, "
                         << refusals << " refusals";
  ASSERT_TRUE(listener.Accept(1s));
  EXPECT_NE(listener.ReadUntilClosed(), "");
}

}  // namespace
