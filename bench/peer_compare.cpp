// Gridwarden side by side with a peer daemon, Network UPS Tools' upsd with its dummy-ups driver
// (PeerDaemon.h; Debian package nut-server, benchmark only: `apt-get install nut-server`). The
// same client loop (LoadClient.h) runs against both, in alternating rounds at 1, 10, 100 and
// 1,000 connections, for each of two like-for-like loads, once with every connection from the
// loopback address 127.0.0.1 and once spread over many loopback addresses (127.0.10.1 on, a
// connection each up to 250 an address block), since Gridwarden handles the connections of one
// address one at a time:
//   one line:    Gridwarden's "202,0||" (one variable, answered "203,0,...") against the peer's
//                "GET VAR dummy ups.status" (answered in one line); these are the main figures.
//   whole list:  Gridwarden's "205||" (all variables in one message "204,...") against the
//                peer's "LIST VAR dummy" (a line per variable, written one by one, then
//                "END LIST VAR dummy"). The peer's list is trimmed to as many variables as
//                Gridwarden's demo driver has (19): readings are left out of its device file
//                until its list holds no more, and the count is printed.
// Both servers poll all along: Gridwarden its simulated UPS at the demo's 1000 ms interval, the
// peer's driver its device file every second. Prints each round, then per load and connection
// count the median of the rounds (the maximum: the largest of them) and Gridwarden's ratio to the
// peer, the resident memory of both with 1,000 idle connections, and the ratios against their
// targets ("MISSED" where one is not met). A round that could not make its load (a connection
// that could not be opened, or failed) makes its figures "FAILED", never compared, and the exit
// status 1. Without the peer installed it says so and measures Gridwarden alone.
//
//   peer_compare [--seconds N] [--rounds N] [--max-clients N]   (defaults 5, 3 and 1000)
//
// The machine's load average is printed at the start and the end: the figures are noisy under
// load, which is why the rounds alternate.
#include "DemoServer.h"
#include "EchoFloor.h"
#include "LoadClient.h"
#include "PeerDaemon.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using gw::bench::Clock;
using gw::bench::RoundFigures;

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Reads until a line ends with "\n" or a message with "||"; true when it begins with `prefix`.
bool AskOnce(int fd, const std::string& request, const std::string& prefix) {
  if (!gw::bench::SendAll(fd, request)) return false;
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
    if (received.rfind(prefix, 0) == 0) return true;
    if (received.size() > prefix.size()) return false;
  }
}

// The peer's answers are lines: an answer ends with the line that begins with `last`, or with
// an error.
gw::bench::LoadProtocol PeerRepeated(std::string name, std::string request, std::string last) {
  gw::bench::LoadProtocol protocol;
  protocol.name = std::move(name);
  protocol.requests = {std::move(request)};
  protocol.takeAnswer = [last = std::move(last)](std::string& received, std::size_t) {
    return gw::bench::TakeThrough(received, "\n", {last, "ERR"});
  };
  return protocol;
}

// The two like-for-like loads, in the order of Side::loads.
constexpr const char* kLoadNames[] = {"one line (202,0 / GET VAR)", "whole list (205 / LIST VAR)"};
// Each load from one address, then from many.
struct Mode {
  std::size_t load;
  bool spread;
  const char* name;
};
constexpr Mode kModes[] = {{0, false, "one line (202,0 / GET VAR), one address"},
                           {0, true, "one line (202,0 / GET VAR), many addresses"},
                           {1, false, "whole list (205 / LIST VAR), one address"},
                           {1, true, "whole list (205 / LIST VAR), many addresses"}};
constexpr std::size_t kLoads = std::size(kModes);
// The variables of Gridwarden's demo driver, which its reply 204 lists: the peer's list is
// trimmed to as many.
constexpr int kListedVariables = 19;
// One line's CPU per reply, Gridwarden / peer, that an earlier version reached at 1, 10, 100 and
// 1,000 connections.
constexpr double kEarlierCpuRatios[] = {0.72, 1.29, 1.59, 1.69};
// What the floor answers to "202,0||": Gridwarden's answer at the demo's line voltage, as long.
constexpr const char* kFloorReply = "203,0,230.0||";
// The idle connections whose memory is measured beside the peer's.
constexpr int kMemoryConnections = 5000;

struct Side {
  std::string name;
  int port = 0;
  std::vector<pid_t> pids;  // the processes whose CPU time and memory count
  std::vector<gw::bench::LoadProtocol> loads;  // one a kLoadNames entry
  std::string hello;        // sent on each new connection and answered before the next; may be empty
  std::string helloAnswer;
  // One request and its answer's beginning: the first request of a new connection, and the
  // peer's stand-in for a hello (it has none).
  std::string firstRequest;
  std::string firstAnswer;
};

// The loopback address of connection `index` when connections are spread over many addresses.
std::string SpreadAddress(int index) {
  return "127.0." + std::to_string(10 + index / 250) + "." + std::to_string(1 + index % 250);
}

std::vector<int> Open(const Side& side, int count, bool spread = false) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    const std::string from = spread ? SpreadAddress(i) : std::string();
    const int fd = gw::bench::ConnectLoopback(side.port, spread ? from.c_str() : nullptr);
    if (fd < 0 || (!side.hello.empty() && !AskOnce(fd, side.hello, side.helloAnswer))) {
      std::fprintf(stderr, "%s: connection %d of %d failed\n", side.name.c_str(), i + 1, count);
      if (fd >= 0) ::close(fd);
      gw::bench::CloseAll(fds);
      return {};
    }
    fds.push_back(fd);
  }
  return fds;
}

std::int64_t CpuTicks(const Side& side) {
  std::int64_t total = 0;
  for (const pid_t pid : side.pids) total += std::max<std::int64_t>(0, gw::bench::ProcessCpuTicks(pid));
  return total;
}

long Resident(const Side& side, bool firstOnly) {
  long total = 0;
  for (std::size_t i = 0; i < side.pids.size() && (!firstOnly || i == 0); ++i)
    total += std::max(0L, gw::bench::ProcessStatusField(side.pids[i], "VmRSS"));
  return total;
}

struct Measured {
  RoundFigures load;
  double cpuUsPerReply = 0;
};

Measured RunRound(const Side& side, const gw::bench::LoadProtocol& protocol, int clients, int seconds, bool spread) {
  Measured measured;
  std::vector<int> fds = Open(side, clients, spread);
  if (fds.empty()) {
    measured.load.failed = true;
    return measured;
  }
  const double tick = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  const std::int64_t before = CpuTicks(side);
  measured.load = gw::bench::RunLoad(fds, seconds, protocol);
  const std::int64_t ticks = CpuTicks(side) - before;
  if (measured.load.requests > 0) measured.cpuUsPerReply = static_cast<double>(ticks) * tick / measured.load.requests;
  gw::bench::CloseAll(fds);
  return measured;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Summary {
  double rate = 0, median = 0, p999 = 0, max = 0, cpu = 0;
  bool failed = false;
};

Summary Summarise(const std::vector<Measured>& rounds) {
  Summary summary;
  std::vector<double> rate, median, p999, cpu;
  for (const Measured& m : rounds) {
    rate.push_back(m.load.requestsPerSecond);
    median.push_back(m.load.medianMs);
    p999.push_back(m.load.p999Ms);
    cpu.push_back(m.cpuUsPerReply);
    summary.max = std::max(summary.max, m.load.maxMs);
    summary.failed = summary.failed || m.load.failed;
  }
  summary.rate = Median(rate);
  summary.median = Median(median);
  summary.p999 = Median(p999);
  summary.cpu = Median(cpu);
  return summary;
}

double Ratio(double ours, double theirs) { return theirs > 0 ? ours / theirs : 0; }

// Setting up connections, each closed once answered: `threads` clients one after another each,
// for `seconds`, every connection from the next of many loopback addresses (so that no address
// runs out of ports). A set-up is the connect and the hello answered (the peer, which has no
// hello, its first request answered instead), and with `withRequest` one request answered more.
struct SetUpFigures {
  std::size_t done = 0;
  double perSecond = 0, medianMs = 0, p99Ms = 0, cpuUs = 0;
  bool failed = false;
};

constexpr int kSetUpThreads = 4;

SetUpFigures MeasureSetUp(const Side& side, int seconds, bool withRequest) {
  std::vector<std::string> asks, answers;
  if (!side.hello.empty()) {
    asks.push_back(side.hello);
    answers.push_back(side.helloAnswer);
  } else {
    asks.push_back(side.firstRequest);
    answers.push_back(side.firstAnswer);
  }
  if (withRequest) {
    asks.push_back(side.firstRequest);
    answers.push_back(side.firstAnswer);
  }
  std::vector<std::vector<double>> latencies(kSetUpThreads);
  std::vector<char> failed(kSetUpThreads, 0);
  const double tick = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  const std::int64_t cpuBefore = CpuTicks(side);
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int t = 0; t < kSetUpThreads; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; Clock::now() < end; ++i) {
        const std::string from = "127.0." + std::to_string(20 + t) + "." + std::to_string(1 + i % 250);
        const auto began = Clock::now();
        const int fd = gw::bench::ConnectLoopback(side.port, from.c_str());
        bool answered = fd >= 0;
        for (std::size_t k = 0; answered && k < asks.size(); ++k) answered = AskOnce(fd, asks[k], answers[k]);
        if (fd >= 0) ::close(fd);
        if (!answered) {
          failed[static_cast<std::size_t>(t)] = 1;
          return;
        }
        latencies[static_cast<std::size_t>(t)].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - began).count());
      }
    });
  }
  for (auto& client : clients) client.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const std::int64_t ticks = CpuTicks(side) - cpuBefore;
  SetUpFigures figures;
  std::vector<double> all;
  for (std::size_t t = 0; t < latencies.size(); ++t) {
    all.insert(all.end(), latencies[t].begin(), latencies[t].end());
    figures.failed = figures.failed || failed[t] != 0;
  }
  figures.done = all.size();
  if (all.empty()) {
    figures.failed = true;
    return figures;
  }
  std::sort(all.begin(), all.end());
  figures.perSecond = static_cast<double>(all.size()) / wall;
  figures.medianMs = all[all.size() / 2];
  figures.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  figures.cpuUs = static_cast<double>(ticks) * tick / static_cast<double>(all.size());
  return figures;
}

// Resident memory with `count` connections open (each after its hello) and idle, against none.
struct MemoryFigures {
  long before = -1, with = -1, threads = -1;
  bool failed = false;
};

MemoryFigures MeasureMemory(const Side& side, int count) {
  MemoryFigures figures;
  figures.before = Resident(side, false);
  std::vector<int> fds = Open(side, count, true);
  if (fds.empty()) {
    figures.failed = true;
    return figures;
  }
  // Settled: every connection answered and idle.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  figures.with = Resident(side, false);
  figures.threads = gw::bench::ProcessStatusField(side.pids[0], "Threads");
  gw::bench::CloseAll(fds);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5;
  int rounds = 3;
  int maxClients = 1000;
  int setUpSeconds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--max-clients") == 0 && i + 1 < argc) {
      maxClients = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--setup-seconds") == 0 && i + 1 < argc) {
      setUpSeconds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--rounds N] [--max-clients N] [--setup-seconds N]\n", argv[0]);
      return 2;
    }
  }
  // Both ends of every connection of both servers, which inherit the limit.
  const int mostOpen = std::max(maxClients, kMemoryConnections);
  const long limit = gw::bench::RaiseOpenFileLimit(2L * mostOpen + 256);
  if (limit < mostOpen + 64) {
    std::fprintf(stderr, "open-file limit %ld is too low for %d connections\n", limit, mostOpen);
    return 1;
  }
  std::printf("peer_compare: %d s a round, %d rounds per connection count, servers alternating\n", seconds, rounds);
  std::printf("  load average at the start: %s (%u cores)\n", LoadAverage().c_str(),
              std::thread::hardware_concurrency());

  // The floor under one connection (EchoFloor.h): a bare process answering "202,0" as Gridwarden
  // does, with one receive and one send, measured beside both servers. Forked
  // first, before any other process or thread of this program.
  gw::bench::EchoFloor echoFloor;
  const bool haveFloor = echoFloor.Start({kFloorReply, "", ""});
  gw::bench::DemoServer gridwarden;
  if (!gridwarden.Start(1000, gw::bench::LoadLimits(mostOpen))) return 1;
  std::vector<Side> sides;
  sides.push_back(Side{"Gridwarden",
                       gridwarden.Port(),
                       {gridwarden.ServerPid()},
                       {gw::bench::GridwardenRepeated("Gridwarden", "202,0||", "203,0,"),
                        gw::bench::GridwardenRepeated("Gridwarden", "205||", "204,")},
                       "100,10,1,0,bench||",
                       "101,",
                       "202,0||",
                       "203,0,"});

  gw::bench::PeerDaemon peer;
  const std::string programs = gw::bench::PeerDaemon::FindPrograms();
  if (programs.empty()) {
    std::printf("  the peer daemon is not installed (upsd and dummy-ups of the Debian package nut-server):\n"
                "    apt-get install nut-server   (benchmark only; its service is never started)\n"
                "  measuring Gridwarden alone\n");
  } else if (!peer.Start(programs, mostOpen + 64, kListedVariables)) {
    std::printf("  the peer daemon from %s did not start: measuring Gridwarden alone\n", programs.c_str());
  } else {
    sides.push_back(Side{"NUT",
                         peer.Port(),
                         {peer.ServerPid(), peer.DriverPid()},
                         {PeerRepeated("NUT", "GET VAR dummy ups.status\n", "VAR dummy ups.status"),
                          PeerRepeated("NUT", "LIST VAR dummy\n", "END LIST VAR dummy")},
                         "",
                         "",
                         "GET VAR dummy ups.status\n",
                         "VAR dummy ups.status"});
    std::printf("  peer: upsd and dummy-ups from %s on port %d (CPU time: upsd + dummy-ups), %d variables listed "
                "(Gridwarden %d)\n",
                programs.c_str(), peer.Port(), peer.Listed(), kListedVariables);
  }

  Side floorSide{"floor",
                 echoFloor.Port(),
                 {echoFloor.Pid()},
                 {gw::bench::GridwardenRepeated("floor", "202,0||", "203,0,"), {}},
                 "",
                 "",
                 "",
                 ""};
  if (!haveFloor) std::printf("  the bare receive-and-send process could not be started: no floor\n");
  std::vector<Summary> floors(kLoads);

  // Setting up connections, in alternating rounds: connect + hello, then + one request.
  constexpr const char* kSetUpNames[] = {"connect + hello (the peer: its first request)",
                                         "connect + hello + one request (the peer: two requests)"};
  std::vector<std::vector<SetUpFigures>> setUps(2, std::vector<SetUpFigures>(sides.size()));
  for (int kind = 0; kind < 2; ++kind) {
    std::printf("\n  set-up, %s: %d clients one after another, each connection closed once answered\n",
                kSetUpNames[kind], kSetUpThreads);
    std::printf("  %-10s %5s %11s %10s %9s %13s\n", "server", "round", "set-ups/s", "median ms", "p99 ms",
                "CPU us/set-up");
    std::vector<std::vector<SetUpFigures>> measuredRounds(sides.size());
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t k = 0; k < sides.size(); ++k) {
        const std::size_t s = round % 2 == 0 ? k : sides.size() - 1 - k;
        const SetUpFigures f = MeasureSetUp(sides[s], setUpSeconds, kind == 1);
        measuredRounds[s].push_back(f);
        std::printf("  %-10s %5d %11.0f %10.3f %9.3f %13.1f%s\n", sides[s].name.c_str(), round + 1, f.perSecond,
                    f.medianMs, f.p99Ms, f.cpuUs, f.failed ? "  (a set-up failed)" : "");
        std::fflush(stdout);
      }
    }
    for (std::size_t s = 0; s < sides.size(); ++s) {
      std::vector<double> rate, median, p99, cpu;
      SetUpFigures& summary = setUps[static_cast<std::size_t>(kind)][s];
      for (const SetUpFigures& f : measuredRounds[s]) {
        rate.push_back(f.perSecond);
        median.push_back(f.medianMs);
        p99.push_back(f.p99Ms);
        cpu.push_back(f.cpuUs);
        summary.failed = summary.failed || f.failed;
      }
      summary.perSecond = Median(rate);
      summary.medianMs = Median(median);
      summary.p99Ms = Median(p99);
      summary.cpuUs = Median(cpu);
    }
  }

  const std::vector<int> counts = {1, 10, 100, 1000};
  // summaries[load][count][side]
  std::vector<std::vector<std::vector<Summary>>> summaries(
      kLoads, std::vector<std::vector<Summary>>(counts.size(), std::vector<Summary>(sides.size())));
  for (std::size_t l = 0; l < kLoads; ++l) {
    std::printf("\n  %s\n", kModes[l].name);
    std::printf("  %7s %-10s %5s %11s %10s %9s %9s %11s\n", "clients", "server", "round", "requests/s", "median ms",
                "p99.9 ms", "max ms", "CPU us/rep");
    for (std::size_t c = 0; c < counts.size(); ++c) {
      const int clients = std::min(counts[c], maxClients);
      // The floor runs beside the servers at one connection of the one-line load only.
      const bool withFloor = haveFloor && clients == 1 && kModes[l].load == 0;
      std::vector<const Side*> running;
      for (const Side& side : sides) running.push_back(&side);
      if (withFloor) running.push_back(&floorSide);
      std::vector<std::vector<Measured>> measured(running.size());
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < running.size(); ++k) {
          // Alternating which server goes first, so a drift of the machine's load favours neither.
          const std::size_t s = round % 2 == 0 ? k : running.size() - 1 - k;
          const Side& side = *running[s];
          const Measured m = RunRound(side, side.loads[kModes[l].load], clients, seconds, kModes[l].spread);
          measured[s].push_back(m);
          std::printf("  %7d %-10s %5d %11.0f %10.3f %9.3f %9.3f %11.2f%s\n", clients, side.name.c_str(),
                      round + 1, m.load.requestsPerSecond, m.load.medianMs, m.load.p999Ms, m.load.maxMs,
                      m.cpuUsPerReply, m.load.failed ? "  (a connection failed)" : "");
          std::fflush(stdout);
        }
      }
      for (std::size_t s = 0; s < sides.size(); ++s) summaries[l][c][s] = Summarise(measured[s]);
      if (withFloor) floors[l] = Summarise(measured.back());
      if (clients == maxClients) break;
    }
  }

  // A figure of a round that could not make its load (a connection could not be opened, or
  // failed) is no figure: it is marked FAILED, never compared, and the program fails.
  bool failed = false;
  for (const auto& load : summaries)
    for (const auto& count : load)
      for (const Summary& side : count) failed = failed || side.failed;

  // Resident memory with the most connections open and idle.
  std::vector<long> idle(sides.size(), -1), idleServerOnly(sides.size(), -1), threads(sides.size(), -1);
  std::vector<bool> idleFailed(sides.size(), false);
  for (std::size_t s = 0; s < sides.size(); ++s) {
    std::vector<int> fds = Open(sides[s], maxClients);
    if (fds.empty()) {
      idleFailed[s] = true;
      failed = true;
      continue;
    }
    // Idle for longer than a Gridwarden connection waits before it parks (ten seconds).
    std::this_thread::sleep_for(std::chrono::milliseconds(12000));
    idle[s] = Resident(sides[s], false);
    idleServerOnly[s] = Resident(sides[s], true);
    threads[s] = gw::bench::ProcessStatusField(sides[s].pids[0], "Threads");
    gw::bench::CloseAll(fds);
  }

  for (std::size_t l = 0; l < kLoads; ++l) {
    std::printf("\n  %s: median of the rounds (max: the largest), Gridwarden / peer\n", kModes[l].name);
    std::printf("  %7s %-12s %12s %12s %8s\n", "clients", "figure", "Gridwarden", "peer", "ratio");
    for (std::size_t c = 0; c < counts.size() && counts[c] <= maxClients; ++c) {
      const Summary& ours = summaries[l][c][0];
      const Summary theirs = sides.size() > 1 ? summaries[l][c][1] : Summary{};
      const struct {
        const char* name;
        double ours, theirs;
      } rows[] = {{"requests/s", ours.rate, theirs.rate},   {"median ms", ours.median, theirs.median},
                  {"p99.9 ms", ours.p999, theirs.p999},     {"max ms", ours.max, theirs.max},
                  {"CPU us/rep", ours.cpu, theirs.cpu}};
      const bool missing = ours.failed || theirs.failed;
      for (const auto& row : rows) {
        std::printf("  %7d %-12s %12.3f %12.3f %8.2f%s\n", counts[c], row.name, row.ours, row.theirs,
                    Ratio(row.ours, row.theirs), missing ? "  FAILED: a round could not make its load" : "");
      }
      if (c == 0 && haveFloor && kModes[l].load == 0) {
        const Summary& bare = floors[l];
        std::printf("  %7d %-12s %12.3f %12s %8.2f  the floor: a bare receive and send a reply; Gridwarden %.2fx "
                    "it%s\n",
                    counts[c], "floor CPU", bare.cpu, "", Ratio(bare.cpu, theirs.cpu), Ratio(ours.cpu, bare.cpu),
                    bare.failed ? "  FAILED: a round could not make its load" : "");
      }
    }
  }
  std::printf("  resident with %d idle connections: Gridwarden ", maxClients);
  if (idleFailed[0]) {
    std::printf("FAILED (the connections could not all be opened)");
  } else {
    std::printf("%.1f MB (%ld threads)", idle[0] / 1024.0, threads[0]);
  }
  if (sides.size() > 1 && idleFailed[1]) {
    std::printf(", peer FAILED (the connections could not all be opened)");
  } else if (sides.size() > 1) {
    std::printf(", peer %.1f MB (upsd %.1f MB, %ld threads, + its driver)", idle[1] / 1024.0, idleServerOnly[1] / 1024.0,
                threads[1]);
  }
  std::printf("\n");

  // Memory with many idle connections, each side on its own.
  std::vector<MemoryFigures> memory;
  for (const Side& side : sides) memory.push_back(MeasureMemory(side, kMemoryConnections));
  for (std::size_t s = 0; s < sides.size(); ++s) {
    const MemoryFigures& m = memory[s];
    if (m.failed) {
      std::printf("  resident with %d idle connections: %s FAILED (the connections could not all be opened)\n",
                  kMemoryConnections, sides[s].name.c_str());
      failed = true;
      continue;
    }
    std::printf("  resident with %d idle connections: %s %.1f MB (%.1f MB before them, %.2f kB a connection, %ld "
                "threads)\n",
                kMemoryConnections, sides[s].name.c_str(), m.with / 1024.0, m.before / 1024.0,
                static_cast<double>(m.with - m.before) / kMemoryConnections, m.threads);
  }
  std::printf("\n  set-up: median of the rounds, Gridwarden / peer\n");
  for (int kind = 0; kind < 2; ++kind) {
    const SetUpFigures& ours = setUps[static_cast<std::size_t>(kind)][0];
    const SetUpFigures theirs = sides.size() > 1 ? setUps[static_cast<std::size_t>(kind)][1] : SetUpFigures{};
    const bool missing = ours.failed || theirs.failed;
    failed = failed || missing;
    std::printf("  %s\n", kSetUpNames[kind]);
    const struct {
      const char* name;
      double ours, theirs;
    } rows[] = {{"set-ups/s", ours.perSecond, theirs.perSecond},
                {"median ms", ours.medianMs, theirs.medianMs},
                {"p99 ms", ours.p99Ms, theirs.p99Ms},
                {"CPU us/set-up", ours.cpuUs, theirs.cpuUs}};
    for (const auto& row : rows) {
      std::printf("    %-14s %12.3f %12.3f %8.2f%s\n", row.name, row.ours, row.theirs, Ratio(row.ours, row.theirs),
                  missing ? "  FAILED: a set-up failed" : "");
    }
  }

  if (sides.size() > 1) {
    auto at = [&](int clients) -> std::size_t {
      for (std::size_t c = 0; c < counts.size(); ++c)
        if (counts[c] == clients) return c;
      return 0;
    };
    const std::size_t one = at(1), most = at(std::min(1000, maxClients));
    // `figures` failed when a round of either server behind them could not make its load.
    auto verdict = [](bool met, bool figuresFailed) { return figuresFailed ? "FAILED" : met ? "met" : "MISSED"; };
    auto roundsFailed = [&](std::size_t l, std::size_t c) { return summaries[l][c][0].failed || summaries[l][c][1].failed; };
    for (std::size_t l = 0; l < kLoads; ++l) {
      const auto& figures = summaries[l];
      std::printf("\n  targets, %s\n", kModes[l].name);
      std::printf("    max latency at 1 connection: %.3f ms (<= 10 ms)  %s\n", figures[one][0].max,
                  verdict(figures[one][0].max <= 10, figures[one][0].failed));
      const double p999 = Ratio(figures[most][0].p999, figures[most][1].p999);
      std::printf("    p99.9 at %d connections: %.2fx the peer's (<= 1.0x)  %s\n", counts[most], p999,
                  verdict(p999 <= 1.0, roundsFailed(l, most)));
      for (std::size_t c = 0; c < counts.size() && counts[c] <= maxClients; ++c) {
        const double cpu = Ratio(figures[c][0].cpu, figures[c][1].cpu);
        const double rate = Ratio(figures[c][0].rate, figures[c][1].rate);
        std::printf("    %4d connections: CPU per reply %.2fx (<= 1.2x) %s; requests/s %.2fx (>= 1.5x) %s\n",
                    counts[c], cpu, verdict(cpu <= 1.2, roundsFailed(l, c)), rate,
                    verdict(rate >= 1.5, roundsFailed(l, c)));
        // One line's CPU per reply is not to step back from what an earlier version reached.
        if (kModes[l].load == 0 && c < std::size(kEarlierCpuRatios)) {
          std::printf("      CPU per reply against the earlier %.2fx: %s\n", kEarlierCpuRatios[c],
                      verdict(cpu <= kEarlierCpuRatios[c], roundsFailed(l, c)));
          // Where the floor itself is above the target, no server that receives and sends a reply
          // can meet it on this machine.
          if (c == 0 && haveFloor && !floors[l].failed) {
            std::printf("      the floor's own ratio to the peer: %.2fx\n", Ratio(floors[l].cpu, figures[c][1].cpu));
          }
        }
      }
    }
    std::printf("\n");
    for (int kind = 0; kind < 2; ++kind) {
      const SetUpFigures& ours = setUps[static_cast<std::size_t>(kind)][0];
      const SetUpFigures& theirs = setUps[static_cast<std::size_t>(kind)][1];
      const double rate = Ratio(ours.perSecond, theirs.perSecond);
      std::printf("    set-up rate, %s: %.2fx the peer's (>= 0.5x)  %s\n", kSetUpNames[kind], rate,
                  verdict(rate >= 0.5, ours.failed || theirs.failed));
    }
    if (!memory[0].failed && !memory[1].failed) {
      const double each = Ratio(static_cast<double>(memory[0].with - memory[0].before),
                                static_cast<double>(memory[1].with - memory[1].before));
      std::printf("    memory a connection at %d idle connections: %.2fx the peer's; resident %.2fx\n",
                  kMemoryConnections, each,
                  Ratio(static_cast<double>(memory[0].with), static_cast<double>(memory[1].with)));
    }
    if (idleFailed[0] || idleFailed[1]) {
      // No memory was measured on a side whose connections could not all be opened: no ratio.
      std::printf("    resident with %d idle connections: FAILED (the connections could not all be opened)\n",
                  maxClients);
    } else {
      // The peer's monitoring is two processes where Gridwarden's is one: both count.
      const double memory = Ratio(static_cast<double>(idle[0]), static_cast<double>(idle[1]));
      std::printf("    resident with %d idle connections: %.2fx upsd's and its driver's (<= 1.5x)  %s; "
                  "%.2fx upsd's alone\n",
                  maxClients, memory, verdict(memory <= 1.5, false),
                  Ratio(static_cast<double>(idle[0]), static_cast<double>(idleServerOnly[1])));
    }
  }
  std::printf("  load average at the end: %s\n", LoadAverage().c_str());
  if (failed) std::printf("  FAILED: a load could not be made; the figures marked FAILED are none\n");
  echoFloor.Stop();
  peer.Stop();
  gridwarden.Stop();
  return failed ? 1 : 0;
}
