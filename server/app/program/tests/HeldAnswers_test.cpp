// Failed logins are answered late, one a second for each address, and each answer waits with its
// connection: peers that send a bad proof and close at once cost the whole gwserver nothing, with
// the system's default of 1,024 descriptors, and a shutdown client that connects after a flood of
// them (a machine that has rebooted) is answered as soon as the server has caught up with them:
// connections evicted as they come give their descriptors back before new ones take more.
#include "ServerRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using gw::test::LoopbackClient;

std::size_t OpenDescriptors(pid_t pid) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && entry != end; entry.increment(error)) {
    ++count;
  }
  return count;
}

// The local ports of the connections from `from` to the loopback port `port` that the server
// has not closed yet: the peer's end of each, closed at once, waits for the server's (FIN_WAIT1
// or FIN_WAIT2) until the server closes it, whether the server has accepted it or not. What the
// server has caught up with, told by the system rather than by the flood's own pace.
std::set<std::string> NotYetClosedByTheServer(const std::string& from, int port) {
  std::set<std::string> open;
  in_addr address{};
  if (::inet_pton(AF_INET, from.c_str(), &address) != 1) return open;
  char local[16];
  std::snprintf(local, sizeof local, "%08X:", address.s_addr);  // as the kernel prints it
  char remotePort[8];
  std::snprintf(remotePort, sizeof remotePort, ":%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, localEnd, remoteEnd, state;
    fields >> slot >> localEnd >> remoteEnd >> state;
    if (localEnd.rfind(local, 0) != 0 || !remoteEnd.ends_with(remotePort)) continue;
    // established, FIN_WAIT1, FIN_WAIT2
    if (state == "01" || state == "04" || state == "05") open.insert(localEnd.substr(std::strlen(local)));
  }
  return open;
}

std::string LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  char text[8];
  std::snprintf(text, sizeof text, "%04X", ntohs(address.sin_port));
  return text;
}

TEST(HeldAnswers, AShutdownClientIsAnsweredAfterAFloodOfFailedLoginsThatClosed) {
  gw::test::ServerRun run;
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::ServerProcess& server = *run.server;
  const int port = run.port;
  const rlimit systemDefault{1024, 1024};
  ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_NOFILE, &systemDefault, nullptr), 0);

  // The system shows a connection the server holds. Connections left over from before the
  // flood (the probe, or those of a server that had this port before) are not the flood's.
  const std::string flooder = "127.0.3.1";
  std::set<std::string> before;
  {
    LoopbackClient probe(port, 0, flooder.c_str());
    ASSERT_TRUE(probe.Connected());
    before = NotYetClosedByTheServer(flooder, port);
    EXPECT_EQ(before.count(LocalPort(probe.Handle())), 1u);
  }
  auto floodNotYetClosed = [&] {
    std::size_t count = 0;
    for (const std::string& local : NotYetClosedByTheServer(flooder, port)) count += before.count(local) ? 0 : 1;
    return count;
  };

  // Each peer sends one bad proof and closes at once, more of them than the server has
  // descriptors, all from one address.
  std::size_t mostDescriptors = 0;
  for (int i = 0; i < 1100; ++i) {
    LoopbackClient peer(port, 0, flooder.c_str());
    ASSERT_TRUE(peer.Connected()) << i;
    peer.Send("104,c=biws,r=x,p=AAAA||");
    if (i % 50 == 49) {
      mostDescriptors = std::max(mostDescriptors, OpenDescriptors(server.Pid()));
      server.ReadAvailable();  // its log lines
    }
  }

  // The machine connects behind the flood. The server catches up with the flood at this
  // machine's pace (the server's, not the flood's: the system tells when it has closed every
  // flood connection), and the machine is answered then, not after the flood's held answers
  // (a second each, 1,100 of them).
  LoopbackClient machine(port, 0, "127.0.3.2");
  ASSERT_TRUE(machine.Connected());
  ASSERT_TRUE(machine.Send("100,10,1,3,REBOOTED||"));
  std::atomic<bool> answered{false};
  std::optional<std::chrono::steady_clock::time_point> caughtUp;
  std::thread watcher([&] {
    while (!caughtUp && !answered.load()) {
      if (floodNotYetClosed() == 0) caughtUp = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(20ms);
    }
  });
  const std::string hello = machine.ReadMessageStartingWith("10", 120s);  // past any status notice; a hang guard only
  const auto answeredAt = std::chrono::steady_clock::now();
  answered = true;
  watcher.join();
  EXPECT_EQ(hello, "101,10,1,0") << server.Output();
  // Answered before the server had closed every flood connection, or soon after it had.
  if (caughtUp) {
    EXPECT_LT(answeredAt - *caughtUp, 5s);
  }
  // The server ends every flood connection (a hang guard only: it has, a few seconds later).
  const auto closing = std::chrono::steady_clock::now();
  while (floodNotYetClosed() != 0 && std::chrono::steady_clock::now() - closing < 120s) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(floodNotYetClosed(), 0u);
  // The connections whose peers had gone left no descriptors behind them.
  EXPECT_LT(mostDescriptors, 1024u - 128u);
}

}  // namespace
