// The client protocol under load: the headless server on the simulated UPS (Q1 driver, polled at
// the demo's 1000 ms interval), then rounds of 1, 10, 100 and 1,000 concurrent connections, each
// sending "300||" and "205||" in turn and waiting for each answer. Prints per round the requests
// per second, the median, 99th, 99.9th percentile and maximum round trip, and the server's CPU
// time per reply; then its resident memory, threads and kernel stacks with 1,000 idle
// connections, the first reply to new connections, and how long a simulated utility failure
// takes to reach every monitoring client as its event notice. A figure whose load could not be
// made (its connections not all opened or registered) is printed FAILED, and the exit status is 1.
//
//   protocol_load [--seconds N] [--max-clients N]     (defaults 10 and 1000)
//
// The load runs on a few threads with one epoll set each (LoadClient.h), so the client side is
// not the limit. Say the machine's load (uptime) with the figures: they are noisy under load.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DemoServer.h"
#include "EchoFloor.h"
#include "LoadClient.h"

namespace {

using gw::bench::Clock;
using gw::bench::RoundFigures;
using gw::bench::SendAll;

int g_port = 0;

int Connect() { return gw::bench::ConnectLoopback(g_port); }

// Sends `request` and reads (blocking) until a message beginning with `answerPrefix` arrives;
// proves the server has taken the connection on and answers on it.
bool Ask(int fd, std::string_view request, std::string_view answerPrefix) {
  if (!SendAll(fd, request)) return false;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find("||")) != std::string::npos; pending.erase(0, end + 2))
      if (std::string_view(pending).substr(0, end).starts_with(answerPrefix)) return true;
  }
}

// The first replies of new connections: the time from connect to the hello's answer.
std::vector<double> g_firstReplyMs;

// Opens `count` connections one after another, each registered with a hello (class 0, so it
// gets no monitoring notices) and answered before the next, so the server's accept backlog
// never overflows and no connection is closed for want of a hello. Empty when one fails.
std::vector<int> OpenConnections(int count) {
  std::vector<int> fds;
  fds.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto connecting = Clock::now();
    const int fd = Connect();
    if (fd < 0 || !Ask(fd, "100,10,1,0,bench||", "101,")) {
      std::fprintf(stderr, "connection %d of %d failed\n", i + 1, count);
      if (fd >= 0) ::close(fd);
      for (const int open : fds) ::close(open);
      return {};
    }
    g_firstReplyMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - connecting).count());
    fds.push_back(fd);
  }
  return fds;
}

void CloseConnections(std::vector<int>& fds) { gw::bench::CloseAll(fds); }

struct NoticeFigures {
  int reached = 0;
  double firstMs = 0;
  double lastMs = 0;
};

// Monitoring clients wait for the event notice "402,{index},1" the utility failure sets.
NoticeFigures MeasureNotice(gw::bench::DemoServer& server, const std::vector<int>& fds) {
  NoticeFigures figures;
  const int epoll = ::epoll_create1(0);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = i;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fds[i], &event);
  }
  std::vector<std::string> pending(fds.size());
  std::vector<bool> reached(fds.size(), false);
  // Drop whatever notices are already queued.
  std::vector<epoll_event> events(fds.size());
  char buffer[65536];
  for (int ready; (ready = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 0)) > 0;)
    for (int e = 0; e < ready; ++e)
      (void)::recv(fds[events[static_cast<std::size_t>(e)].data.u64], buffer, sizeof buffer, MSG_DONTWAIT);

  const auto failedAt = Clock::now();
  const std::string reply = server.UpsCommand("utility-fail");
  if (reply.rfind("OK", 0) != 0) {
    std::fprintf(stderr, "upssim refused utility-fail: %s\n", reply.c_str());
    ::close(epoll);
    return figures;
  }
  const auto giveUp = failedAt + std::chrono::seconds(10);
  Clock::time_point first{}, last{};
  while (figures.reached < static_cast<int>(fds.size()) && Clock::now() < giveUp) {
    const int ready = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 200);
    const auto now = Clock::now();
    for (int e = 0; e < ready; ++e) {
      const std::size_t i = events[static_cast<std::size_t>(e)].data.u64;
      const ssize_t got = ::recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
      if (got <= 0) continue;
      pending[i].append(buffer, static_cast<std::size_t>(got));
      std::size_t begin = 0;
      for (std::size_t stop; (stop = pending[i].find("||", begin)) != std::string::npos; begin = stop + 2) {
        const std::string_view message = std::string_view(pending[i]).substr(begin, stop - begin);
        if (reached[i] || !message.starts_with("402,") || !message.ends_with(",1")) continue;
        reached[i] = true;
        if (figures.reached++ == 0) first = now;
        last = now;
      }
      pending[i].erase(0, begin);
    }
  }
  ::close(epoll);
  if (figures.reached > 0) {
    figures.firstMs = std::chrono::duration<double, std::milli>(first - failedAt).count();
    figures.lastMs = std::chrono::duration<double, std::milli>(last - failedAt).count();
  }
  (void)server.UpsCommand("utility-return");
  return figures;
}

// The floor this machine puts under one connection: the same client loop against a bare echo
// process (EchoFloor.h) that answers each request at once with a canned reply of the server's
// kind, doing no other work. `lookAhead`: it polls for the next request instead of sleeping in
// recv as the server's connections do.
double LoopbackFloor(bool lookAhead, int seconds) {
  gw::bench::EchoFloor echo;
  if (!echo.Start({"204," + std::string(600, 'x') + "||", "300", "301,0,0,100,NA||"}, lookAhead)) return 0;
  const int fd = gw::bench::ConnectLoopback(echo.Port());
  double rate = 0;
  if (fd >= 0) {
    rate = gw::bench::RunLoad({fd}, seconds, gw::bench::GridwardenLoad()).requestsPerSecond;
    ::close(fd);
  }
  echo.Stop();
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  int maxClients = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--max-clients") == 0 && i + 1 < argc) {
      maxClients = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--max-clients N]\n", argv[0]);
      return 2;
    }
  }
  // Both ends of every connection: ours here, the server's (which inherits the limit) there.
  const long limit = gw::bench::RaiseOpenFileLimit(2L * maxClients + 256);
  if (limit < maxClients + 64) {
    std::fprintf(stderr, "open-file limit %ld is too low for %d connections\n", limit, maxClients);
    return 1;
  }

  gw::bench::DemoServer server;
  if (!server.Start(1000, gw::bench::LoadLimits(maxClients))) return 1;
  g_port = server.Port();
  const pid_t pid = server.ServerPid();
  std::printf("protocol_load: headless gwserver, Q1 driver, simulated UPS; \"300||\" and \"205||\" in turn, "
              "%d s a round\n",
              seconds);
  std::printf("  %8s %11s %10s %9s %9s %9s %11s %10s\n", "clients", "requests/s", "median ms", "p99 ms",
              "p99.9 ms", "max ms", "CPU us/rep", "requests");

  long idleRss = -1, idleAnon = -1, idleFile = -1, idleThreads = -1, idlePageTables = -1;
  int idleCount = 0;
  bool failed = false;
  const double tick = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));  // microseconds
  const gw::bench::LoadProtocol protocol = gw::bench::GridwardenLoad();
  for (int clients : {1, 10, 100, 1000}) {
    clients = std::min(clients, maxClients);
    std::vector<int> fds = OpenConnections(clients);
    if (fds.empty()) {
      std::printf("  %8d FAILED: the connections could not all be opened, so this load was not made\n", clients);
      failed = true;
      break;
    }
    if (clients == maxClients) {
      // Idle for longer than a connection waits before it parks (ten seconds).
      std::this_thread::sleep_for(std::chrono::milliseconds(12000));
      idleRss = gw::bench::ProcessStatusField(pid, "VmRSS");
      idleAnon = gw::bench::ProcessStatusField(pid, "RssAnon");
      idleFile = gw::bench::ProcessStatusField(pid, "RssFile");
      idleThreads = gw::bench::ProcessStatusField(pid, "Threads");
      idlePageTables = gw::bench::ProcessStatusField(pid, "VmPTE");
      idleCount = clients;
    }
    const std::int64_t cpuBefore = gw::bench::ProcessCpuTicks(pid);
    const RoundFigures figures = gw::bench::RunLoad(fds, seconds, protocol);
    const std::int64_t cpuTicks = gw::bench::ProcessCpuTicks(pid) - cpuBefore;
    const double cpuPerReply = figures.requests > 0 ? static_cast<double>(cpuTicks) * tick / figures.requests : 0;
    std::printf("  %8d %11.0f %10.3f %9.3f %9.3f %9.3f %11.2f %10zu%s\n", clients, figures.requestsPerSecond,
                figures.medianMs, figures.p99Ms, figures.p999Ms, figures.maxMs, cpuPerReply, figures.requests,
                figures.failed ? "  (a connection failed)" : "");
    std::fflush(stdout);
    CloseConnections(fds);
    failed = failed || figures.failed;
    if (clients == maxClients) break;
  }
  std::vector<double> firstReplies = g_firstReplyMs;
  std::sort(firstReplies.begin(), firstReplies.end());

  // Monitoring clients: hello with class 1, then the utility fails.
  std::vector<int> monitors = OpenConnections(maxClients);
  bool hello = !monitors.empty();
  for (const int fd : monitors) hello = hello && Ask(fd, "100,10,1,1,bench||", "101,");
  NoticeFigures notice;
  if (hello) notice = MeasureNotice(server, monitors);
  CloseConnections(monitors);
  const long hwm = gw::bench::ProcessStatusField(pid, "VmHWM");
  server.Stop();

  std::printf("  (the server polls its UPS every 1000 ms throughout; the CPU time is the server's user + system\n"
              "   time over the round, in clock ticks of %.0f ms, divided by the replies)\n", tick / 1000);
  if (idleCount != maxClients) {
    std::printf("  resident with %d idle connections  FAILED: they could not all be opened\n", maxClients);
    failed = true;
  } else {
    std::printf("  resident with %d idle connections  %.1f MB   (target < 32 MB)  %s\n", idleCount, idleRss / 1024.0,
                idleRss >= 0 && idleRss < 32 * 1024 ? "met" : "MISSED");
    std::printf("    of which anonymous %.1f MB, mapped files (shared libraries) %.1f MB\n", idleAnon / 1024.0,
                idleFile / 1024.0);
    // Each thread has a kernel stack of 16 KiB on x86-64 (THREAD_SIZE), which no field shows.
    std::printf("    threads %ld: kernel stacks %.1f MB; page tables %.1f MB\n", idleThreads,
                idleThreads * 16 / 1024.0, idlePageTables / 1024.0);
  }
  if (!firstReplies.empty()) {
    // After a failed round these are not the connections the rounds set out to open.
    std::printf("  first reply (connect to the hello's answer) over %zu new connections: median %.3f ms, "
                "p99 %.3f ms, max %.3f ms%s\n",
                firstReplies.size(), firstReplies[firstReplies.size() / 2],
                firstReplies[std::min(firstReplies.size() - 1, firstReplies.size() * 99 / 100)], firstReplies.back(),
                failed ? "  FAILED: a round could not make its load" : "");
  }
  std::printf("  peak resident over the run          %.1f MB\n", hwm / 1024.0);
  const bool noticeMade = hello && notice.reached == maxClients;
  if (!hello) {
    std::printf("  utility failure to event notice 402 at %d monitoring clients  FAILED: they could not all register\n",
                maxClients);
  } else {
    std::printf("  utility failure to event notice 402 at %d of %d monitoring clients%s:\n", notice.reached, maxClients,
                noticeMade ? "" : "  FAILED: not every client heard of it");
    std::printf("    first client %.1f ms, last client %.1f ms after the failure; last minus first %.2f ms\n",
                notice.firstMs, notice.lastMs, notice.lastMs - notice.firstMs);
    std::printf("    (the failure waits for the next poll step, up to 1000 ms, and the UPS's answer at 2400 bit/s;\n"
                "     the spread from first to last is the fan-out of one notice to every client)\n");
  }
  // Wake-ups between threads are most of a round trip on one connection, and their cost depends
  // on the machine (a virtual machine pays far more), so the floor is measured here and now.
  std::printf("  loopback floor on one connection, a bare echo process: %.0f requests/s sleeping\n"
              "    between requests, %.0f looking ahead\n",
              LoopbackFloor(false, 3), LoopbackFloor(true, 3));
  return failed || !noticeMade ? 1 : 0;
}
