// Clients that make the server wait for them (log-file requests to a port that never accepts)
// hold up neither the UPS's news to the other clients nor the server's stop, and their transfer
// reports cannot forge or flood the server's log: the whole gwserver on the simulated UPS.
#include "ServerRun.h"

#include "platform/Process.h"
#include "server/service/RefusalLog.h"
#include "server/service/tests/TransferPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A client's transfer report (803) is logged only for a transfer that its own connection asked
// for and that is under way, once, with its text quoted and cut short and within the client's
// budget of log lines: whatever line ends it holds, it cannot forge lines of gwserver.log.
class TransferReports : public ::testing::Test {
 protected:
  void SetUp() override {
    m_install.AddShippedDriver("q1line");
    ASSERT_FALSE(m_ups.Port().empty());
    m_install.WriteSettings("q1line", m_ups.Port(), 100);
    m_server = std::make_unique<gw::test::ServerProcess>(m_install.ServerDirectory());
    m_port = gw::test::ClientPort(*m_server);
    ASSERT_GT(m_port, 0) << m_server->Output();
    ASSERT_TRUE(m_blackhole.Full());
    // Two transfers that wait out their connect hold both sending places, so those asked for
    // after them stay under way for seconds.
    m_filler = Hello("FILLER");
    ASSERT_TRUE(m_filler->Send(Transfer(1) + Transfer(2) + "190||"));
    ASSERT_EQ(m_filler->ReadMessageStartingWith("191"), "191");
  }

  std::unique_ptr<gw::test::LoopbackClient> Hello(const std::string& name) {
    auto client = std::make_unique<gw::test::LoopbackClient>(m_port);
    EXPECT_TRUE(client->Send("100,10,1,0," + name + "||"));
    EXPECT_EQ(client->ReadMessageStartingWith("10"), "101,10,1,0");  // past any status notice
    return client;
  }

  // Request 801 for the event log the start wrote, `id`, to the port that never accepts.
  std::string Transfer(int id) {
    if (m_eventLog.empty()) {
      gw::test::LoopbackClient lister(m_port);
      lister.Send("380,1,0||");
      const auto names = gw::test::Fields(lister.ReadMessageStartingWith("381"));
      EXPECT_GE(names.size(), 2u);
      if (names.size() >= 2) m_eventLog = names[1];
    }
    return "801," + std::to_string(m_blackhole.Port()) + "," + std::to_string(id) + "," + m_eventLog + ",1||";
  }

  // Sends `requests` and waits until they have been handled.
  void Handled(gw::test::LoopbackClient& client, const std::string& requests) {
    ASSERT_TRUE(client.Send(requests + "190||"));
    ASSERT_EQ(client.ReadMessageStartingWith("191"), "191");
  }

  // Has another client's request logged, and reads the server's output up to that line: what
  // the server logged before is then all in Output().
  void ReadLogSoFar() {
    const std::string name = "1900010" + std::to_string(++m_sentinels) + ".EVT";
    // From an address of its own: the log's budget of refusal lines is kept per address.
    const std::string from = "127.0.0." + std::to_string(20 + m_sentinels);
    gw::test::LoopbackClient sentinel(m_port, 0, from.c_str());
    ASSERT_TRUE(sentinel.Send("801," + std::to_string(m_blackhole.Port()) + ",1," + name + ",1||"));
    ASSERT_TRUE(m_server->WaitForOutput(name + " : Couldn't Open File")) << m_server->Output();
  }

  // The lines of the server's log (its output) that hold `text`.
  std::vector<std::string> LogLinesWith(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::string& output = m_server->Output();
    while (start < output.size()) {
      const std::size_t end = std::min(output.find('\n', start), output.size());
      const std::string line = output.substr(start, end - start);
      if (line.find(text) != std::string::npos) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

  gw::test::TestInstallation m_install;
  gw::test::SimulatedUpsProcess m_ups;
  std::unique_ptr<gw::test::ServerProcess> m_server;
  int m_port = 0;
  gw::test::NeverAcceptingPort m_blackhole;
  std::unique_ptr<gw::test::LoopbackClient> m_filler;
  std::string m_eventLog;
  int m_sentinels = 0;
};

TEST_F(TransferReports, OnlyTheAskersReportOfATransferUnderWayIsLoggedQuotedOnce) {
  auto asker = Hello("ASKER");
  auto other = Hello("OTHER");
  Handled(*asker, Transfer(7));
  Handled(*other, "803,7,1,REPORTED-BY-ANOTHER||");
  const std::string forged = "ok\r\n2026-01-01 00:00:00 User \"admin\" logged in\nGridwarden stopped\x1b[2J" +
                             std::string(60000, 'x');
  Handled(*asker, "803,7,1," + forged + "||803,7,1,REPORTED-AGAIN||803,9,1,NEVER-ASKED||");
  ReadLogSoFar();

  const auto reports = LogLinesWith("File Put from Server");
  ASSERT_EQ(reports.size(), 1u) << m_server->Output();
  EXPECT_NE(reports[0].find("Successful File Put from Server: ok??2026-01-01 00:00:00 User \"admin\" logged "
                            "in?Gridwarden stopped?[2Jxxx"),
            std::string::npos)
      << reports[0];
  EXPECT_NE(reports[0].find("... (127.0.0.1:"), std::string::npos) << reports[0];
  EXPECT_LT(reports[0].size(), 400u);
  EXPECT_EQ(LogLinesWith("Gridwarden stopped").size(), 1u);
  EXPECT_EQ(LogLinesWith("logged in").size(), 1u);
  for (const char* text : {"REPORTED-BY-ANOTHER", "REPORTED-AGAIN", "NEVER-ASKED"}) {
    EXPECT_TRUE(LogLinesWith(text).empty()) << text;
  }
}

// Reports share the budget of the client's other lines about its requests: ten at once, then
// one every ten seconds.
TEST_F(TransferReports, AClientsReportsAreLoggedWithinItsBudgetOfLines) {
  auto asker = Hello("ASKER");
  std::string missing;
  for (int i = 0; i < 10; ++i) missing += "801," + std::to_string(m_blackhole.Port()) + ",5,18990101.EVT,1||";
  Handled(*asker, missing);
  ReadLogSoFar();
  EXPECT_EQ(LogLinesWith("18990101.EVT : Couldn't Open File").size(), 10u) << m_server->Output();
  Handled(*asker, Transfer(7) + "803,7,1,BEYOND-THE-BUDGET||");
  ReadLogSoFar();
  EXPECT_TRUE(LogLinesWith("BEYOND-THE-BUDGET").empty()) << m_server->Output();
}

// Ten log-file requests wait on a port that never accepts (three seconds each before their
// connect gives up); meanwhile a utility failure reaches the monitoring client in time, and
// SIGTERM then ends the server within five seconds.
TEST(HostileClients, LogFileRequestsToAPortThatNeverAcceptsHoldUpNeitherEventsNorTheStop) {
  gw::test::ServerRun run;
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::ServerProcess& server = *run.server;
  const int port = run.port;

  gw::test::MonitorClient monitor(port);
  ASSERT_EQ(monitor.Hello(), "101,10,1,0");
  ASSERT_NE(monitor.WaitFor("201,"), "") << monitor.Transcript();  // the UPS is being polled

  gw::test::LoopbackClient asker(port);
  ASSERT_TRUE(asker.Send("100,10,1,0,ASKER||"));
  ASSERT_EQ(asker.ReadMessageStartingWith("10"), "101,10,1,0");  // past any status notice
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
  ASSERT_EQ(run.ups.Command("utility-fail").rfind("OK", 0), 0u);
  // A step or two of polling, far below the thirty seconds the waiting transfers add up to.
  EXPECT_EQ(monitor.WaitFor("402,", std::chrono::seconds(10)), "402,0,1") << monitor.Transcript();

  const auto stopping = std::chrono::steady_clock::now();
  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(server.Pid(), SIGTERM), 0);
  EXPECT_EQ(server.WaitForExit(std::chrono::seconds(5)), 0) << server.Output();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
}

// Peers without a login that connect again and again, each connection closed for 64 KiB without
// a terminator or reset while its answers go out, write no more to gwserver.log than one
// address's budget of lines allows, however many connections they open: a burst, then one line
// every refill, the first after a gap saying how many were left out.
TEST(HostileClients, ConnectionsFromOneAddressWriteNoMoreThanItsBudgetOfLines) {
  gw::test::ServerRun run;
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::ServerProcess& server = *run.server;
  const int port = run.port;
  constexpr char kFrom[] = "127.0.6.1";
  constexpr auto kFlood = 20s;

  server.ReadAvailable();
  const std::size_t logBefore = server.Output().size();
  const auto started = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::atomic<long> connections{0};
  std::vector<std::thread> peers;
  for (int peer = 0; peer < 6; ++peer) {
    peers.emplace_back([&, peer] {
      const std::string unterminated(64 * 1024, '9');
      std::string answered;
      for (int i = 0; i < 200; ++i) answered += "205||";
      while (!stop.load()) {
        gw::test::LoopbackClient client(port, 0, kFrom);
        if (!client.Connected()) continue;
        ++connections;
        // Each peer waits for the server to take up its connection before the next one, so
        // that the flood never runs ahead of the server into its listen queue.
        if (peer % 2 == 0) {
          client.Send(unterminated);
          client.ClosedByPeer(60s);
        } else {
          client.Send(answered);
          client.Read(1, 60s);
          client.Abort();  // reset while the answers go out
        }
      }
    });
  }
  while (std::chrono::steady_clock::now() - started < kFlood) {
    server.ReadAvailable();  // the pipe never fills, whatever the server writes
    std::this_thread::sleep_for(50ms);
  }
  stop = true;
  for (auto& peer : peers) peer.join();

  // A line from another address marks the end: everything the flood made the server write
  // comes before it.
  {
    gw::test::LoopbackClient sentinel(port, 0, "127.0.6.2");
    ASSERT_TRUE(sentinel.Send(std::string(64 * 1024, '9')));
    EXPECT_TRUE(sentinel.ClosedByPeer(60s));
  }
  ASSERT_TRUE(server.WaitForOutput("Client 127.0.6.2:")) << server.Output().substr(logBefore);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  const std::string added = server.Output().substr(logBefore);
  std::vector<std::string> lines;
  std::size_t lineBytes = 0;
  for (std::size_t start = 0; start < added.size();) {
    const std::size_t end = std::min(added.find('\n', start), added.size());
    const std::string line = added.substr(start, end - start);
    if (line.find(std::string(kFrom) + ":") != std::string::npos) {
      lines.push_back(line);
      lineBytes += line.size() + 1;
    }
    start = end + 1;
  }
  std::printf("%ld connections from %s in %.1f s: %zu lines (%zu bytes) about them, %zu bytes of log in all\n",
              connections.load(), kFrom, elapsed.count(), lines.size(), lineBytes, added.size());

  ASSERT_GT(connections.load(), static_cast<long>(kRefusalBurst)) << "the flood never got going";
  ASSERT_FALSE(lines.empty()) << added.substr(0, 4000);
  // The budget's own rule over the time this run took: the burst, and one line per refill.
  const auto mostLines = static_cast<std::size_t>(kRefusalBurst + elapsed.count() / kRefusalRefill.count());
  EXPECT_LE(lines.size(), mostLines) << elapsed.count() << " s\n" << added.substr(0, 4000);
  // Twenty seconds outlast the burst: a line written after the gap says what was left out.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("more such lines of this client were left out") != std::string::npos;
  })) << added.substr(0, 4000);
}

}  // namespace
