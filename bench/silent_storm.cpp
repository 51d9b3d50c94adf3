// A storm of silent connections against the headless server on the simulated UPS at its default
// limits (256 connections, 32 from one address): first 50 loopback addresses register what their
// shares let them (2 shutdown clients each and 128 monitoring clients: 228 places held), then four
// threads open connections from 40 other addresses as fast as they can, each saying nothing and
// reset by the storm 20 ms later (so the server makes room for each new one by closing the oldest
// that has said nothing), while 1,000 real shutdown clients from one more address connect one
// after another and say hello at once. Printed: the storm's connects per second, and how many real
// shutdown clients were answered 101, refused, or closed (or not answered within 10 s), with the
// longest answer time.
//
//   silent_storm [--clients N]     (default 1,000 real shutdown clients)
//
// Exits 1 when the server did not start or a real shutdown client had no 101. Say the
// machine's load (uptime) with the figures.
#include "DemoServer.h"
#include "LoadClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using gw::bench::Clock;
constexpr std::chrono::seconds kAnswerWait{10};

}  // namespace

int main(int argc, char** argv) {
  int clients = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc) {
      clients = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--clients N]\n", argv[0]);
      return 2;
    }
  }
  gw::bench::RaiseOpenFileLimit(8192);
  gw::bench::DemoServer server;
  if (!server.Start(1000)) return 1;

  std::vector<int> held;
  for (int a = 0; a < 50; ++a) {
    const std::string from = "127.0.6." + std::to_string(10 + a);
    for (int i = 0; i < 6; ++i) {
      const int fd = gw::bench::ConnectLoopback(server.Port(), from.c_str());
      if (fd < 0) continue;
      const std::string hello = i % 2 == 0 ? "100,10,1,3,HOLDER" + std::to_string(i) + "||"
                                           : "100,10,1,1,HOLDER,PC" + std::to_string(i) + "||";
      const std::string answer = gw::bench::SendAll(fd, hello) ? gw::bench::FirstMessageWithin(fd, kAnswerWait) : "";
      if (answer.starts_with("101,")) {
        held.push_back(fd);
      } else {
        ::close(fd);
      }
    }
  }

  const std::size_t places = held.size();
  std::atomic<bool> stop{false};
  std::atomic<long> connects{0};
  std::vector<std::thread> storm;
  for (int t = 0; t < 4; ++t) {
    storm.emplace_back([&, t] {
      std::deque<std::pair<Clock::time_point, int>> open;
      for (int n = 0; !stop.load(); ++n) {
        const std::string from = "127.0.7." + std::to_string(10 + t * 10 + n % 10);
        const int fd = gw::bench::ConnectLoopback(server.Port(), from.c_str());
        if (fd >= 0) {
          // Reset at the close, as a storm would: no wait in TIME_WAIT for the loopback's ports.
          const linger reset{1, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
          open.emplace_back(Clock::now() + std::chrono::milliseconds(20), fd);
          connects.fetch_add(1);
        }
        while (!open.empty() && open.front().first <= Clock::now()) {
          ::close(open.front().second);
          open.pop_front();
        }
      }
      for (const auto& entry : open) ::close(entry.second);
    });
  }

  int answered = 0;
  int refused = 0;
  int closed = 0;
  double longestMs = 0;
  const auto began = Clock::now();
  for (int i = 0; i < clients; ++i) {
    const auto connecting = Clock::now();
    const int fd = gw::bench::ConnectLoopback(server.Port(), "127.0.8.1");
    const std::string answer =
        fd >= 0 && gw::bench::SendAll(fd, "100,10,1,3,REALMACHINE||") ? gw::bench::FirstMessageWithin(fd, kAnswerWait) : "";
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - connecting).count();
    if (answer.starts_with("101,")) {
      ++answered;
      longestMs = std::max(longestMs, ms);
    } else if (answer.starts_with("102,")) {
      ++refused;
    } else {
      ++closed;
    }
    if (fd >= 0) {
      const linger reset{1, 0};  // leaves no TIME_WAIT on the loopback's ports for the next run
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  stop = true;
  for (auto& thread : storm) thread.join();
  gw::bench::CloseAll(held);
  server.Stop();

  std::printf("silent_storm: headless gwserver at its default limits, %zu places held by hellos; silent "
              "connections from 40 addresses at %.0f a second for %.1f s\n",
              places, static_cast<double>(connects.load()) / seconds, seconds);
  std::printf("  real shutdown clients: %d answered 101 (longest %.1f ms), %d refused, %d closed or not answered "
              "within 10 s\n",
              answered, longestMs, refused, closed);
  return answered == clients ? 0 : 1;
}
