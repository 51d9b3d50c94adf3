// Clients that make the server wait for them (log-file requests to a port that never accepts)
// hold up neither the UPS's news to the other clients nor the server's stop: the whole gwserver
// on the simulated UPS.
#include "EndToEndSupport.h"
#include "SimulatedUpsProcess.h"

#include "platform/Process.h"
#include "server/service/tests/TransferPorts.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Ten log-file requests wait on a port that never accepts (three seconds each before their
// connect gives up); meanwhile a utility failure reaches the monitoring client in time, and
// SIGTERM then ends the server within five seconds.
TEST(HostileClients, LogFileRequestsToAPortThatNeverAcceptsHoldUpNeitherEventsNorTheStop) {
  gw::test::TestInstallation install;
  install.AddShippedDriver("q1line");
  gw::test::SimulatedUpsProcess ups;
  ASSERT_FALSE(ups.Port().empty());
  install.WriteSettings("q1line", ups.Port(), 100);
  gw::test::ServerProcess server(install.ServerDirectory());
  const int port = gw::test::ClientPort(server);
  ASSERT_GT(port, 0) << server.Output();

  gw::test::MonitorClient monitor(port);
  ASSERT_EQ(monitor.Hello(), "101,10,1,0");
  ASSERT_NE(monitor.WaitFor("201,"), "") << monitor.Transcript();  // the UPS is being polled

  gw::test::LoopbackClient asker(port);
  ASSERT_TRUE(asker.Send("100,10,1,0,ASKER||"));
  ASSERT_EQ(asker.ReadMessage(), "101,10,1,0");
  ASSERT_TRUE(asker.Send("380,1,0||"));
  const std::string list = asker.ReadMessageStartingWith("381");
  const auto name = gw::test::Fields(list);
  ASSERT_GE(name.size(), 2u) << list;  // the event log the start wrote

  gw::test::NeverAcceptingPort blackhole;
  ASSERT_TRUE(blackhole.Full());
  for (int id = 1; id <= 10; ++id) {
    ASSERT_TRUE(asker.Send("801," + std::to_string(blackhole.Port()) + "," + std::to_string(id) + "," + name[1] +
                           ",1||"));
  }
  ASSERT_TRUE(asker.Send("190||"));
  ASSERT_EQ(asker.ReadMessageStartingWith("191"), "191");  // every 801 has been dispatched

  monitor.Mark();
  ASSERT_EQ(ups.Command("utility-fail").rfind("OK", 0), 0u);
  // A step or two of polling, far below the thirty seconds the waiting transfers add up to.
  EXPECT_EQ(monitor.WaitFor("402,", std::chrono::seconds(10)), "402,0,1") << monitor.Transcript();

  const auto stopping = std::chrono::steady_clock::now();
  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(server.Pid(), SIGTERM), 0);
  EXPECT_EQ(server.WaitForExit(std::chrono::seconds(5)), 0) << server.Output();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
}

}  // namespace
