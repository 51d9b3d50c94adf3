// Failed logins that close: the headless server on the simulated UPS, its descriptor limit set to
// the system's default of 1,024 (prlimit), takes 1,100 connections from one loopback address, each
// sending one bad proof and closing 50 ms later (so a few dozen are open at any time). The server
// answers a failed login one second after the previous failure of the address, and each such
// answer waits with its connection. Printed: the flood's length, the server's open descriptors
// and threads before, at most during (sampled every 25 connections) and after the flood, and the
// time from a shutdown client's connect, from another address, right after the flood (a machine
// that has rebooted) to its answer 101.
//
//   login_flood [--connections N]     (default 1,100)
//
// Exits 1 when the server did not start or the shutdown client had no answer within 60 s. Say
// the machine's load (uptime) with the figures.
#include "DemoServer.h"
#include "LoadClient.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace {

using gw::bench::Clock;

std::size_t EntriesOf(const std::string& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    ++count;
  }
  return count;
}

struct Usage {
  std::size_t descriptors = 0;
  std::size_t threads = 0;
};

Usage UsageOf(pid_t pid) {
  const long threads = gw::bench::ProcessStatusField(pid, "Threads");
  return {EntriesOf("/proc/" + std::to_string(pid) + "/fd"), static_cast<std::size_t>(std::max(0L, threads))};
}

}  // namespace

int main(int argc, char** argv) {
  int connections = 1100;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--connections") == 0 && i + 1 < argc) {
      connections = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--connections N]\n", argv[0]);
      return 2;
    }
  }
  gw::bench::RaiseOpenFileLimit(4096);
  gw::bench::DemoServer server;
  if (!server.Start(1000)) return 1;
  const rlimit systemDefault{1024, 1024};
  if (::prlimit(server.ServerPid(), RLIMIT_NOFILE, &systemDefault, nullptr) != 0) {
    std::perror("prlimit");
    return 1;
  }

  const Usage before = UsageOf(server.ServerPid());
  Usage most = before;
  std::deque<std::pair<Clock::time_point, int>> open;  // closed 50 ms after its connect
  int refused = 0;
  const auto began = Clock::now();
  for (int i = 0; i < connections; ++i) {
    const int fd = gw::bench::ConnectLoopback(server.Port(), "127.0.5.1");
    if (fd < 0 || !gw::bench::SendAll(fd, "104,c=biws,r=x,p=AAAA||")) {
      ++refused;
      if (fd >= 0) ::close(fd);
    } else {
      open.emplace_back(Clock::now() + std::chrono::milliseconds(50), fd);
    }
    while (!open.empty() && open.front().first <= Clock::now()) {
      ::close(open.front().second);
      open.pop_front();
    }
    if (i % 25 == 24) {
      const Usage now = UsageOf(server.ServerPid());
      most.descriptors = std::max(most.descriptors, now.descriptors);
      most.threads = std::max(most.threads, now.threads);
    }
  }
  for (; !open.empty(); open.pop_front()) {
    std::this_thread::sleep_until(open.front().first);
    ::close(open.front().second);
  }
  const double floodSeconds = std::chrono::duration<double>(Clock::now() - began).count();
  const Usage atEnd = UsageOf(server.ServerPid());

  const auto connecting = Clock::now();
  const int machine = gw::bench::ConnectLoopback(server.Port(), "127.0.5.2");
  const bool sent = machine >= 0 && gw::bench::SendAll(machine, "100,10,1,3,REBOOTED||");
  const std::string answer = sent ? gw::bench::FirstMessageWithin(machine, std::chrono::seconds(60)) : "";
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - connecting).count();
  if (machine >= 0) ::close(machine);
  const Usage after = UsageOf(server.ServerPid());
  server.Stop();

  std::printf("login_flood: headless gwserver at 1,024 descriptors; %d connections from one address, each sending "
              "a bad proof and closing 50 ms later (%d could not connect or send), in %.2f s\n",
              connections, refused, floodSeconds);
  std::printf("  %-28s %12s %8s\n", "server", "descriptors", "threads");
  std::printf("  %-28s %12zu %8zu\n", "before the flood", before.descriptors, before.threads);
  std::printf("  %-28s %12zu %8zu\n", "most during the flood", most.descriptors, most.threads);
  std::printf("  %-28s %12zu %8zu\n", "at the flood's end", atEnd.descriptors, atEnd.threads);
  std::printf("  %-28s %12zu %8zu\n", "after the shutdown client", after.descriptors, after.threads);
  if (answer.starts_with("101,")) {
    std::printf("  shutdown client after the flood: answered 101 after %.1f ms\n", ms);
    return 0;
  }
  std::printf("  shutdown client after the flood: FAILED, %s after %.1f s\n",
              answer.empty() ? "no answer" : answer.c_str(), ms / 1000);
  return 1;
}
