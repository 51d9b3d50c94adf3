// Log-file transfers are shared fairly between client addresses: machines that keep the server's
// transfer queue full with requests to ports that never accept, or that accept and never read,
// cannot keep another client from its file. The whole gwserver on the simulated UPS, with
// clients at several loopback addresses.
#include "ServerRun.h"

#include "server/service/tests/TransferPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the shipped client waits for the file it asked for.
constexpr auto kClientWait = 10s;
// How long a test waits for what is promised without a time: a hang guard only.
constexpr auto kHangGuard = 3min;

// The whole gwserver on the simulated UPS, and the victim: a monitoring client at 127.0.0.20
// that has said hello and knows the name of the event log the server's start wrote.
class TransferTurns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(port, 0) << run.Output();
    ASSERT_TRUE(victim.Send("100,10,1,1,VICTIM||"));
    ASSERT_EQ(victim.ReadMessageStartingWith("10"), "101,10,1,0");  // past any notice
    ASSERT_TRUE(victim.Send("380,1,0||"));
    const auto list = gw::test::Fields(victim.ReadMessageStartingWith("381"));
    ASSERT_GE(list.size(), 2u);
    file = list[1];
  }

  gw::test::ServerRun run;
  const int port = run.port;
  gw::test::LoopbackClient victim{port, 0, "127.0.0.20"};
  std::string file;
};

// Five attacking addresses, four connections each, each connection keeping two transfers (its
// share) aimed at a port of its address that never accepts: forty transfers of three seconds
// each for the 34 places of the queue. A client at another address then asks for the same file:
// its transfer takes the place of one of theirs (each address holds more than it), so it is not
// refused, and it is sent at once, as no transfer waiting for its connect holds a sending thread:
// the client has its file within the ten seconds it waits.
TEST_F(TransferTurns, AClientGetsItsFileWhileFiveAddressesKeepTheQueueFull) {

  constexpr int kAddresses = 5;
  constexpr int kConnections = 4;
  std::vector<std::unique_ptr<gw::test::NeverAcceptingPort>> blackholes;
  std::vector<std::unique_ptr<gw::test::LoopbackClient>> attackers;
  int id = 0;
  for (int a = 0; a < kAddresses; ++a) {
    const std::string at = "127.0.0." + std::to_string(11 + a);
    auto& blackhole = *blackholes.emplace_back(std::make_unique<gw::test::NeverAcceptingPort>(at.c_str()));
    ASSERT_TRUE(blackhole.Full());
    for (int c = 0; c < kConnections; ++c) {
      auto& attacker = *attackers.emplace_back(std::make_unique<gw::test::LoopbackClient>(port, 0, at.c_str()));
      ASSERT_TRUE(attacker.Send("100,10,1,1,ATTACKER||"));
      // A notice may come before the answer to the hello: it goes to every connection.
      ASSERT_EQ(attacker.ReadMessageStartingWith("10"), "101,10,1,0") << at;
      for (int t = 0; t < 2; ++t) {
        ASSERT_TRUE(attacker.Send("801," + std::to_string(blackhole.Port()) + "," + std::to_string(++id) + "," +
                                  file + ",1||"));
      }
      ASSERT_TRUE(attacker.Send("190||"));
      ASSERT_EQ(attacker.ReadMessageStartingWith("191", 30s), "191");  // both dispatched
    }
  }

  gw::test::TransferListener listener(0, "127.0.0.20");
  const auto asked = Clock::now();
  ASSERT_TRUE(victim.Send("801," + std::to_string(listener.Port()) + ",900," + file + ",1||"));
  ASSERT_TRUE(listener.Accept(60s)) << "the victim's transfer never came";
  EXPECT_NE(listener.ReadUntilClosed(), "");
  EXPECT_EQ(victim.ReadMessageStartingWith("803", 30s), "803,900,1,q1line/Event/" + file);
  const auto waited = Clock::now() - asked;
  EXPECT_LT(waited, kClientWait) << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
}

// Thirty-four addresses each keep one transfer outstanding, to a port of their own that never
// accepts, asking again at once after each report: every place of the queue is taken, and none
// of them is displaced. A client at another address, asking again after each refusal, still has
// its file within the ten seconds the shipped client waits: a transfer's connect back runs out
// its time-out beside those queued before it, not after them.
TEST_F(TransferTurns, AClientGetsItsFileWithinTenSecondsWhileEachOf34AddressesKeepsOneOutstanding) {

  constexpr int kAddresses = 34;
  std::vector<std::unique_ptr<gw::test::NeverAcceptingPort>> blackholes;
  std::vector<std::unique_ptr<gw::test::LoopbackClient>> attackers;
  int id = 0;
  const auto request = [&](std::size_t a) {
    return attackers[a]->Send("801," + std::to_string(blackholes[a]->Port()) + "," + std::to_string(++id) + "," +
                              file + ",1||");
  };
  for (int a = 0; a < kAddresses; ++a) {
    const std::string at = "127.0.4." + std::to_string(11 + a);
    blackholes.push_back(std::make_unique<gw::test::NeverAcceptingPort>(at.c_str()));
    ASSERT_TRUE(blackholes.back()->Full()) << at;
    attackers.push_back(std::make_unique<gw::test::LoopbackClient>(port, 0, at.c_str()));
    ASSERT_TRUE(attackers.back()->Send("100,10,1,1,ATTACKER||"));
    ASSERT_EQ(attackers.back()->ReadMessageStartingWith("10"), "101,10,1,0") << at;
    ASSERT_TRUE(request(attackers.size() - 1));
  }

  gw::test::TransferListener listener(0, "127.0.0.20");
  const std::string fetch = "801," + std::to_string(listener.Port()) + ",900," + file + ",1||";
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(victim.Send(fetch));
  std::string report;
  int refusals = 0;
  while (report.empty() && std::chrono::steady_clock::now() - asked < 60s) {
    for (std::size_t a = 0; a < attackers.size(); ++a) {
      for (std::string message; attackers[a]->ReadMessage(message, 2ms);) {
        if (message.rfind("803,", 0) == 0) {
          ASSERT_TRUE(request(a));
        }
      }
    }
    for (std::string message; victim.ReadMessage(message, 5ms);) {
      if (message.rfind("803,900,1,", 0) == 0) {
        report = message;
      } else if (message.rfind("803,900,0,", 0) == 0) {
        ++refusals;
        ASSERT_TRUE(victim.Send(fetch));
      }
    }
  }
  const auto waited = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(report, "803,900,1,q1line/Event/" + file);
  EXPECT_LT(waited, 10s) << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms, "
                         << refusals << " refusals";
  ASSERT_TRUE(listener.Accept(1s));
  EXPECT_NE(listener.ReadUntilClosed(), "");
}

// A day's data log of about `megabytes` MB in the server's data folder, its lines ended by CR LF
// as the server writes them; returns what a client receives of it (its lines ended by LF).
std::size_t PlantLargeDataLog(const std::string& serverDirectory, const std::string& name, std::size_t megabytes = 4) {
  const std::string line = "1998,04,08,14:00:00,230.5,229.8,35,100,50.0,27.5,13.6\r\n";
  std::filesystem::create_directories(serverDirectory + "/q1line/Data");
  std::ofstream out(serverDirectory + "/q1line/Data/" + name, std::ios::binary);
  std::size_t lines = 0;
  for (; lines * line.size() < (megabytes << 20); ++lines) out << line;
  return lines * (line.size() - 1);
}

// A busy loop on each processor for as long as it lives: a loaded machine.
class BusyLoops {
 public:
  BusyLoops() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
      m_loops.emplace_back([this] {
        for (volatile unsigned long spin = 0; m_on.load(std::memory_order_relaxed);) spin = spin + 1;
      });
    }
  }
  ~BusyLoops() {
    m_on = false;
    for (auto& loop : m_loops) loop.join();
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::atomic<bool> m_on{true};
  std::vector<std::thread> m_loops;
};

// The ports of clients that read as fast as they are sent to, at each attacking address, and the
// victim's port: all read by one thread, each connection back as its data comes, until the
// server closes it. One thread sees them all, so it tells which transfers began (had their first
// data) before the victim's did: an attacking transfer whose data one poll found, when the
// victim's had none after that poll, began first.
class Readers {
 public:
  // Fast-reading ports at each of `fastAt`, and the victim's at `victimAt`.
  Readers(const std::vector<std::string>& fastAt, const char* victimAt)
      : m_ahead(fastAt.size()), m_laterAhead(fastAt.size()) {
    for (const std::string& at : fastAt) {
      m_fast.push_back(NonBlocking(gw::test::transfer_ports::ListenAt(at.c_str(), 64, m_fastPorts.emplace_back())));
    }
    m_victim = NonBlocking(gw::test::transfer_ports::ListenAt(victimAt, 4, m_victimPort));
    m_hadData.resize(m_fast.size());
    m_reader = std::thread([this] { Read(); });
  }
  ~Readers() {
    m_stop = true;
    m_reader.join();
    for (const int fd : m_fast) {
      if (fd >= 0) ::close(fd);
    }
    if (m_victim >= 0) ::close(m_victim);
  }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  int FastPort(std::size_t a) const { return m_fastPorts[a]; }
  int VictimPort() const { return m_victimPort; }
  // The fast-reading ports that have had data.
  std::size_t Served() const { return m_served.load(); }

  // The server has the victim's request, and each attacking address had asked for `requested`
  // transfers by then: from now on an attacking transfer that begins before the victim's is
  // counted against its address, and told apart when its address asked for it later (its
  // connection back comes after the first `requested`, as an address's requests are placed in
  // the order they came).
  void VictimAsked(std::vector<int> requested) {
    m_requestedBefore = std::move(requested);
    m_asked = true;
  }
  // Waits until a connection back to the victim has had data and been closed; false when
  // `limit` passes first.
  bool WaitForVictimsFile(Clock::duration limit) const {
    const auto until = Clock::now() + limit;
    while (m_victimReceived.load() == 0) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // What came over the last connection back to the victim that had data.
  std::size_t VictimReceived() const { return m_victimReceived.load(); }
  // When the victim's file began to come (the epoch when it has not).
  Clock::time_point VictimBegan() const { return m_victimBegan.load(); }
  // For each attacking address: its transfers that began after the victim asked and before the
  // victim's began; of those, the ones it asked for after the victim.
  std::vector<int> Ahead() const { return Counts(m_ahead); }
  std::vector<int> AskedLaterAhead() const { return Counts(m_laterAhead); }

 private:
  static std::vector<int> Counts(const std::vector<std::atomic<int>>& counts) {
    std::vector<int> values;
    for (const auto& count : counts) values.push_back(count.load());
    return values;
  }
  static int NonBlocking(int fd) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  }

  struct Connection {
    int fd;
    int owner;   // the attacking address's index, or -1 for the victim
    int number;  // of its address's connections back, from 1
    std::size_t received = 0;
  };

  void Read() {
    std::vector<Connection> open;
    std::vector<char> buffer(1 << 16);
    bool victimBegan = false;
    std::vector<int> accepted(m_fast.size());
    const auto acceptAll = [&](int listener, int owner) {
      for (int fd; listener >= 0 && (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        open.push_back({fd, owner, owner < 0 ? 0 : ++accepted[static_cast<std::size_t>(owner)]});
      }
    };
    while (!m_stop.load()) {
      const bool asked = m_asked.load();
      std::vector<pollfd> ready;
      for (const int fd : m_fast) ready.push_back({fd, POLLIN, 0});
      ready.push_back({m_victim, POLLIN, 0});
      const std::size_t polledOpen = open.size();
      for (const Connection& connection : open) ready.push_back({connection.fd, POLLIN, 0});
      if (::poll(ready.data(), ready.size(), 50) <= 0) continue;
      // Whether the victim's file has begun to come, looked at after the poll: an attacking
      // transfer whose data the poll found before then began first.
      if (!victimBegan) {
        acceptAll(m_victim, -1);
        char byte;
        victimBegan = std::any_of(open.begin(), open.end(), [&](const Connection& connection) {
          return connection.owner < 0 && ::recv(connection.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
        });
        if (victimBegan) m_victimBegan = Clock::now();
      }
      for (std::size_t i = 0; i < polledOpen; ++i) {
        Connection& connection = open[i];
        if (!ready[m_fast.size() + 1 + i].revents) continue;
        ssize_t count;
        while ((count = ::recv(connection.fd, buffer.data(), buffer.size(), 0)) > 0) {
          const auto owner = static_cast<std::size_t>(connection.owner);
          if (connection.received == 0 && connection.owner >= 0) {
            if (asked && !victimBegan) {
              ++m_ahead[owner];
              if (connection.number > m_requestedBefore[owner]) ++m_laterAhead[owner];
            }
            if (!m_hadData[owner]) {
              m_hadData[owner] = true;
              ++m_served;
            }
          }
          connection.received += static_cast<std::size_t>(count);
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          ::close(connection.fd);
          if (connection.owner < 0 && connection.received > 0) m_victimReceived = connection.received;
          connection.fd = -1;
        }
      }
      std::erase_if(open, [](const Connection& connection) { return connection.fd < 0; });
      for (std::size_t a = 0; a < m_fast.size(); ++a) {
        if (ready[a].revents) acceptAll(m_fast[a], static_cast<int>(a));
      }
      acceptAll(m_victim, -1);
    }
    for (const Connection& connection : open) ::close(connection.fd);
  }

  std::vector<int> m_fastPorts;
  std::vector<int> m_fast;  // their listeners
  int m_victimPort = 0;
  int m_victim = -1;
  std::vector<std::atomic<int>> m_ahead;
  std::vector<std::atomic<int>> m_laterAhead;
  std::vector<int> m_requestedBefore;  // written before m_asked is set
  std::vector<bool> m_hadData;  // by the reading thread
  std::atomic<std::size_t> m_served{0};
  std::atomic<bool> m_asked{false};
  std::atomic<Clock::time_point> m_victimBegan{Clock::time_point()};
  std::atomic<std::size_t> m_victimReceived{0};
  std::atomic<bool> m_stop{false};
  std::thread m_reader;
};

// Attacking addresses 127.0.{network}.11 on, each with one connection that keeps `outstanding`
// requests for a file outstanding, to a port of its own address that never accepts, that
// accepts and never reads, or that reads as fast as it is sent to, asking again at once after
// each report or refusal. The victim's port, at `victimAt`, is read beside the fast readers.
class Attack {
 public:
  enum class Ports { kNeverAccepting, kNonReading, kFastReading };

  Attack(int serverPort, Ports ports, int addresses, int outstanding, int network, std::string fileAndKind,
         const char* victimAt)
      : m_serverPort(serverPort),
        m_outstanding(outstanding),
        m_fileAndKind(std::move(fileAndKind)),
        m_at(Addresses(network, addresses)),
        m_readers(ports == Ports::kFastReading ? m_at : std::vector<std::string>(), victimAt),
        m_fastReading(ports == Ports::kFastReading) {
    if (ports == Ports::kNonReading) {
      for (const std::string& at : m_at) {
        m_stallers.push_back(std::make_unique<gw::test::NonReadingPort>(at.c_str(), static_cast<std::size_t>(outstanding)));
      }
    } else if (ports == Ports::kNeverAccepting) {
      // Each takes a moment to show that it never accepts: made side by side.
      m_blackholes.resize(m_at.size());
      std::vector<std::thread> making;
      for (std::size_t a = 0; a < m_at.size(); ++a) {
        making.emplace_back([this, a] { m_blackholes[a] = std::make_unique<gw::test::NeverAcceptingPort>(m_at[a].c_str()); });
      }
      for (auto& each : making) each.join();
    }
  }

  // Says hello from every address and asks for the transfers.
  ::testing::AssertionResult Start() {
    for (std::size_t a = 0; a < m_at.size(); ++a) {
      if (Port(a) == 0 || (!m_blackholes.empty() && !m_blackholes[a]->Full())) {
        return ::testing::AssertionFailure() << "no attacking port at " << m_at[a];
      }
      auto& attacker = *m_attackers.emplace_back(std::make_unique<gw::test::LoopbackClient>(m_serverPort, 0, m_at[a].c_str()));
      if (!attacker.Send("100,10,1,1,ATTACKER||") || attacker.ReadMessageStartingWith("10") != "101,10,1,0") {
        return ::testing::AssertionFailure() << "no hello from " << m_at[a];
      }
      for (int t = 0; t < m_outstanding; ++t) {
        if (!Request(a)) return ::testing::AssertionFailure() << "no request from " << m_at[a];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Serves the attack until each port that accepts has had data: every such transfer has had a
  // turn and then waits on its client that does not read; fast readers have had data in every
  // place of the queue. False when `limit` passes first.
  bool WaitUntilEachHasSent(Clock::duration limit) {
    const auto until = Clock::now() + limit;
    // Fast readers: as many have had data as the queue has places (34), or all when fewer.
    const auto readersServed = [this] {
      return m_readers.Served() >= std::min<std::size_t>(m_fastReading ? m_at.size() : 0, 34);
    };
    while (!std::all_of(m_stallers.begin(), m_stallers.end(), [](const auto& staller) { return staller->Sent(); }) ||
           !readersServed()) {
      if (Clock::now() > until) return false;
      std::vector<pollfd> ready;
      AddTo(ready);
      if (::poll(ready.data(), ready.size(), 100) > 0) Answer(ready, 0);
    }
    return true;
  }

  // What the attack waits for, to be answered by Answer.
  void AddTo(std::vector<pollfd>& ready) const {
    for (const auto& attacker : m_attackers) ready.push_back({attacker->Handle(), POLLIN, 0});
    for (const auto& staller : m_stallers) ready.push_back({staller->Handle(), POLLIN, 0});
  }
  // Answers what the poll found, from `ready[first]` on: each report or refusal with a new
  // request, each connection back with an accept.
  void Answer(const std::vector<pollfd>& ready, std::size_t first) {
    for (std::size_t a = 0; a < m_attackers.size(); ++a) {
      if (!ready[first + a].revents) continue;
      // Whatever has come whole (a message read in part is waited for a moment).
      for (std::string message; m_attackers[a]->ReadMessage(message, 20ms);) {
        if (message.rfind("803,", 0) == 0) Request(a);
      }
    }
    first += m_attackers.size();
    for (std::size_t a = 0; a < m_stallers.size(); ++a) {
      if (ready[first + a].revents) m_stallers[a]->AcceptWaiting();
    }
  }

  Readers& Reading() { return m_readers; }
  const std::vector<std::string>& At() const { return m_at; }
  // The transfers each address has asked for so far.
  const std::vector<int>& Requested() const { return m_requested; }

 private:
  static std::vector<std::string> Addresses(int network, int count) {
    std::vector<std::string> at;
    for (int a = 0; a < count; ++a) at.push_back("127.0." + std::to_string(network) + "." + std::to_string(11 + a));
    return at;
  }
  int Port(std::size_t a) const {
    if (m_fastReading) return m_readers.FastPort(a);
    return m_stallers.empty() ? m_blackholes[a]->Port() : m_stallers[a]->Port();
  }
  bool Request(std::size_t a) {
    if (m_requested.size() <= a) m_requested.resize(a + 1);
    ++m_requested[a];
    return m_attackers[a]->Send("801," + std::to_string(Port(a)) + "," + std::to_string(++m_id) + "," + m_fileAndKind +
                                "||");
  }

  int m_serverPort;
  int m_outstanding;
  std::string m_fileAndKind;
  int m_id = 0;
  std::vector<std::string> m_at;
  Readers m_readers;
  bool m_fastReading = false;
  std::vector<std::unique_ptr<gw::test::NeverAcceptingPort>> m_blackholes;
  std::vector<std::unique_ptr<gw::test::NonReadingPort>> m_stallers;
  std::vector<std::unique_ptr<gw::test::LoopbackClient>> m_attackers;
  std::vector<int> m_requested;
};

struct Fetched {
  std::string report;  // the victim's report of success, or ""
  int refusals = 0;
  Clock::duration waited{};
  Clock::duration began = Clock::duration::max();  // until the first data of the file came
  std::size_t received = 0;  // what came over the connection back that sent the file
  // For each attacking address that reads fast: its transfers that began after the server had
  // the victim's request and before the victim's transfer began, and of those the ones it asked
  // for after the victim.
  std::vector<int> ahead;
  std::vector<int> askedLaterAhead;
};

// The victim asks for `fileAndKind` and asks again at once after each refusal, as long as the
// attack goes on, until its file is reported sent or `limit` has passed (a hang guard). Its
// request is followed by a 190, whose answer tells that the server has it.
Fetched FetchDuringAttack(gw::test::LoopbackClient& victim, Attack& attack, const std::string& fileAndKind,
                          Clock::duration limit) {
  Readers& readers = attack.Reading();
  Fetched result;
  const std::string fetch = "801," + std::to_string(readers.VictimPort()) + ",900," + fileAndKind + "||190||";
  const auto asked = Clock::now();
  victim.Send(fetch);
  while (result.report.empty() && Clock::now() - asked < limit) {
    std::vector<pollfd> ready;
    attack.AddTo(ready);
    ready.push_back({victim.Handle(), POLLIN, 0});
    if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
    attack.Answer(ready, 0);
    if (!ready.back().revents) continue;
    for (std::string message; victim.ReadMessage(message, 20ms);) {
      if (message == "191") {
        std::vector<int> requested = attack.Requested();
        requested.resize(attack.At().size());
        readers.VictimAsked(std::move(requested));
      } else if (message.rfind("803,900,1,", 0) == 0) {
        result.report = message;
      } else if (message.rfind("803,900,0,", 0) == 0) {
        ++result.refusals;
        victim.Send(fetch);
      }
    }
  }
  result.waited = Clock::now() - asked;
  // The connection back is closed as its sending ends, before the report.
  if (!result.report.empty()) readers.WaitForVictimsFile(limit);
  if (readers.VictimBegan() != Clock::time_point()) result.began = readers.VictimBegan() - asked;
  result.received = readers.VictimReceived();
  result.ahead = readers.Ahead();
  result.askedLaterAhead = readers.AskedLaterAhead();
  return result;
}

// Attacks against which a client at another address has its file: every transfer of the attack
// that is not refused stalls, for the send time-out (5 s) when its port accepts and never reads,
// for the connect time-out (3 s) when its port never accepts; or it is read as fast as it is sent.
struct Siege {
  const char* what;
  Attack::Ports ports;
  int addresses;
  int outstanding;  // per address
  bool loaded;      // with a busy loop on each processor while the client waits
  std::size_t attackMegabytes = 4;  // the file the attack asks for (the client's: 4 MB, else 1 MB)
};

class TransferSieges : public TransferTurns, public ::testing::WithParamInterface<Siege> {};

// A transfer whose client takes nothing, or has not taken its connection, holds no sending
// thread for longer than one short turn. Once the attack has begun (every attacking transfer
// waits for a connect, or has had its turn and waits for a reader, or every fast reader has had
// files), the victim, asking once, is never refused, and has its file whole: beside attackers
// that never read or never accept, within the ten seconds the shipped client waits, which their
// transfers' time-outs (3 s, 5 s) leave it; beside attackers that read as fast as they are sent
// to, within the turns ahead of it. Then its request waits for the places of the requests of
// the other addresses ahead of it in the round, and its transfer, placed, for one sending turn
// of each other address: no attacking transfer asked for after the server had the victim's
// request begins before the victim's, so each address begins at most the transfers it had
// asked for then (`outstanding`) ahead of it, however long this machine takes to send them.
TEST_P(TransferSieges, AClientGetsItsFileWithinItsWait) {
  const Siege& siege = GetParam();
  const std::string name = "19980408.DAT";
  // Beside an attack on a larger file the client asks for 1 MB: what is counted is which
  // transfers begin before its own, however long this machine takes to send the attack's files.
  const std::size_t size = PlantLargeDataLog(run.install.ServerDirectory(), name, siege.attackMegabytes != 4 ? 1 : 4);
  std::string attacked = name;
  if (siege.attackMegabytes != 4) {
    attacked = "19980407.DAT";
    PlantLargeDataLog(run.install.ServerDirectory(), attacked, siege.attackMegabytes);
  }
  Attack attack(port, siege.ports, siege.addresses, siege.outstanding, 5, attacked + ",0", "127.0.0.20");
  ASSERT_TRUE(attack.Start());
  // Where they held the sending threads, the victim's wait shows it too.
  EXPECT_TRUE(attack.WaitUntilEachHasSent(kHangGuard)) << "transfers whose clients never read held the threads";
  std::unique_ptr<BusyLoops> load;
  if (siege.loaded) load = std::make_unique<BusyLoops>();
  const Fetched fetched = FetchDuringAttack(victim, attack, name + ",0", kHangGuard);
  load.reset();
  std::printf("%s: the victim's file began after %.3f s and was reported after %.3f s, %d refusals\n", siege.what,
              std::chrono::duration<double>(fetched.began).count(), std::chrono::duration<double>(fetched.waited).count(),
              fetched.refusals);
  EXPECT_EQ(fetched.report, "803,900,1,q1line/Data/" + name);
  EXPECT_EQ(fetched.received, size);
  EXPECT_EQ(fetched.refusals, 0);
  if (siege.ports != Attack::Ports::kFastReading) {
    EXPECT_LT(fetched.waited, kClientWait) << std::chrono::duration_cast<std::chrono::milliseconds>(fetched.waited).count()
                                           << " ms";
    return;
  }
  ASSERT_EQ(fetched.ahead.size(), attack.At().size());
  int ahead = 0;
  for (std::size_t a = 0; a < fetched.ahead.size(); ++a) {
    EXPECT_EQ(fetched.askedLaterAhead[a], 0)
        << "transfers to " << attack.At()[a] << " asked for after the victim's began before it";
    EXPECT_LE(fetched.ahead[a], siege.outstanding) << "transfers to " << attack.At()[a] << " began before the victim's";
    ahead += fetched.ahead[a];
  }
  std::printf("%s: %d attacking transfers began before the victim's\n", siege.what, ahead);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, TransferSieges,
    ::testing::Values(Siege{"TenAddressesThatNeverRead", Attack::Ports::kNonReading, 10, 2, false},
                      Siege{"ThirtyFourAddressesThatNeverRead", Attack::Ports::kNonReading, 34, 1, false},
                      Siege{"SixtyAddressesThatNeverAcceptOnALoadedMachine", Attack::Ports::kNeverAccepting, 60, 1, true},
                      Siege{"ThirtyFourAddressesThatReadA32MBFileAsFastAsItIsSent", Attack::Ports::kFastReading, 34, 1,
                            false, 32},
                      Siege{"FiftyAddressesThatReadFastAndKeepTwoEach", Attack::Ports::kFastReading, 50, 2, false, 32}),
    [](const ::testing::TestParamInfo<Siege>& info) { return std::string(info.param.what); });

}  // namespace
