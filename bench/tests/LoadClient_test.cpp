#include "bench/LoadClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A server of one connection that holds the answer to its first request for `hold`, sending
// notices meanwhile (so the client's wait never looks like a dead server) unless `silent`, then
// answers at once until the client closes.
class HoldingServer {
 public:
  explicit HoldingServer(std::chrono::milliseconds hold, bool silent = false) : m_silent(silent) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 1) != 0)
      return;
    socklen_t size = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    m_thread = std::thread([this, hold] { Serve(hold); });
  }
  ~HoldingServer() {
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }

  int port = 0;

 private:
  void Serve(std::chrono::milliseconds hold) {
    const int fd = ::accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    std::string received;
    bool held = false;
    char buffer[256];
    for (;;) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) break;  // a hang guard only
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; (end = received.find("||")) != std::string::npos;) {
        received.erase(0, end + 2);
        if (!held) {
          held = true;
          const auto until = std::chrono::steady_clock::now() + hold;
          while (std::chrono::steady_clock::now() < until) {
            if (!m_silent) ::send(fd, "201,notice||", 12, MSG_NOSIGNAL);
            std::this_thread::sleep_for(250ms);
          }
        }
        ::send(fd, "301,answer||", 12, MSG_NOSIGNAL);
      }
    }
    ::close(fd);
  }

  bool m_silent;
  int m_listener = -1;
  std::thread m_thread;
};

// The benchmarks report one-core worsts of several seconds: a latency beyond what 32 bits of
// nanoseconds hold (4.295 s) is kept whole, in every figure that shows it.
TEST(LoadClient, KeepsALatencyOfSecondsWhole) {
  constexpr auto kHold = 4500ms;
  HoldingServer server(kHold);
  ASSERT_GT(server.port, 0);
  std::vector<int> fds{gw::bench::ConnectLoopback(server.port)};
  ASSERT_GE(fds[0], 0);
  const gw::bench::RoundFigures figures =
      gw::bench::RunLoad(fds, 1, gw::bench::GridwardenRepeated("held", "300||", "301,"));
  gw::bench::CloseAll(fds);
  EXPECT_FALSE(figures.failed);
  // The one answer came after the round's second: the round ends with it.
  ASSERT_EQ(figures.requests, 1u);
  // The client's wait holds the server's hold, however slowly either side ran.
  const double heldMs = std::chrono::duration<double, std::milli>(kHold).count();
  EXPECT_GE(figures.maxMs, heldMs);
  EXPECT_GE(figures.medianMs, heldMs);
  EXPECT_GE(figures.p999Ms, heldMs);
}

// A server that says nothing at all for longer than five seconds stalls the round: the stall is
// a figure of the round (its longest wait), not a failed round without figures.
TEST(LoadClient, ReportsASilentStallOfSecondsAsItsLongestWait) {
  constexpr auto kHold = 5500ms;
  HoldingServer server(kHold, true);
  ASSERT_GT(server.port, 0);
  std::vector<int> fds{gw::bench::ConnectLoopback(server.port)};
  ASSERT_GE(fds[0], 0);
  const gw::bench::RoundFigures figures =
      gw::bench::RunLoad(fds, 1, gw::bench::GridwardenRepeated("silent", "300||", "301,"));
  gw::bench::CloseAll(fds);
  EXPECT_FALSE(figures.failed);
  ASSERT_EQ(figures.requests, 1u);
  const double heldMs = std::chrono::duration<double, std::milli>(kHold).count();
  EXPECT_GE(figures.maxMs, heldMs);
}

}  // namespace
