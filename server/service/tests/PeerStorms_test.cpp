// Hostile peers without a login against a real client service with the log-file requests: what
// they can take is bounded and handed out in turns, so that a client that asks once is served,
// whatever addresses the others use, and what a client has been given (a transfer under way, a
// login it began) is not taken back while it uses it. Fixed attacks of the kinds seen, and
// generated ones (seeded: address counts, connections per address, reconnect pauses, reading
// speeds, request mixes), each checked against the promises of the protocol notes.
#include "server/service/ClientConnection.h"
#include "server/service/ClientService.h"
#include "server/service/ClientPlaces.h"
#include "server/service/RequestHandlerChain.h"
#include "server/service/handlers/LogTransferRequests.h"

#include "LoopbackClient.h"
#include "ServiceTestDoubles.h"
#include "TestSupport.h"
#include "TransferPorts.h"
#include "common/ProtocolCodes.h"
#include "common/Scram.h"
#include "server/model/AuthFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gw::test::LoopbackClient;
using gw::test::TransferListener;
using Clock = std::chrono::steady_clock;

constexpr char kUser[] = "alice";
constexpr char kPassword[] = "correct horse";
constexpr char kBadProof[] = "104,c=biws,r=x,p=AAAA||";
constexpr char kLoginRefused[] = "106,Invalid username/password||";

// What the attackers do on each connection.
enum class Attack {
  HeldLoginStart,  // a login's first message, never a proof
  MonitorHello,    // a monitoring client's hello, then silence
  Silent,          // nothing at all
  TransferStall,   // a hello, then an 801 to a port that accepts and never reads
  TransferFast,    // a hello, then an 801 read as fast as it comes, asked again after each report
  BadProof,        // a login's proof without a challenge, sent again as soon as it is refused
  ShutdownHello,   // a shutdown client's hello, then silence
  SlowReader,      // a monitoring client's hello and a run of requests, the replies never read
  Storm,           // a connect, closed at once, again and again
};

const char* NameOf(Attack attack) {
  switch (attack) {
    case Attack::HeldLoginStart: return "held login first messages";
    case Attack::MonitorHello: return "monitoring hellos";
    case Attack::Silent: return "silent connections";
    case Attack::TransferStall: return "transfers never read";
    case Attack::TransferFast: return "transfers read fast";
    case Attack::BadProof: return "failed logins";
    case Attack::ShutdownHello: return "shutdown hellos";
    case Attack::SlowReader: return "slow readers";
    case Attack::Storm: return "connect storm";
  }
  return "?";
}

struct AttackPlan {
  Attack attack;
  int addresses = 1;       // 127.0.<net>.1 on
  int perAddress = 1;      // connections of each address
  int net = 20;            // the third byte of its addresses
  bool hopAddresses = false;  // a connection closed reconnects from the next address
  std::chrono::milliseconds reconnectPause{0};
};

// Drives the attack connections of some plans on a thread of its own: each connection does its
// attack's part, and one the server closes is opened again (after its pause, from the next
// address when the plan hops), up to a bounded number of connects and until stopped.
class Attackers {
 public:
  // `mostConnects`: the connects after which a connection closed is no longer opened again.
  Attackers(int port, std::vector<AttackPlan> plans, int mostConnects = 4000)
      : m_port(port), m_plans(std::move(plans)), m_mostConnects(mostConnects) {
    m_thread = std::thread([this] { Run(); });
  }
  ~Attackers() { Stop(); }
  void Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  int Connects() const { return m_connects.load(); }
  // Waits until every plan's first round of connections has been opened and has sent its part.
  bool Started(std::chrono::milliseconds limit = 30s) {
    const auto until = Clock::now() + limit;
    while (!m_started.load()) {
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

 private:
  struct Connection {
    std::size_t plan = 0;
    int addressIndex = 0;
    std::unique_ptr<LoopbackClient> link;
    std::unique_ptr<TransferListener> port;  // the transfer attacks' side
    std::unique_ptr<gw::test::NonReadingPort> stall;
    Clock::time_point reopenAt{};
    std::string received;
    int accepted = -1;
  };

  std::string AddressOf(const AttackPlan& plan, int index) const {
    return "127.0." + std::to_string(plan.net) + "." + std::to_string(1 + index % plan.addresses);
  }

  void Open(Connection& connection) {
    const AttackPlan& plan = m_plans[connection.plan];
    const std::string from = AddressOf(plan, connection.addressIndex);
    connection.link = std::make_unique<LoopbackClient>(m_port, 0, from.c_str());
    connection.received.clear();
    ++m_connects;
    switch (plan.attack) {
      case Attack::HeldLoginStart:
        connection.link->Send("104,n,,n=x,r=storm" + std::to_string(m_connects.load()) + "||");
        break;
      case Attack::MonitorHello:
        connection.link->Send("100,10,1,1||");
        break;
      case Attack::Silent:
        break;
      case Attack::TransferStall:
        connection.stall = std::make_unique<gw::test::NonReadingPort>(from.c_str(), 2);
        connection.link->Send("801," + std::to_string(connection.stall->Port()) + ",1,19980408.DAT,0||");
        break;
      case Attack::TransferFast:
        Ask(connection);
        break;
      case Attack::BadProof:
        connection.link->Send(kBadProof);
        break;
      case Attack::ShutdownHello:
        connection.link->Send("100,10,1,3,hold" + std::to_string(m_connects.load()) + "||");
        break;
      case Attack::SlowReader: {
        std::string requests = "100,10,1,1||";
        for (int i = 0; i < 64; ++i) requests += "190||";
        connection.link->Send(requests);
        break;
      }
      case Attack::Storm:
        connection.link.reset();
        break;
    }
  }

  void Ask(Connection& connection) {
    const AttackPlan& plan = m_plans[connection.plan];
    const std::string from = AddressOf(plan, connection.addressIndex);
    connection.port = std::make_unique<TransferListener>(0, from.c_str());
    if (connection.accepted >= 0) ::close(connection.accepted);
    connection.accepted = -1;
    connection.link->Send("801," + std::to_string(connection.port->Port()) + ",1,19980408.DAT,0||");
  }

  void Run() {
    std::vector<Connection> connections;
    for (std::size_t p = 0; p < m_plans.size(); ++p) {
      for (int a = 0; a < m_plans[p].addresses; ++a) {
        for (int c = 0; c < m_plans[p].perAddress; ++c) {
          Connection connection;
          connection.plan = p;
          connection.addressIndex = a;
          connections.push_back(std::move(connection));
        }
      }
    }
    for (Connection& connection : connections) Open(connection);
    m_started = true;
    char buffer[65536];
    while (!m_stop.load()) {
      std::vector<pollfd> ready;
      for (Connection& connection : connections) {
        // A slow reader is watched only for its end: what it is sent waits unread.
        const bool reads = m_plans[connection.plan].attack != Attack::SlowReader;
        ready.push_back({connection.link ? connection.link->Handle() : -1, static_cast<short>(reads ? POLLIN : 0), 0});
      }
      ::poll(ready.data(), ready.size(), 10);
      const auto now = Clock::now();
      for (std::size_t i = 0; i < connections.size(); ++i) {
        Connection& connection = connections[i];
        const AttackPlan& plan = m_plans[connection.plan];
        if (!connection.link) {
          if (now >= connection.reopenAt && m_connects.load() < m_mostConnects) Open(connection);
          continue;
        }
        if (connection.stall) connection.stall->AcceptWaiting();
        if (plan.attack == Attack::TransferFast && connection.port) {
          if (connection.accepted < 0) {
            pollfd waiting{connection.port->Handle(), POLLIN, 0};
            if (::poll(&waiting, 1, 0) > 0) connection.accepted = ::accept4(connection.port->Handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
          }
          while (connection.accepted >= 0 && ::recv(connection.accepted, buffer, sizeof buffer, 0) > 0) {
          }
        }
        if (!(ready[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::recv(connection.link->Handle(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
          connection.received.append(buffer, static_cast<std::size_t>(got));
          if (plan.attack == Attack::BadProof) {
            // Each refusal is met by the next guess at once.
            for (std::size_t at; (at = connection.received.find(kLoginRefused)) != std::string::npos;) {
              connection.received.erase(0, at + std::string(kLoginRefused).size());
              connection.link->Send(kBadProof);
            }
            continue;
          }
          // A transfer's report: ask again at once, from the next address when the plan hops.
          if (plan.attack == Attack::TransferFast && connection.received.find("803,") != std::string::npos) {
            connection.received.clear();
            if (plan.hopAddresses) {
              connection.link.reset();
              ++connection.addressIndex;
              connection.reopenAt = now + plan.reconnectPause;
            } else {
              Ask(connection);
            }
          }
          continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          connection.link.reset();
          connection.stall.reset();
          if (plan.hopAddresses) ++connection.addressIndex;
          connection.reopenAt = now + plan.reconnectPause;
        }
      }
    }
    for (Connection& connection : connections) {
      if (connection.accepted >= 0) ::close(connection.accepted);
    }
  }

  int m_port;
  std::vector<AttackPlan> m_plans;
  int m_mostConnects;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_started{false};
  std::atomic<int> m_connects{0};
  std::thread m_thread;
};

class PeerStormTest : public ::testing::Test {
 protected:
  void Open(ClientServiceSettings settings, LogTransferRequests::Settings transferSettings = {}) {
    ASSERT_TRUE(gw::WriteAuthFile(dir.File("AuthFile.dat"),
                                  {gw::MakeAuthLine(kUser, kPassword, gw::scram::kMinIterations)}));
    static int serial = 0;
    const std::string prefix = "gwtest-storm-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    settings.requestBlockName = prefix + "-Server";
    settings.replyBlockName = prefix + "-Client";
    settings.authFilePath = dir.File("AuthFile.dat");
    settings.selfTestDelay = 1h;
    settings.sendTimeout = 5s;
    serverDir = dir.File("Server");
    std::filesystem::create_directories(serverDir + "/Q1UPS/Data");
    transfers = std::make_unique<LogTransferRequests>(host, LogFolders::ForDriver(serverDir, "Q1UPS"), transferSettings);
    chain.Add(*transfers);
    service = std::make_unique<CClientService>(host, std::move(settings));
    service->SetRequestHandler(&chain);
    ASSERT_EQ(service->OpenTcpLink(0), 1);
    port = service->ListeningPort();
  }
  void TearDown() override {
    if (transfers) transfers->StopTransfers();
    if (service) service->Stop();
  }

  // A log of lines of about 1,000 characters, `size` bytes; `received` is what a client gets.
  void WriteLog(const std::string& name, std::size_t size, std::string& received) {
    std::string log;
    received.clear();
    for (int n = 0; log.size() < size; ++n) {
      const std::string line = std::to_string(n) + std::string(990, 'd');
      log += line + "\r\n";
      received += line + "\n";
    }
    dir.Write("Server/Q1UPS/Data/" + name, log);
  }

  // What a client that waited from `since` for an answer that did not come met: for a failure's
  // message.
  static std::string NoAnswer(LoopbackClient& client, Clock::time_point since) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    return (client.ClosedByPeer(0ms) ? " (closed by the server after " : " (nothing after ") + std::to_string(waited) +
           " ms)";
  }

  // The operator logs in before its hello, asking once: what the exchange ended with ("105" when
  // it got in).
  std::string OperatorLogsIn(const char* from) {
    LoopbackClient client(port, 0, from);
    if (!client.Connected()) return "no connection";
    gw::scram::ClientExchange exchange(kUser, kPassword);
    const auto asked = Clock::now();
    client.Send("104," + exchange.Start() + "||");
    const std::string challenge = client.ReadMessage(60s);  // a hang guard only
    if (challenge.rfind("108,", 0) != 0) return "challenge: " + challenge + NoAnswer(client, asked);
    const auto final = exchange.Finish(challenge.substr(4));
    if (!final) return "bad challenge";
    client.Send("104," + *final + "||");
    const std::string answer = client.ReadMessage(60s);
    if (answer.rfind("105,", 0) != 0) return "answer: " + answer + NoAnswer(client, asked);
    client.Send("100,10,1,1||");
    const std::string hello = client.ReadMessage(60s);
    return hello == "101,10,1,0" ? "105" : "hello: " + hello;
  }

  // The operator logs in before its hello with a mistyped password: the answer it gets ("106,..."
  // when refused, "no answer (...)" when none came within a hang guard or its connection was closed).
  std::string OperatorMistypes(const char* from) {
    LoopbackClient client(port, 0, from);
    if (!client.Connected()) return "no connection";
    gw::scram::ClientExchange exchange(kUser, "mistyped");
    const auto asked = Clock::now();
    client.Send("104," + exchange.Start() + "||");
    const std::string challenge = client.ReadMessage(60s);
    if (challenge.rfind("108,", 0) != 0) return "challenge: " + challenge + NoAnswer(client, asked);
    const auto final = exchange.Finish(challenge.substr(4));
    if (!final) return "bad challenge";
    const auto proved = Clock::now();
    client.Send("104," + *final + "||");
    const std::string answer = client.ReadMessage(120s);
    return answer.empty() ? "no answer" + NoAnswer(client, proved) : answer;
  }

  // A client that asks once for `name` and reads it, `pause` between reads of `chunk` bytes:
  // "" when it got the whole file `expected` reported sent, else what went wrong.
  std::string ClientFetchesOnce(const char* from, const std::string& name, const std::string& expected,
                                std::size_t chunk, std::chrono::milliseconds pause) {
    // A shutdown client's hello: its places are kept from the monitoring clients', and a
    // connection that has said hello is not closed to make room for new ones.
    LoopbackClient client(port, 0, from);
    if (!client.Connected()) return "no connection";
    client.Send("100,10,1,3,fetcher||");
    const std::string hello = client.ReadMessage(30s);
    if (hello != "101,10,1,0") return "hello: " + hello;
    TransferListener listener(chunk < 65536 ? 8192 : 0, from);
    client.Send("801," + std::to_string(listener.Port()) + ",9," + name + ",0||");
    if (!listener.Accept(60s)) return "never connected; " + client.ReadMessage(100ms);
    std::string data;
    char buffer[65536];
    for (;;) {
      pollfd ready{listener.DataHandle(), POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) return "data stalled at " + std::to_string(data.size());
      const ssize_t got = ::recv(listener.DataHandle(), buffer, std::min(sizeof buffer, chunk), 0);
      if (got <= 0) break;
      data.append(buffer, static_cast<std::size_t>(got));
      if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    std::string report;
    do {
      report = client.ReadMessage(60s);
    } while (!report.empty() && report.rfind("803,", 0) != 0);
    if (report != "803,9,1,Q1UPS/Data/" + name) {
      return "report " + report + " after " + std::to_string(data.size()) + " of " + std::to_string(expected.size());
    }
    if (data != expected) return "reported whole, " + std::to_string(data.size()) + " of " + std::to_string(expected.size());
    return {};
  }

  // Whether every place for a login under way before a hello is taken, waiting at most `limit`.
  bool LoginPlacesTaken(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      {
        ServerLockGuard lock(host);
        int underWay = 0;
        for (const auto* client : service->Clients()) {
          const ClientSession& session = client->Session();
          if (!client->Evicted() && !session.helloReceived && session.login && session.login->AwaitingProof() &&
              !session.loginWaitsForPlace) {
            ++underWay;
          }
        }
        if (underWay >= LoginUnderWayPlaces(service->Settings().maxConnections)) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Whether the monitoring places are all held by registered clients, waiting at most `limit`.
  bool MonitoringPlacesTaken(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      {
        ServerLockGuard lock(host);
        const auto& clients = service->Clients();
        const auto monitors = std::count_if(clients.begin(), clients.end(), [](const CClientConnection* client) {
          return !client->Evicted() && client->Session().helloReceived && !client->LoggedIn() &&
                 client->ClientClass() != CLIENT_CLASS_SHUTDOWN;
        });
        if (monitors >= MonitorPlaces(service->Settings().maxConnections)) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // A client of `clientClass` (`name`, when not empty) says hello once (on `client`, connected
  // from `from`, when given): "registered" when it was
  // answered 101 and is in the client list as registered, else the answer it got or what it met.
  std::string HelloAnswered(const char* from, int clientClass, const std::string& name) {
    LoopbackClient client(port, 0, from);
    return HelloAnswered(client, from, clientClass, name);
  }
  std::string HelloAnswered(LoopbackClient& client, const char* from, int clientClass, const std::string& name) {
    if (!client.Connected()) return "no connection";
    const auto asked = Clock::now();
    client.Send("100,10,1," + std::to_string(clientClass) + (name.empty() ? "" : "," + name) + "||");
    const std::string answer = client.ReadMessage(60s);  // a hang guard only
    if (answer.empty()) return "no answer" + NoAnswer(client, asked);
    if (answer != "101,10,1,0") return answer;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(client.Handle(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return "no local address";
    const std::string description = std::string(from) + ":" + std::to_string(ntohs(local.sin_port));
    ServerLockGuard lock(host);
    for (const CClientConnection* listed : service->Clients()) {
      if (listed->Evicted() || !listed->Session().helloReceived || listed->ClientClass() != clientClass) continue;
      if (listed->Description() == description) return "registered";
    }
    return "answered, not listed";
  }

  // The server's log, for a failure's message.
  std::string LogText() {
    std::string text;
    for (const std::string& line : host.Log()) text += line.substr(0, 300) + "\n";
    return text;
  }

  gw::test::TempDir dir;
  gw::test::FakeHost host;
  RequestHandlerChain chain;
  std::unique_ptr<LogTransferRequests> transfers;
  std::unique_ptr<CClientService> service;
  std::string serverDir;
  int port = 0;
};

// Enough connects for a storm that lasts the whole of a test.
constexpr int kStormConnects = 60000;

ClientServiceSettings StormSettings() {
  ClientServiceSettings settings;
  settings.maxConnections = 128;  // eight places for logins under way before a hello, 64 for monitors
  settings.maxConnectionsPerAddress = 32;
  settings.helloTimeout = 30s;  // the attackers' logins hold their places, beyond the test
  settings.loginFailureDelay = 50ms;
  settings.loginFailureSpacing = 1ms;
  settings.loginProofGrace = 2s;  // however slowly this machine computes the operator's proof
  return settings;
}

// More addresses than there are places for logins under way hold login first messages, and open
// a connection again whenever one is closed: an operator who logs in before its hello, once, gets
// in; also while monitoring clients of other addresses hold their hellos.
TEST_F(PeerStormTest, TheOperatorLogsInBeforeItsHelloWhileManyAddressesHoldLoginFirstMessages) {
  Open(StormSettings());
  ASSERT_EQ(LoginUnderWayPlaces(128), 8);
  for (const bool monitorsToo : {false, true}) {
    std::vector<AttackPlan> plans{{Attack::HeldLoginStart, 16, 3, 20, false, 0ms}};
    if (monitorsToo) plans.push_back({Attack::MonitorHello, 4, 16, 21, false, 0ms});
    Attackers attackers(port, plans);
    ASSERT_TRUE(attackers.Started());
    // Every place for a login is taken before the operator comes.
    ASSERT_TRUE(LoginPlacesTaken(30s));
    EXPECT_EQ(OperatorLogsIn("127.0.9.1"), "105") << (monitorsToo ? "with monitoring hellos held" : "") << LogText();
  }
}

// Login first messages held from more addresses than there are places in the pool, one or a few
// connections each, each opened again as soon as the server closes it: every address holds what
// the operator's address holds, and the pool turns over as fast as the attackers reconnect. The
// operator who logs in before its hello, once, from an address of its own, gets in each time.
TEST_F(PeerStormTest, TheOperatorLogsInBeforeItsHelloWhileMoreAddressesThanPlacesHoldLoginFirstMessages) {
  Open(StormSettings());
  ASSERT_LT(service->Settings().maxConnections, 240);
  int operatorAddress = 40;
  for (const int perAddress : {1, 3}) {
    SCOPED_TRACE(std::to_string(perAddress) + " per address");
    Attackers attackers(port, {{Attack::HeldLoginStart, 240, perAddress, 24 + perAddress, false, 0ms}}, kStormConnects);
    ASSERT_TRUE(attackers.Started());
    ASSERT_TRUE(LoginPlacesTaken(30s));
    // The pool is full and turning over: the attackers have had to open connections again.
    const auto until = Clock::now() + 60s;
    while (attackers.Connects() < 240 * perAddress + 200 && Clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_GE(attackers.Connects(), 240 * perAddress + 200);
    for (int i = 0; i < 3; ++i) {
      const std::string from = "127.0.9." + std::to_string(operatorAddress++);
      EXPECT_EQ(OperatorLogsIn(from.c_str()), "105") << "try " << i << LogText();
    }
  }
}

// Monitoring hellos held from a few addresses (more than the monitoring places), beside login first
// messages held from many addresses that open a connection again whenever one is closed: a new
// shutdown client's hello is answered and the client registered, each time, and so is a GUI
// client's (monitoring) hello answered, whatever the others hold.
TEST_F(PeerStormTest, AHelloIsAnsweredWhateverHeldHellosAndLoginsTheOthersHold) {
  Open(StormSettings());
  Attackers attackers(port, {{Attack::MonitorHello, 5, 32, 21, false, 0ms}, {Attack::HeldLoginStart, 60, 4, 22, false, 0ms}});
  ASSERT_TRUE(attackers.Started());
  ASSERT_TRUE(MonitoringPlacesTaken(30s));
  for (int i = 0; i < 6; ++i) {
    const std::string from = "127.0.9." + std::to_string(10 + i);
    EXPECT_EQ(HelloAnswered(from.c_str(), 3, "guard" + std::to_string(i)), "registered") << "shutdown client " << i;
    // The monitoring places are full: the GUI client's hello gets its refusal (it then logs in).
    EXPECT_EQ(HelloAnswered(from.c_str(), 1, ""), "102,87,No room for another monitoring client") << "GUI client " << i;
  }
}

// The operator logs in before its hello (the shipped client's way in when the monitoring places
// are full) while monitoring hellos are held from a few addresses and failed logins are held open
// from many: its login does not lose its connection to a failed one waiting for its answer.
TEST_F(PeerStormTest, TheOperatorLogsInBeforeItsHelloBesideHeldHellosAndFailedLogins) {
  Open(StormSettings());
  const std::vector<std::vector<AttackPlan>> attacks{
      {{Attack::MonitorHello, 4, 32, 21, false, 0ms}, {Attack::BadProof, 32, 8, 23, false, 0ms}},
      {{Attack::MonitorHello, 4, 32, 21, false, 0ms}, {Attack::BadProof, 8, 32, 23, false, 0ms}},
  };
  for (std::size_t a = 0; a < attacks.size(); ++a) {
    Attackers attackers(port, attacks[a]);
    ASSERT_TRUE(attackers.Started());
    ASSERT_TRUE(MonitoringPlacesTaken(30s));
    for (int i = 0; i < 3; ++i) {
      const std::string from = "127.0.9." + std::to_string(30 + i);
      EXPECT_EQ(OperatorLogsIn(from.c_str()), "105") << "attack " << a << ", try " << i << LogText();
    }
  }
}

// Silent connections, each opened again as soon as the server closes it, turn the pool over faster
// than a real client speaks: a shutdown client whose hello comes 30 to 120 ms after its connect is
// answered and registered each time, whether the storm comes from a few addresses that hold many
// connections each or from more addresses than the pool has places, one connection each.
TEST_F(PeerStormTest, AHelloThatComesLateInAStormOfSilentConnectionsIsAnswered) {
  ClientServiceSettings settings = StormSettings();
  settings.maxConnections = 32;  // a pool that a storm of a thousand connects a second turns over in 30 ms
  Open(settings);
  const int places = service->Settings().maxConnections;
  int victimAddress = 60;
  for (const AttackPlan& storm : {AttackPlan{Attack::Silent, 8, 16, 26, false, 0ms},
                                  AttackPlan{Attack::Silent, 240, 1, 27, false, 0ms}}) {
    SCOPED_TRACE(std::to_string(storm.addresses) + " addresses x " + std::to_string(storm.perAddress));
    ASSERT_GT(storm.addresses * storm.perAddress, places);
    Attackers attackers(port, {storm}, kStormConnects);
    ASSERT_TRUE(attackers.Started());
    // The pool is full and turning over.
    const int opened = storm.addresses * storm.perAddress;
    const auto until = Clock::now() + 60s;
    while (attackers.Connects() < opened + places && Clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_GE(attackers.Connects(), opened + places);
    const int connectsBefore = attackers.Connects();
    const auto stormBegan = Clock::now();
    for (int i = 0; i < 10; ++i) {
      const std::string from = "127.0.9." + std::to_string(victimAddress++);
      LoopbackClient client(port, 0, from.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + 10 * i));
      EXPECT_EQ(HelloAnswered(client, from.c_str(), CLIENT_CLASS_SHUTDOWN, "late" + std::to_string(i)), "registered")
          << "after " << 30 + 10 * i << " ms, " << attackers.Connects() << " connects";
    }
    std::printf("%d connects a second\n", static_cast<int>((attackers.Connects() - connectsBefore) /
                                                              std::chrono::duration<double>(Clock::now() - stormBegan).count()));
  }
}

// A client that asks once for a file gets it whole while clients of ever new addresses keep every
// place taken (each asking again, from its next address, after every report), and one that reads
// slowly gets its file whole too: no transfer under way is cut.
TEST_F(PeerStormTest, AClientThatAsksOnceGetsItsFileWhateverAddressesTheOthersUse) {
  LogTransferRequests::Settings transferSettings;
  transferSettings.mostWaiting = 4;  // six places in all
  Open(StormSettings(), transferSettings);
  std::string file;
  WriteLog("19980408.DAT", 1u << 20, file);
  Attackers attackers(port, {{Attack::TransferFast, 40, 1, 30, true, 0ms}, {Attack::TransferFast, 4, 1, 31, false, 0ms}});
  ASSERT_TRUE(attackers.Started());
  EXPECT_EQ(ClientFetchesOnce("127.0.9.2", "19980408.DAT", file, 65536, 0ms), "");
  EXPECT_EQ(ClientFetchesOnce("127.0.9.3", "19980408.DAT", file, 16384, 5ms), "");
}

// Generated attacks: each seed draws a mix of attacks (kinds, address counts, connections per
// address, reconnect pauses, whether transfers hop addresses) beside failed logins held from many
// addresses, and checks that the operator logs in before its hello, that its mistyped password
// is answered, and that clients asking once for a file, one fast and one slow, get it whole. A
// failing seed names its attacks; GW_STORM_SEED runs one seed alone.
TEST_F(PeerStormTest, GeneratedAttacksKeepThePromisesToClientsThatAskOnce) {
  LogTransferRequests::Settings transferSettings;
  transferSettings.mostWaiting = 4;
  Open(StormSettings(), transferSettings);
  std::string file;
  WriteLog("19980408.DAT", 512u << 10, file);
  std::vector<unsigned> seeds{1, 2, 3, 4};
  if (const char* one = std::getenv("GW_STORM_SEED")) seeds = {static_cast<unsigned>(std::strtoul(one, nullptr, 10))};
  for (const unsigned seed : seeds) {
    std::mt19937 random(seed);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<AttackPlan> plans;
    const int kinds = draw(1, 3);
    std::ostringstream history;
    history << "seed " << seed << ":";
    for (int k = 0; k < kinds; ++k) {
      AttackPlan plan;
      plan.attack = static_cast<Attack>(draw(0, 4));
      plan.addresses = draw(1, 16);
      plan.perAddress = draw(1, plan.attack == Attack::Silent || plan.attack == Attack::HeldLoginStart ? 6 : 2);
      plan.net = 40 + k;
      plan.hopAddresses = draw(0, 1) == 1;
      plan.reconnectPause = std::chrono::milliseconds(draw(0, 2) * 20);
      history << " [" << NameOf(plan.attack) << ", " << plan.addresses << " addresses x " << plan.perAddress
              << (plan.hopAddresses ? ", hopping" : "") << ", pause " << plan.reconnectPause.count() << " ms]";
      plans.push_back(plan);
    }
    // Failed logins held from up to 40 addresses, drawn apart so that each seed's other attacks
    // stay as they were: every answer that may be booked at once is taken, and more wait.
    std::mt19937 failing(seed + 1000);
    const auto drawFailing = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(failing); };
    AttackPlan failures{Attack::BadProof, drawFailing(0, 40), drawFailing(1, 2), 50, drawFailing(0, 1) == 1, 0ms};
    if (failures.addresses > 0) {
      history << " [" << NameOf(failures.attack) << ", " << failures.addresses << " addresses x " << failures.perAddress
              << (failures.hopAddresses ? ", hopping" : "") << "]";
      plans.push_back(failures);
    }
    SCOPED_TRACE(history.str());
    Attackers attackers(port, plans);
    ASSERT_TRUE(attackers.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(draw(0, 200)));  // the attack under way
    EXPECT_EQ(OperatorLogsIn("127.0.9.4"), "105");
    // A mistyped password is answered, from an address of its own and from one of the failing ones.
    std::string sharing = "none failing";
    std::thread shared([&] {
      if (failures.addresses > 0) sharing = OperatorMistypes("127.0.50.1");
    });
    const std::string own = OperatorMistypes("127.0.9.7");
    shared.join();
    EXPECT_EQ(own, "106,Invalid username/password") << LogText();
    if (failures.addresses > 0) {
      EXPECT_EQ(sharing, "106,Invalid username/password") << LogText();
    }
    EXPECT_EQ(ClientFetchesOnce("127.0.9.5", "19980408.DAT", file, 65536, 0ms), "");
    EXPECT_EQ(ClientFetchesOnce("127.0.9.6", "19980408.DAT", file, 16384, 2ms), "");
    attackers.Stop();
    // Bounded: the server never holds more registered clients than its cap, nor more connections
    // that have not said hello beside them (those closed to make room count no more, though their
    // threads may not have ended yet).
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    for (const bool registered : {true, false}) {
      EXPECT_LE(std::count_if(clients.begin(), clients.end(),
                              [registered](const CClientConnection* client) {
                                return !client->Evicted() && (client->Session().helloReceived != 0) == registered;
                              }),
                128);
    }
  }
}

// The time a shutdown client that connects from `from` takes to have its hello answered 101 on the
// server at `port` (none when it was not), measured from its hello's send.
std::optional<Clock::duration> HelloAnswerTime(int port, const char* from, const std::string& name) {
  LoopbackClient client(port, 0, from);
  if (!client.Connected()) return std::nullopt;
  const auto asked = Clock::now();
  client.Send("100,10,1,3," + name + "||");
  if (client.ReadMessage(60s) != "101,10,1,0") return std::nullopt;
  return Clock::now() - asked;
}

// Generated mixed attacks: each seed draws two to four attacks (held hellos of either class, held
// login first messages, failed logins, slow readers, connect storms, silent connections opened
// again as they are closed) over 1 to 240 addresses, beside login first messages held from 1 to
// 240 addresses in every seed, and checks every victim's promise beside them: a new shutdown
// client's hello is answered and it is registered (how long it took is printed beside what the
// same hello takes on an unattacked server at the same moment: on a crowded machine the attacked
// server slows far more than the control, so no bound on it is asserted here); the operator's
// login before its hello is taken; a client registered before the attack has its one-line request
// answered; and every registered shutdown client gets the shutdown notice. A failing seed names
// its attacks; GW_MIX_SEED runs one seed alone, GW_MIX_SEEDS sets how many run.
TEST_F(PeerStormTest, GeneratedMixedAttacksKeepEveryVictimsPromise) {
  Open(StormSettings());
  // The control: the same server, unattacked.
  gw::test::FakeHost controlHost;
  ClientServiceSettings controlSettings = StormSettings();
  controlSettings.requestBlockName = "gwtest-storm-control-" + std::to_string(::getpid()) + "-Server";
  controlSettings.replyBlockName = "gwtest-storm-control-" + std::to_string(::getpid()) + "-Client";
  controlSettings.authFilePath = dir.File("AuthFile.dat");
  controlSettings.selfTestDelay = 1h;
  CClientService control(controlHost, controlSettings);
  ASSERT_EQ(control.OpenTcpLink(0), 1);
  // Registered before the attacks: two shutdown clients and a monitoring client.
  std::vector<std::unique_ptr<LoopbackClient>> shutdownClients;
  for (const char* from : {"127.0.8.1", "127.0.8.2"}) {
    shutdownClients.push_back(std::make_unique<LoopbackClient>(port, 0, from));
    ASSERT_EQ(HelloAnswered(*shutdownClients.back(), from, CLIENT_CLASS_SHUTDOWN, std::string("early") + from[8]),
              "registered");
  }
  LoopbackClient monitor(port, 0, "127.0.8.3");
  ASSERT_EQ(HelloAnswered(monitor, "127.0.8.3", CLIENT_CLASS_MONITOR, ""), "registered");
  unsigned first = 1;
  unsigned count = 4;
  if (const char* many = std::getenv("GW_MIX_SEEDS")) count = static_cast<unsigned>(std::strtoul(many, nullptr, 10));
  if (const char* one = std::getenv("GW_MIX_SEED")) {
    first = static_cast<unsigned>(std::strtoul(one, nullptr, 10));
    count = 1;
  }
  constexpr Attack kKinds[] = {Attack::MonitorHello, Attack::ShutdownHello, Attack::HeldLoginStart, Attack::BadProof,
                               Attack::SlowReader,   Attack::Storm,         Attack::Silent};
  // Each seed's victims come from addresses of their own, never used by an earlier seed.
  int victimAddress = 0;
  for (unsigned seed = first; seed < first + count; ++seed) {
    std::mt19937 random(seed);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    std::vector<AttackPlan> plans;
    std::ostringstream history;
    history << "mixed seed " << seed << ":";
    const int kinds = draw(2, 4);
    // Registered shutdown clients without login from this many addresses and more can take
    // their every place (ClientPlaces.h): such an attack stays below, two plans of them included.
    const int shutdownAddresses = (WithoutLoginPlaces(128) - MonitorPlaces(128)) / kShutdownPlacesPerAddress;
    const auto describe = [&](const AttackPlan& plan) {
      history << " [" << NameOf(plan.attack) << ", " << plan.addresses << " addresses x " << plan.perAddress
              << (plan.hopAddresses ? ", hopping" : "") << "]";
    };
    for (int k = 0; k < kinds; ++k) {
      AttackPlan plan;
      plan.attack = kKinds[draw(0, static_cast<int>(std::size(kKinds)) - 1)];
      plan.addresses = draw(0, 1) == 1 ? draw(1, 8) : draw(9, 240);
      if (plan.attack == Attack::ShutdownHello) plan.addresses = std::min(plan.addresses, shutdownAddresses / 2 - 2);
      // Some 100 to 300 connections in all, however many addresses they come from.
      plan.perAddress = std::clamp(draw(100, 300) / plan.addresses, 1, 32);
      plan.net = 60 + k;
      plan.hopAddresses = draw(0, 1) == 1;
      describe(plan);
      plans.push_back(plan);
    }
    // Login first messages held in every seed, drawn apart so that each seed's other attacks stay
    // as they were.
    std::mt19937 holding(seed + 1000);
    const auto drawHolding = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(holding); };
    AttackPlan held{Attack::HeldLoginStart, drawHolding(0, 1) == 1 ? drawHolding(1, 8) : drawHolding(9, 240), 1, 70,
                    false, 0ms};
    held.perAddress = std::clamp(drawHolding(100, 300) / held.addresses, 1, 3);
    describe(held);
    plans.push_back(held);
    SCOPED_TRACE(history.str());
    Attackers attackers(port, plans, kStormConnects);
    ASSERT_TRUE(attackers.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(draw(0, 200)));  // the attack under way
    const auto nextVictim = [&] {
      const int n = victimAddress++;
      return "127.0." + std::to_string(90 + n / 250) + "." + std::to_string(1 + n % 250);
    };
    // A new shutdown client, and at the same moment one of the unattacked control.
    const std::string from = nextVictim();
    LoopbackClient newcomer(port, 0, from.c_str());
    std::optional<Clock::duration> controlTime;
    std::thread controlHello([&] { controlTime = HelloAnswerTime(control.ListeningPort(), "127.0.9.250", "control"); });
    const auto asked = Clock::now();
    EXPECT_EQ(HelloAnswered(newcomer, from.c_str(), CLIENT_CLASS_SHUTDOWN, "new" + std::to_string(seed)), "registered")
        << LogText();
    const auto registered = Clock::now() - asked;
    controlHello.join();
    ASSERT_TRUE(controlTime.has_value());
    std::printf("%s: the new shutdown client registered after %.3f s (the control's hello: %.3f s)\n",
                history.str().c_str(), std::chrono::duration<double>(registered).count(),
                std::chrono::duration<double>(*controlTime).count());
    // The operator.
    EXPECT_EQ(OperatorLogsIn(nextVictim().c_str()), "105") << LogText();
    // The client registered before: one request, one reply.
    const auto requested = Clock::now();
    ASSERT_TRUE(monitor.Send("190||"));
    EXPECT_EQ(monitor.ReadMessage(60s), "191");  // a hang guard only
    std::printf("  a registered client's request answered after %.3f s\n",
                std::chrono::duration<double>(Clock::now() - requested).count());
    // The power fails: every registered shutdown client is told.
    {
      ServerLockGuard lock(host);
      service->NotifyClients("0", gw::protocol::kNoticeClientShutdown, CLIENT_CLASS_SHUTDOWN);
    }
    const std::string notice = std::to_string(gw::protocol::kNoticeClientShutdown) + ",0";
    for (auto& client : shutdownClients) EXPECT_EQ(client->ReadMessage(60s), notice);
    EXPECT_EQ(newcomer.ReadMessage(60s), notice);
  }
  control.Stop();
}

}  // namespace
