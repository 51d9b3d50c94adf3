// Peers without a hello or a login keep no new client out, however they flood: the accept never
// waits for another connection's requests, a peer that has closed gets no more work done for it,
// and logins begun before a hello hold no more places than logged-in users' clients may, so the
// places kept for shutdown clients stay theirs. The whole gwserver on the simulated UPS, attacked
// from loopback addresses of its own.
#include "ServerRun.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using gw::test::LoopbackClient;

// A shutdown client is promised its hello's answer while strangers flood: each flood goes on
// until every shutdown client it is to keep out has had its answer (or given up), so an answer
// always comes during the flood. How long that takes is printed, not asserted (it is the
// machine's speed); this is only the hang guard of one client's wait.
constexpr auto kHangGuard = 60s;

// A shutdown client that comes up during an attack: it connects from `from` and says hello. The
// wait from its connect to the answer, or nothing when it had no 101 (its connection closed,
// refused, or silent up to the hang guard).
struct Arrival {
  std::string answer;
  Clock::duration waited{};
};

Arrival ShutdownClientComesUp(int port, const std::string& from, const std::string& name) {
  Arrival arrival;
  const auto start = Clock::now();
  LoopbackClient client(port, 0, from.c_str());
  if (client.Connected() && client.Send("100,10,1,3," + name + "||")) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kHangGuard - (Clock::now() - start));
    if (left.count() > 0) arrival.answer = client.ReadMessageStartingWith("10", left);
  }
  arrival.waited = Clock::now() - start;
  return arrival;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// One address pipelines requests on connection after connection, four at a time, each
// connection sending 65,000 bytes of a request that needs no login and closing at once, until
// shutdown clients that come up one after another at other addresses meanwhile have all been
// answered: each is, during the flood, and after the flood a client is answered too.
class PipelinedFloods : public ::testing::TestWithParam<const char*> {};

TEST_P(PipelinedFloods, OneAddressKeepsNoShutdownClientOut) {
  gw::test::ServerRun run;
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::ServerProcess& server = *run.server;
  const int port = run.port;
  constexpr char kFrom[] = "127.0.7.2";
  constexpr long kMostConnections = 40000;

  std::string pipelined;
  while (pipelined.size() + std::string(GetParam()).size() <= 65000) pipelined += GetParam();
  std::atomic<bool> stop{false};
  std::atomic<long> connections{0};
  std::vector<std::thread> peers;
  for (int peer = 0; peer < 4; ++peer) {
    peers.emplace_back([&] {
      while (!stop.load() && connections.load() < kMostConnections) {
        LoopbackClient client(port, 0, kFrom);
        if (!client.Connected()) continue;
        ++connections;
        client.Send(pipelined);
      }  // closed at once, its requests unread
    });
  }

  std::vector<Arrival> arrivals;
  // The flood under way (a hang guard: the count is checked below).
  const auto started = Clock::now();
  while (connections.load() < 200 && Clock::now() - started < kHangGuard) std::this_thread::sleep_for(10ms);
  for (int i = 0; i < 16 && connections.load() < kMostConnections; ++i) {
    arrivals.push_back(ShutdownClientComesUp(port, "127.0.7." + std::to_string(10 + i), "MACHINE" + std::to_string(i)));
    server.ReadAvailable();
    std::this_thread::sleep_for(300ms);
  }
  const long flooding = connections.load();
  stop = true;
  for (auto& peer : peers) peer.join();
  const Arrival after = ShutdownClientComesUp(port, "127.0.7.30", "AFTERWARDS");

  double worst = 0;
  for (const Arrival& arrival : arrivals) worst = std::max(worst, Seconds(arrival.waited));
  std::printf("%ld connections of \"%s\" from %s; shutdown clients during the flood answered within %.3f s at worst, "
              "after it in %.3f s\n",
              flooding, GetParam(), kFrom, worst, Seconds(after.waited));
  ASSERT_GE(flooding, 200) << "the flood never got going";
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    EXPECT_EQ(arrivals[i].answer, "101,10,1,0")
        << "shutdown client " << i << " after " << Seconds(arrivals[i].waited) << " s\n"
        << server.Output().substr(server.Output().size() > 4000 ? server.Output().size() - 4000 : 0);
  }
  EXPECT_EQ(after.answer, "101,10,1,0") << Seconds(after.waited) << " s";
}

INSTANTIATE_TEST_SUITE_P(Requests, PipelinedFloods, ::testing::Values("205||", "999||"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 3) == "205" ? std::string("VariableList")
                                                                                : std::string("UnknownCode");
                         });

// Ten addresses each keep 32 connections that have sent the first message of a login and hold
// it (connecting again whenever one is closed), until the shutdown clients that come up at other
// addresses meanwhile have all had their answers. Logins begun before a hello
// count with logged-in users' clients against their share, so the places kept for shutdown
// clients stay free of them: shutdown clients that come up at other addresses meanwhile are all
// registered, and the server says why it refused the logins beyond the share.
TEST(LoginFloods, LoginsBegunFromTenAddressesKeepNoShutdownClientOut) {
  gw::test::ServerRun run;
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::ServerProcess& server = *run.server;
  const int port = run.port;
  constexpr int kAddresses = 10;
  constexpr int kPerAddress = 32;
  const std::string first = "104,n,,n=x,r=abcdefgh||";

  std::atomic<bool> stop{false};
  std::atomic<long> opened{0};
  std::vector<std::thread> addresses;
  for (int a = 0; a < kAddresses; ++a) {
    addresses.emplace_back([&, a] {
      const std::string from = "127.0.8." + std::to_string(11 + a);
      std::vector<std::unique_ptr<LoopbackClient>> held(kPerAddress);
      while (!stop.load()) {
        for (auto& connection : held) {
          if (connection) continue;
          connection = std::make_unique<LoopbackClient>(port, 0, from.c_str());
          ++opened;
          if (!connection->Connected() || !connection->Send(first)) connection.reset();
        }
        // Whatever the server sends is taken; a connection it closes is opened again.
        std::vector<pollfd> ready;
        for (auto& connection : held) ready.push_back({connection ? connection->Handle() : -1, POLLIN, 0});
        if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < held.size(); ++i) {
          if (!held[i] || !ready[i].revents) continue;
          char taken[4096];
          if (::recv(held[i]->Handle(), taken, sizeof taken, MSG_DONTWAIT) <= 0) held[i].reset();
        }
      }
    });
  }

  std::vector<Arrival> arrivals;
  // The shutdown clients come once the logins have filled their share: the server has refused
  // one for want of a place.
  const auto flooding = Clock::now();
  const bool shareFull = server.WaitForOutput("logins under way before a hello are the most allowed", 2 * kHangGuard);
  const double fillTime = Seconds(Clock::now() - flooding);
  for (int i = 0; i < 10 && shareFull; ++i) {
    arrivals.push_back(ShutdownClientComesUp(port, "127.0.8." + std::to_string(100 + i), "MACHINE" + std::to_string(i)));
    server.ReadAvailable();
    std::this_thread::sleep_for(300ms);
  }
  stop = true;
  for (auto& address : addresses) address.join();

  double worst = 0;
  int registered = 0;
  for (const Arrival& arrival : arrivals) {
    worst = std::max(worst, Seconds(arrival.waited));
    registered += arrival.answer == "101,10,1,0";
  }
  std::printf("%ld connections with a login begun from %d addresses, a login refused for want of a place after "
              "%.3f s; %d of %zu shutdown clients registered, the slowest in %.3f s\n",
              opened.load(), kAddresses, fillTime, registered, arrivals.size(), worst);
  ASSERT_TRUE(shareFull) << "no login was refused for want of a place";
  ASSERT_GE(opened.load(), kAddresses * kPerAddress);
  EXPECT_EQ(registered, static_cast<int>(arrivals.size())) << server.Output().substr(
      server.Output().size() > 4000 ? server.Output().size() - 4000 : 0);
}

}  // namespace
