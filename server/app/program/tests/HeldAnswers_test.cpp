// Failed logins are answered late, one a second for each address, and each answer waits with its
// connection: peers that send a bad proof and close at once cost the whole gwserver nothing, with
// the system's default of 1,024 descriptors, and a shutdown client that connects after a flood of
// them (a machine that has rebooted) is answered as soon as the server has caught up with them:
// connections evicted as they come give their descriptors back before new ones take more.
#include "ServerRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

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

TEST(HeldAnswers, AShutdownClientIsAnsweredAfterAFloodOfFailedLoginsThatClosed) {
  gw::test::ServerRun run;
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::ServerProcess& server = *run.server;
  const int port = run.port;
  const rlimit systemDefault{1024, 1024};
  ASSERT_EQ(::prlimit(server.Pid(), RLIMIT_NOFILE, &systemDefault, nullptr), 0);

  // Each peer sends one bad proof and closes at once, more of them than the server has
  // descriptors, all from one address.
  std::size_t mostDescriptors = 0;
  const auto flooding = std::chrono::steady_clock::now();
  for (int i = 0; i < 1100; ++i) {
    LoopbackClient peer(port, 0, "127.0.3.1");
    ASSERT_TRUE(peer.Connected()) << i;
    peer.Send("104,c=biws,r=x,p=AAAA||");
    if (i % 50 == 49) {
      mostDescriptors = std::max(mostDescriptors, OpenDescriptors(server.Pid()));
      server.ReadAvailable();  // its log lines
    }
  }

  // The server catches up with the flood at this machine's pace, which the flood's own time
  // shows; the machine is answered then, not after the flood's held answers.
  const auto connected = std::chrono::steady_clock::now();
  const auto flooded = connected - flooding;
  LoopbackClient machine(port, 0, "127.0.3.2");
  ASSERT_TRUE(machine.Connected());
  ASSERT_TRUE(machine.Send("100,10,1,3,REBOOTED||"));
  EXPECT_EQ(machine.ReadMessage(std::chrono::duration_cast<std::chrono::milliseconds>(flooded + 10s)), "101,10,1,0")
      << server.Output();
  EXPECT_LT(std::chrono::steady_clock::now() - connected, flooded + 5s);
  // The connections whose peers had gone left no descriptors behind them.
  EXPECT_LT(mostDescriptors, 1024u - 128u);
}

}  // namespace
