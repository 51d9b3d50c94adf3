#include "server/service/ClientConnection.h"
#include "server/service/ClientPlaces.h"
#include "server/service/ClientService.h"
#include "server/service/LoginThrottle.h"
#include "server/service/RefusalLog.h"

#include "LoopbackClient.h"
#include "ServiceTestDoubles.h"
#include "TestSupport.h"
#include "server/model/AuthFile.h"
#include "common/Scram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gw::test::FakeHost;
using gw::test::LoopbackClient;
using gw::test::RecordingHandler;

constexpr char kRefused[] = "106,Invalid username/password||";

// Polls `condition` until it holds or `timeout` passes.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

ClientServiceSettings TestSettings(const gw::test::TempDir& dir) {
  static int serial = 0;
  ClientServiceSettings settings;
  const std::string prefix = "gwtest-tcp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  settings.requestBlockName = prefix + "-Server";
  settings.replyBlockName = prefix + "-Client";
  settings.authFilePath = dir.File("AuthFile.dat");
  settings.loginFailureDelay = 50ms;
  settings.sendTimeout = 300ms;
  settings.selfTestDelay = 1h;  // out of the way unless a test wants it
  settings.loginFailureSpacing = 1ms;
  settings.maxConnectionsPerAddress = 64;  // every test client comes from the loopback address
  settings.helloTimeout = 1h;              // most tests' clients never say hello
  return settings;
}

class TcpLinkTest : public ::testing::Test {
 protected:
  void Open(ClientServiceSettings settings) {
    service = std::make_unique<CClientService>(host, std::move(settings));
    service->SetRequestHandler(&handler);
    ASSERT_EQ(service->OpenTcpLink(0), 1);
    port = service->ListeningPort();
    ASSERT_GT(port, 0);
  }
  void SetUp() override { Open(TestSettings(dir)); }
  // Opens the link anew with the test settings as `adjust` changes them.
  template <typename Adjust>
  void Reopen(Adjust adjust) {
    service->Stop();
    ClientServiceSettings settings = TestSettings(dir);
    adjust(settings);
    Open(settings);
  }
  void TearDown() override {
    if (service) service->Stop();
  }

  // A connected client that the server has put in its list. Its own connection is looked for,
  // so that others opening and closing meanwhile cannot upset the wait.
  std::unique_ptr<LoopbackClient> Connect(const std::string& hello = {}, const char* from = nullptr) {
    auto client = std::make_unique<LoopbackClient>(port, 0, from);
    EXPECT_TRUE(client->Connected());
    EXPECT_TRUE(Eventually([&] { return Listed(*client); }, 60s));
    if (!hello.empty()) {
      client->Send(hello);
      EXPECT_EQ(client->Expect("101,10,1,0||"), "101,10,1,0||");
    }
    return client;
  }
  // A new connection handed to the service (AddConnection) while the server lock is held, right
  // after each of `sent` was sent on its client: those messages wait undispatched while room is
  // made for it. Returns the newcomer's end.
  std::unique_ptr<LoopbackClient> AddWhileBusy(const std::vector<std::pair<LoopbackClient*, std::string>>& sent) {
    CSocket listener;
    EXPECT_TRUE(listener.Create(0) && listener.Listen(4));
    auto newcomer = std::make_unique<LoopbackClient>(listener.LocalPort());
    EXPECT_TRUE(newcomer->Connected());
    auto accepted = std::make_unique<CClientConnection>(*service);
    EXPECT_TRUE(listener.Accept(*accepted));
    std::lock_guard busy(host.Lock());
    for (const auto& [client, text] : sent) EXPECT_TRUE(client->Send(text));
    service->AddConnection(std::move(accepted));
    return newcomer;
  }
  std::size_t Count() {
    ServerLockGuard lock(host);
    return service->Clients().size();
  }
  // Whether the server's client list holds `client`'s connection.
  bool Listed(const LoopbackClient& client) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(client.Handle(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;
    char address[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, address, sizeof address);
    const std::string description = std::string(address) + ":" + std::to_string(ntohs(local.sin_port));
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    return std::any_of(clients.begin(), clients.end(),
                       [&](const CClientConnection* listed) { return listed->Description() == description; });
  }
  // Asks again and again, answered each time, until the workers have handed the client (alone)
  // back to its own thread: within a few requests.
  bool AskUntilKeptAlone(LoopbackClient& client) {
    CConnectionParker& parker = service->Parker();
    const auto kept = [&] { return parker.Watched() == 0 && parker.KeepsOneAlone(); };
    for (int asked = 0; asked < 4 * CConnectionParker::kServesAloneBeforeThread; ++asked) {
      client.Send("190||");
      if (client.Expect("191||") != "191||") return false;
      if (Eventually(kept, 100ms)) return true;
    }
    return Eventually(kept);
  }
  void Notify(const std::string& text, int code, int key) {
    ServerLockGuard lock(host);
    service->NotifyClients(text, code, key);
  }

  gw::test::TempDir dir;
  FakeHost host;
  RecordingHandler handler;
  std::unique_ptr<CClientService> service;
  int port = 0;
};

TEST_F(TcpLinkTest, AnswersOverLoopback) {
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"190||", "191||"},
      {"190||190||", "191||191||"},
      {"42,x||190||", "900,42,x||190||||191||"},
      {"100,9,9,1||", "102,100||"},
      {"100,10,1,1||", "101,10,1,0||"},
      {"517,5||", "904||"},
      {"||190||", ""},  // nothing: the empty first message ends the buffer
  };
  for (const auto& c : cases) {
    // Each on its own connection: the server answers everything before it sees the end.
    auto client = Connect();
    client->Send(c.request);
    client->FinishSending();
    EXPECT_EQ(client->ReadUntilClosed(), c.answer) << c.request;
  }
  // A failed login is answered later, to a client that is still there.
  auto client = Connect();
  client->Send("104,||");
  EXPECT_EQ(client->Expect(kRefused), kRefused);
}

// A connection that ends on its own thread gives its descriptor back while the accept thread may
// be freeing it: the server never shuts down, or writes to, a descriptor number it has given
// back, which the process may have handed to another socket meanwhile (here, the test's own).
TEST_F(TcpLinkTest, ADescriptorGivenBackIsNeverShutDownOrWrittenToAfterwards) {
  std::atomic<bool> stop{false};
  std::atomic<int> ended{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&] {
      while (!stop.load()) {
        // Not a hello: its own thread answers it and ends when the client has gone.
        LoopbackClient client(port);
        client.Send("190||");
        ++ended;
      }
    });
  }
  // Sockets of the test's own, opened at once after the server gives descriptors back (the
  // lowest free numbers go first): nobody else shuts them down or writes to them.
  std::deque<std::array<int, 2>> pairs;
  int misused = 0;
  const auto look = [&](const std::array<int, 2>& pair) {
    pollfd state[2] = {{pair[0], POLLIN | POLLRDHUP, 0}, {pair[1], POLLIN | POLLRDHUP, 0}};
    if (::poll(state, 2, 0) != 0) ++misused;
    ::close(pair[0]);
    ::close(pair[1]);
  };
  const auto until = std::chrono::steady_clock::now() + 4s;
  while (std::chrono::steady_clock::now() < until || ended.load() < 2000) {
    std::array<int, 2> pair{};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()), 0);
    pairs.push_back(pair);
    if (pairs.size() > 64) {
      look(pairs.front());
      pairs.pop_front();
    }
  }
  stop = true;
  for (auto& client : clients) client.join();
  while (!pairs.empty()) {
    look(pairs.front());
    pairs.pop_front();
  }
  EXPECT_EQ(misused, 0) << "of the test's sockets, among " << ended.load() << " connections that ended";
}

TEST_F(TcpLinkTest, RequestSplitOverReceivesIsKeptUntilItsTerminator) {
  auto client = Connect();
  client->Send("600,");
  client->Send("-");
  client->Send("2|");
  client->Send("|19");
  client->Send("0||");
  EXPECT_EQ(client->Expect("191||"), "191||");
  ServerLockGuard lock(host);
  EXPECT_EQ(handler.calls, std::vector<std::string>{"600|-2|out"});
}

TEST_F(TcpLinkTest, SixtyFourKilobytesWithoutTerminatorCloseTheConnection) {
  auto client = Connect();
  auto other = Connect();
  const std::string chunk(4096, 'a');
  for (int i = 0; i < 16; ++i) client->Send(chunk);
  EXPECT_TRUE(client->ClosedByPeer());
  EXPECT_TRUE(service->WaitForClientCount(1, 5s));
  EXPECT_TRUE(host.LogContains("without a terminator"));
  other->Send("190||");
  EXPECT_EQ(other->Expect("191||"), "191||");
}

// Registered clients hold places of their own: beside them, the connections that have not said
// hello hold at most the cap, and one more closes the oldest that has said nothing. One whose whole
// hello waits to be answered (for the server lock here) holds no such place: a newcomer then needs
// none closed, and the hellos are answered.
TEST_F(TcpLinkTest, ConnectionsOverTheCapMakeRoomAmongThoseWithoutAHello) {
  service->Stop();
  ClientServiceSettings settings = TestSettings(dir);
  settings.maxConnections = 2;
  Open(settings);
  auto first = Connect("100,10,1,1||");
  auto second = Connect("100,10,1,3,REMOTE||");
  auto third = Connect();
  auto fourth = Connect();
  auto fifth = Connect();
  EXPECT_TRUE(third->ClosedByPeer());
  EXPECT_EQ(Count(), 4u);
  const auto newcomer = AddWhileBusy({{fourth.get(), "100,10,1,3,FOURTH||"}, {fifth.get(), "100,10,1,3,FIFTH||"}});
  // Their hellos are answered: the registered places are full.
  constexpr char kNoRoom[] = "102,87,No room for another shutdown client||";
  for (auto* client : {fourth.get(), fifth.get()}) EXPECT_EQ(client->Expect(kNoRoom), kNoRoom);
  EXPECT_TRUE(Eventually([&] { return Listed(*newcomer); }, 30s));
  for (auto* client : {first.get(), second.get()}) {
    client->Send("190||");
    EXPECT_EQ(client->Expect("191||"), "191||");
  }
}

TEST_F(TcpLinkTest, OneAddressHoldsNoMoreThanItsShare) {
  service->Stop();
  ClientServiceSettings settings = TestSettings(dir);
  settings.maxConnectionsPerAddress = 2;
  Open(settings);
  auto first = Connect("100,10,1,1||");
  auto second = Connect("100,10,1,3,REMOTE||");
  LoopbackClient third(port);
  EXPECT_TRUE(third.ClosedByPeer());
  EXPECT_TRUE(host.LogContains("Connection refused: 2 connections from 127.0.0.1 are the most allowed"));
  EXPECT_EQ(Count(), 2u);
}

TEST_F(TcpLinkTest, SilentConnectionsCannotLockOutAShutdownClient) {
  const struct {
    const char* name;
    int cap;
    int perAddress;
  } cases[] = {{"address share (the defaults)", 256, ClientServiceSettings().maxConnectionsPerAddress},
               {"whole cap", 8, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service->Stop();
    ClientServiceSettings settings = TestSettings(dir);
    settings.maxConnections = c.cap;
    settings.maxConnectionsPerAddress = c.perAddress;
    settings.helloTimeout = 1h;  // only the making of room can let the shutdown client in
    Open(settings);
    const int kept = std::min(c.cap, c.perAddress);
    // One after another, each taken on before the next, so the listen backlog never overflows.
    std::vector<std::unique_ptr<LoopbackClient>> silent;
    for (int i = 0; i < 300; ++i) {
      silent.push_back(std::make_unique<LoopbackClient>(port));
      if (i < kept) {
        ASSERT_TRUE(Eventually([&] { return Listed(*silent.back()); }, 60s)) << i;
      } else {
        // Each connection beyond the places pushes out the oldest one that never said hello.
        ASSERT_TRUE(silent[static_cast<std::size_t>(i - kept)]->ClosedByPeer(60s)) << i;
      }
    }

    LoopbackClient remote(port);
    remote.Send("100,10,1,3,REMOTE||");
    EXPECT_EQ(remote.Expect("101,10,1,0||", 60s), "101,10,1,0||");
    // Its hello held no place among them (it may have needed none, when it had come by the
    // accept): they still hold no more than theirs.
    EXPECT_LE(std::count_if(silent.begin(), silent.end(), [&](const auto& peer) { return Listed(*peer); }), kept);
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    EXPECT_EQ(std::count_if(clients.begin(), clients.end(),
                            [](const CClientConnection* client) {
                              return client->ClientClass() == CLIENT_CLASS_SHUTDOWN && client->ClientName() == "REMOTE";
                            }),
              1);
  }
}

// The threads of this process, as the system counts them.
int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// A storm of connections that say nothing, from many addresses, each closed, reset or held open
// by its peer: none of them costs the server a thread (they wait in one watched set until a
// message comes), and a shutdown client that connects while the storm goes on is answered. The
// threads are counted once every connection held open is in the client list and every one closed
// has left it, so nothing depends on how fast either side runs.
TEST_F(TcpLinkTest, ConnectionsThatSayNothingCostNoThreadAndKeepNoClientWaiting) {
  constexpr int kAddresses = 40;
  constexpr int kHeldPerAddress = 5;
  constexpr int kStormThreads = 2;
  constexpr int kLeastConnects = 600;
  const int before = ThreadsOfThisProcess();
  ASSERT_GT(before, 0);
  std::atomic<bool> answered{false};
  std::atomic<int> connects{0};
  std::vector<std::vector<std::unique_ptr<LoopbackClient>>> held(kStormThreads);
  std::vector<std::thread> storm;
  for (int t = 0; t < kStormThreads; ++t) {
    storm.emplace_back([&, t] {
      // Each thread its own addresses, each holding at most its few connections open.
      std::vector<std::vector<std::unique_ptr<LoopbackClient>>> open(kAddresses / kStormThreads);
      const auto allHeld = [&] {
        return std::all_of(open.begin(), open.end(), [](const auto& peers) { return peers.size() == static_cast<std::size_t>(kHeldPerAddress); });
      };
      for (int i = 0; !answered.load() || connects.load() < kLeastConnects || !allHeld(); ++i) {
        const int slot = i % static_cast<int>(open.size());
        const std::string from = "127.0." + std::to_string(60 + t) + "." + std::to_string(10 + slot);
        auto peer = std::make_unique<LoopbackClient>(port, 0, from.c_str());
        if (!peer->Connected()) continue;
        ++connects;
        switch (i % 3) {
          case 0:
            peer->Close();
            break;
          case 1:
            peer->Abort();
            break;
          default:
            open[static_cast<std::size_t>(slot)].push_back(std::move(peer));
            if (open[static_cast<std::size_t>(slot)].size() > kHeldPerAddress) {
              open[static_cast<std::size_t>(slot)].erase(open[static_cast<std::size_t>(slot)].begin());
            }
        }
      }
      for (auto& address : open) {
        for (auto& peer : address) held[static_cast<std::size_t>(t)].push_back(std::move(peer));
      }
    });
  }
  // During the storm.
  while (connects.load() < kLeastConnects / 4) std::this_thread::sleep_for(1ms);
  LoopbackClient shutdownClient(port, 0, "127.0.0.250");
  ASSERT_TRUE(shutdownClient.Connected());
  shutdownClient.Send("100,10,1,3,REMOTE||");
  const std::string reply = shutdownClient.ReadMessage(60s);
  answered = true;
  for (auto& thread : storm) thread.join();
  EXPECT_EQ(reply, "101,10,1,0");

  std::size_t heldOpen = 0;
  for (const auto& peers : held) heldOpen += peers.size();
  ASSERT_EQ(heldOpen, static_cast<std::size_t>(kAddresses * kHeldPerAddress));
  // Every connection held open, and the shutdown client, are listed; every other has gone.
  ASSERT_TRUE(Eventually([&] { return Count() == heldOpen + 1; }, 120s)) << Count() << " of " << heldOpen + 1;
  for (const auto& peers : held) {
    for (const auto& peer : peers) ASSERT_TRUE(Listed(*peer));
  }
  // The shutdown client's receive thread and the server's few own threads, not one a connection.
  EXPECT_LT(ThreadsOfThisProcess(), before + 16) << connects.load() << " connections, " << heldOpen << " held";
  shutdownClient.Send("190||");
  EXPECT_EQ(shutdownClient.ReadMessage(30s), "191");
}

// Monitoring clients without login, each address within its share, fill no more than their
// places: those beyond are told so and closed (the log says it once), and a shutdown client
// still registers and hears its notices.
TEST_F(TcpLinkTest, MonitoringClientsLeavePlacesForShutdownClients) {
  const struct {
    const char* name;
    int cap;
    int perAddress;
    int addresses;
  } cases[] = {{"a small server", 16, 4, 5},
               {"the defaults: ten addresses with their whole share each",
                ClientServiceSettings().maxConnections, ClientServiceSettings().maxConnectionsPerAddress, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (service) service->Stop();
    FakeHost caseHost;
    ClientServiceSettings settings = TestSettings(dir);
    settings.maxConnections = c.cap;
    settings.maxConnectionsPerAddress = c.perAddress;
    service = std::make_unique<CClientService>(caseHost, settings);
    service->SetRequestHandler(&handler);
    ASSERT_EQ(service->OpenTcpLink(0), 1);
    port = service->ListeningPort();
    const int places = MonitorPlaces(settings.maxConnections);
    ASSERT_EQ(places, c.cap / 2);
    std::vector<std::unique_ptr<LoopbackClient>> flood;
    int registered = 0;
    int refused = 0;
    for (int address = 0; address < c.addresses; ++address) {
      const std::string from = "127.0.0." + std::to_string(10 + address);
      for (int i = 0; i < c.perAddress; ++i) {
        auto client = std::make_unique<LoopbackClient>(port, 0, from.c_str());
        ASSERT_TRUE(client->Connected()) << from;
        client->Send("100,10,1,1,SYSTEM,PC" + std::to_string(i) + "||");
        const std::string reply = client->ReadMessage(5s);
        if (reply == "101,10,1,0") {
          ++registered;
          flood.push_back(std::move(client));
          continue;
        }
        EXPECT_EQ(reply, "102,87,No room for another monitoring client") << from;
        // Closed at once, so the address's share is free again for the next one.
        ASSERT_TRUE(client->ClosedByPeer()) << from;
        ++refused;
      }
    }
    EXPECT_EQ(registered, places);
    EXPECT_EQ(refused, c.addresses * c.perAddress - places);
    const auto log = caseHost.Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("Monitoring client refused") == 0; }),
              1);

    LoopbackClient shutdownClient(port, 0, "127.0.0.40");
    ASSERT_TRUE(shutdownClient.Connected());
    shutdownClient.Send("100,10,1,3,REMOTE||");
    EXPECT_EQ(shutdownClient.ReadMessage(5s), "101,10,1,0");
    {
      ServerLockGuard lock(caseHost);
      service->NotifyClients("0", 122, CLIENT_CLASS_SHUTDOWN);
    }
    EXPECT_EQ(shutdownClient.ReadMessage(5s), "122,0");
    // The registered monitoring clients go on being served.
    flood.front()->Send("190||");
    EXPECT_EQ(flood.front()->ReadMessage(5s), "191");
    service->Stop();
    service.reset();
  }
}

// A shutdown client's hello without login gets a small share of places per address: beyond it
// the hello is refused and the connection closed, unless the name is one the address already
// registered (the same machine again, its old connection lingering), which then replaces the
// oldest of that name.
TEST_F(TcpLinkTest, ShutdownClientsWithoutLoginHoldTwoPlacesAnAddress) {
  const char* from = "127.0.0.21";
  std::vector<std::unique_ptr<LoopbackClient>> held;
  for (const char* name : {"ALPHA", "BETA"}) {
    held.push_back(std::make_unique<LoopbackClient>(port, 0, from));
    held.back()->Send(std::string("100,10,1,3,") + name + "||");
    ASSERT_EQ(held.back()->ReadMessage(5s), "101,10,1,0") << name;
  }
  LoopbackClient third(port, 0, from);
  third.Send("100,10,1,3,GAMMA||");
  EXPECT_EQ(third.ReadMessage(5s), "102,87,No room for another shutdown client");
  EXPECT_TRUE(third.ClosedByPeer());
  // Another address has its own share.
  LoopbackClient elsewhere(port, 0, "127.0.0.22");
  elsewhere.Send("100,10,1,3,GAMMA||");
  EXPECT_EQ(elsewhere.ReadMessage(5s), "101,10,1,0");

  // The name in other letter case is another name (reply 121 lists the names to anyone): it
  // takes no place over, and the client of that name stays.
  for (const char* other : {"alpha", "Alpha", "ALPHA.", "ALPH"}) {
    SCOPED_TRACE(other);
    LoopbackClient impostor(port, 0, from);
    impostor.Send(std::string("100,10,1,3,") + other + "||");
    EXPECT_EQ(impostor.ReadMessage(5s), "102,87,No room for another shutdown client");
    EXPECT_TRUE(impostor.ClosedByPeer());
  }
  held.front()->Send("190||");
  EXPECT_EQ(held.front()->ReadMessage(5s), "191");

  LoopbackClient again(port, 0, from);
  again.Send("100,10,1,3,ALPHA||");
  EXPECT_EQ(again.ReadMessage(5s), "101,10,1,0");
  EXPECT_TRUE(held.front()->ClosedByPeer());
  Notify("0", 122, CLIENT_CLASS_SHUTDOWN);
  EXPECT_EQ(again.ReadMessage(5s), "122,0");
  EXPECT_EQ(held.back()->ReadMessage(5s), "122,0");
  const auto log = host.Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.rfind(
                                       "Shutdown client refused: 2 shutdown clients without login from 127.0.0.21 are "
                                       "the most allowed (1 refused)",
                                       0) == 0;
                          }),
            1);
}

// The listening socket's accept queue is as long as the system allows (for a listening
// socket, TCP_INFO gives the queue's length in tcpi_sacked).
TEST_F(TcpLinkTest, TheListenBacklogIsTheSystemsMaximum) {
  int system = SOMAXCONN;
  std::ifstream("/proc/sys/net/core/somaxconn") >> system;
  int backlog = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int listening = 0;
    socklen_t flagLength = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flagLength) != 0 || !listening) continue;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ntohs(address.sin_port) != port) {
      continue;
    }
    tcp_info info{};
    socklen_t infoLength = sizeof info;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLength), 0);
    backlog = static_cast<int>(info.tcpi_sacked);
  }
  EXPECT_EQ(backlog, system);  // the system cuts a longer one to its own maximum
}

TEST_F(TcpLinkTest, AConnectionWithoutHelloIsClosedAfterTheHelloTimeOut) {
  service->Stop();
  ClientServiceSettings settings = TestSettings(dir);
  settings.helloTimeout = 300ms;
  Open(settings);
  const auto start = std::chrono::steady_clock::now();
  auto registered = Connect("100,10,1,1||");
  auto silent = Connect();
  auto trickling = Connect();
  auto refused = Connect();
  refused->Send("100,9,9,1||");  // a refused hello is none
  EXPECT_EQ(refused->Expect("102,100||"), "102,100||");
  for (const char* piece : {"1", "9", "0"}) trickling->Send(piece);  // a byte now and then is no hello
  for (auto* client : {silent.get(), trickling.get(), refused.get()}) EXPECT_TRUE(client->ClosedByPeer());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  // A registered client may stay silent as long as it likes.
  registered->Send("190||");
  EXPECT_EQ(registered->Expect("191||"), "191||");
  EXPECT_TRUE(host.LogContains("Connections closed without a hello"));
}

TEST_F(TcpLinkTest, ParallelWrongLoginsFromOneAddressAreAnsweredOneAfterAnother) {
  // On 50 connections at once, one address's guesses still come back no faster than on one: the
  // answers come a spacing apart, those beyond the address's booked answers in their turns.
  constexpr auto kSpacing = 100ms;
  Reopen([&](ClientServiceSettings& settings) { settings.loginFailureDelay = kSpacing; });
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 50; ++i) clients.push_back(Connect());
  const auto start = std::chrono::steady_clock::now();
  for (auto& client : clients) client->Send("104,n,,n=alice,r=abcdefgh||104,c=biws,r=x,p=AAAA||");
  int answered = 0;
  for (auto& client : clients) {
    std::string reply = client->ReadMessage(60s);  // the challenge
    EXPECT_EQ(reply.rfind("108,", 0), 0u) << reply;
    reply = client->ReadMessage(60s);  // a hang guard: the last answer comes a spacing after each other one
    EXPECT_EQ(reply, "106,Invalid username/password");
    answered += reply == "106,Invalid username/password" ? 1 : 0;
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, (answered - 1) * kSpacing);
}

// However many connections one address guesses on at once, it has no more than its bound of
// answers booked, so that it takes no more of the answers of all addresses that may be booked at
// once; its other guesses wait their turns with their connections, none closed. The answers here
// are due later than the test, so that none goes out to make room however slowly the guesses come.
TEST_F(TcpLinkTest, OneAddressBooksNoMoreLoginAnswersThanItsBoundAndItsOtherGuessesWait) {
  Reopen([](ClientServiceSettings& settings) { settings.loginFailureDelay = 1h; });
  constexpr int kGuesses = 50;
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < kGuesses; ++i) clients.push_back(Connect());
  for (auto& client : clients) client->Send("104,n,,n=alice,r=abcdefgh||104,c=biws,r=x,p=AAAA||");
  for (auto& client : clients) {
    const std::string reply = client->ReadMessage(60s);  // the challenge
    EXPECT_EQ(reply.rfind("108,", 0), 0u) << reply;
  }
  // Every guess's answer is held; those beyond the bound wait for their turns to be booked.
  const auto held = [&] {
    ServerLockGuard lock(host);
    std::pair<int, int> bookedAndWaiting{0, 0};
    for (const CClientConnection* client : service->Clients()) {
      const ClientSession& session = client->Session();
      if (!session.heldLoginAnswer) continue;
      ++(session.loginAnswerTurn == 0 ? bookedAndWaiting.first : bookedAndWaiting.second);
    }
    return bookedAndWaiting;
  };
  ASSERT_TRUE(Eventually([&] { return held().first + held().second == kGuesses; }, 60s))
      << held().first << " booked, " << held().second << " waiting";
  EXPECT_EQ(held(), std::make_pair(CLoginThrottle::kMostHeldPerAddress, kGuesses - CLoginThrottle::kMostHeldPerAddress));
  for (auto& client : clients) EXPECT_EQ(client->ReadMessage(0ms), "");  // its answer waits, with its connection
  EXPECT_EQ(Count(), static_cast<std::size_t>(kGuesses));
}

// A connection whose failed login waits for its answer has said something: new connections
// beyond the cap push out the silent ones first, and only when none is left one of those waiting,
// the newest of the address with most waiting, so that an operator's mistyped password of an
// address of its own keeps its connection until its answer.
TEST_F(TcpLinkTest, AFailedLoginWaitingForItsAnswerIsPushedOutOnlyWhenNothingElseCanMakeRoom) {
  Reopen([](ClientServiceSettings& settings) {
    settings.loginFailureDelay = 1h;  // every answer waits beyond the test
    settings.maxConnections = 4;
  });
  const auto badProofFrom = [&](const char* from) {
    auto client = std::make_unique<LoopbackClient>(port, 0, from);
    EXPECT_TRUE(client->Send("104,c=biws,r=x,p=AAAA||"));
    return client;
  };
  const auto answersWaiting = [&] {
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    return std::count_if(clients.begin(), clients.end(),
                         [](const CClientConnection* client) { return client->Session().heldLoginAnswer; });
  };
  auto operatorsOwn = badProofFrom("127.0.13.1");
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == 1; }, 30s));
  auto guess1 = badProofFrom("127.0.13.2");
  auto guess2 = badProofFrom("127.0.13.2");
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == 3; }, 30s));
  // The cap is full with a silent one; each newcomer pushes out the silent one before it.
  auto silent = std::make_unique<LoopbackClient>(port, 0, "127.0.13.3");
  ASSERT_TRUE(Eventually([&] { return Listed(*silent); }, 30s));
  auto newcomer = std::make_unique<LoopbackClient>(port, 0, "127.0.13.4");
  EXPECT_TRUE(silent->ClosedByPeer(30s));
  ASSERT_TRUE(Eventually([&] { return Listed(*newcomer); }, 30s));
  // A newcomer that guesses pushes out the silent one; then every connection's failed login
  // waits, and the next newcomer pushes out the newest of the address with most waiting, never
  // the operator's.
  auto guess3 = badProofFrom("127.0.13.2");
  EXPECT_TRUE(newcomer->ClosedByPeer(30s));
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == 4; }, 30s));
  auto last = std::make_unique<LoopbackClient>(port, 0, "127.0.13.5");
  EXPECT_TRUE(guess3->ClosedByPeer(30s));
  ASSERT_TRUE(Eventually([&] { return Listed(*last); }, 30s));
  for (LoopbackClient* kept : {operatorsOwn.get(), guess1.get(), guess2.get()}) {
    EXPECT_TRUE(Listed(*kept));
    EXPECT_FALSE(kept->ClosedByPeer(0ms));
  }
}

// Failed logins from 150 addresses, one each, write no more lines than all clients without a
// login may write together; the first line let through after a gap tells how many were left
// out, so that every failed login is either logged or counted.
TEST_F(TcpLinkTest, TheLinesOfClientsWithoutALoginFromManyAddressesShareOneBudget) {
  constexpr int kAddresses = 150;
  auto failLogins = [&](int first, int count) {
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = first; i < first + count; ++i) {
      const std::string from = "127.0.4." + std::to_string(i + 1);
      clients.push_back(std::make_unique<LoopbackClient>(port, 0, from.c_str()));
      ASSERT_TRUE(clients.back()->Connected()) << from;
      clients.back()->Send("104,c=biws,r=x,p=AAAA||");
    }
    // The line of a failure is written before its answer goes out, or before its connection is
    // closed without one (more answers waiting, of all addresses together, than may wait).
    for (auto& client : clients) {
      const std::string answer = client->ReadMessage(30s);
      if (!answer.empty()) EXPECT_EQ(answer, "106,Invalid username/password");
      else EXPECT_TRUE(client->ClosedByPeer(30s));
    }
  };
  auto linesAndLeftOut = [&] {
    std::pair<long, long> counted{0, 0};
    for (const std::string& line : host.Log()) {
      if (line.rfind("Login refused (127.0.4.", 0) != 0) continue;
      ++counted.first;
      const std::size_t told = line.find(" lines about clients without a login, from ");
      if (told != std::string::npos) counted.second += std::stol(line.substr(line.rfind(" (", told) + 2));
    }
    return counted;
  };
  const auto start = std::chrono::steady_clock::now();
  failLogins(0, kAddresses);
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  const auto [written, toldBefore] = linesAndLeftOut();
  // The budget refills one line a second while the failures come, however long they take.
  EXPECT_LE(written, kStrangerBurst + took.count() + 1);
  // Once it has refilled, the next failure's line tells what was left out.
  std::this_thread::sleep_for(kStrangerRefill + 100ms);
  failLogins(kAddresses, 1);
  const auto [writtenAfter, told] = linesAndLeftOut();
  EXPECT_EQ(writtenAfter, written + 1);
  EXPECT_EQ(writtenAfter + told, kAddresses + 1);
}

// A failed login's answer waits with its connection, the socket and the receive thread: a peer
// that closes or resets its end meanwhile ends the connection at once, not when the answer falls
// due, whether it had said hello or not.
TEST_F(TcpLinkTest, AHeldLoginAnswerWhosePeerHasGoneEndsItsConnectionAtOnce) {
  Reopen([](ClientServiceSettings& settings) { settings.loginFailureDelay = 1h; });
  for (const bool reset : {false, true}) {
    for (const char* hello : {"", "100,10,1,1||"}) {
      SCOPED_TRACE(std::string(reset ? "reset" : "closed") + " after \"" + hello + "\"");
      auto client = Connect();
      client->Send(std::string(hello) + "104,c=biws,r=x,p=AAAA||");
      ASSERT_TRUE(Eventually([&] { return host.LogContains("a proof without a challenge"); }));
      if (reset) {
        client->Abort();
      } else {
        client->Close();
      }
      EXPECT_TRUE(service->WaitForClientCount(0, 5s));
    }
  }
}

// A connection reset before the server accepted it still counts against its own address, not
// against one "(unknown address)" that every such connection would share: the accept names the
// peer even when the peer can no longer be asked. And what it sent is never handled: its peer has
// gone. (The accept takes no server lock; holding that lock keeps the new connections from
// their dispatch, and from the client list, until the reset has come.)
TEST_F(TcpLinkTest, AConnectionResetBeforeItsDispatchKeepsItsAddressAndHasNothingHandled) {
  Reopen([](ClientServiceSettings& settings) { settings.maxConnectionsPerAddress = 1; });
  auto kept = std::make_unique<LoopbackClient>(port, 0, "127.0.0.9");
  kept->Send("100,10,1,1||");
  ASSERT_EQ(kept->Expect("101,10,1,0||"), "101,10,1,0||");
  {
    std::lock_guard busy(host.Lock());
    LoopbackClient over(port, 0, "127.0.0.9");
    ASSERT_TRUE(over.Send("104,c=biws,r=x,p=AAAA||"));
    over.Abort();
    LoopbackClient gone(port, 0, "127.0.0.10");
    ASSERT_TRUE(gone.Send("104,c=biws,r=x,p=AAAA||"));
    gone.Abort();
  }
  EXPECT_TRUE(Eventually([&] { return host.LogContains("1 connections from 127.0.0.9 are the most allowed"); }));
  // The one that had its place has gone by its dispatch: nothing of it is handled.
  EXPECT_TRUE(Eventually([&] { return Count() == 1; }));
  kept->Send("190||");
  EXPECT_EQ(kept->Expect("191||"), "191||");
  EXPECT_FALSE(host.LogContains("Login refused (127.0.0.10:"));
  EXPECT_FALSE(host.LogContains("(unknown address)"));
}

// A connection that has sent a whole hello is never closed to make room for one that has said
// nothing, even while its hello waits for the server lock: the oldest silent one goes instead.
TEST_F(TcpLinkTest, AConnectionWhoseHelloWaitsIsNeverEvictedForASilentOne) {
  // The address's share, which counts every connection of the address, makes room be made.
  Reopen([](ClientServiceSettings& settings) { settings.maxConnectionsPerAddress = 3; });
  auto registered = Connect("100,10,1,1||");
  auto hello = Connect();
  auto silent = Connect();
  // The hello arrives while the server is busy: it waits in the socket or in the receive thread
  // for the lock when the new connection needs a place.
  const auto newcomer = AddWhileBusy({{hello.get(), "100,10,1,3,MACHINE||"}});
  EXPECT_EQ(hello->Expect("101,10,1,0||"), "101,10,1,0||");
  EXPECT_TRUE(silent->ClosedByPeer());
  registered->Send("190||");
  EXPECT_EQ(registered->Expect("191||"), "191||");
}

// A client that sends its whole hello and then finishes sending (a half close) still reads its
// answer, whatever the pool of connections without a hello holds when it is accepted: a whole
// hello holds no place there. The hello and the end of sending have both come before the
// connection is handed to the service, as when the accept lags behind a storm.
TEST_F(TcpLinkTest, AWholeHelloFollowedByTheEndOfSendingIsAlwaysAnswered) {
  const struct {
    const char* name;
    int silentFromOthers;    // connections that say nothing, from 127.0.0.1
    bool silentFromItsOwn;   // one more from the hello's own address
  } cases[] = {{"the pool full of silent connections", 4, false},
               {"a silent connection of its own address beside", 0, true},
               {"both", 4, true}};
  int next = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen([](ClientServiceSettings& settings) { settings.maxConnections = 4; });
    std::vector<std::unique_ptr<LoopbackClient>> silent;
    for (int i = 0; i < c.silentFromOthers; ++i) silent.push_back(Connect());
    const std::string from = "127.0.93." + std::to_string(++next);
    if (c.silentFromItsOwn) {
      silent.push_back(std::make_unique<LoopbackClient>(port, 0, from.c_str()));
      ASSERT_TRUE(Eventually([&] { return Listed(*silent.back()); }, 60s));
    }
    CSocket listener;
    ASSERT_TRUE(listener.Create(0) && listener.Listen(4));
    LoopbackClient client(listener.LocalPort(), 0, from.c_str());
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Send("100,10,1,3,HALFCLOSED||"));
    client.FinishSending();
    auto accepted = std::make_unique<CClientConnection>(*service);
    ASSERT_TRUE(listener.Accept(*accepted));
    pollfd finished{accepted->Handle(), POLLRDHUP, 0};
    ASSERT_EQ(::poll(&finished, 1, 30000), 1);
    service->AddConnection(std::move(accepted));
    EXPECT_EQ(client.Expect("101,10,1,0||", 30s), "101,10,1,0||");
  }
}

// The same with real clients during a storm of connections that say nothing and keep the pool
// full: every client that sends its hello and finishes sending is answered (registered, or told
// there is no room), whatever the storm holds when it is accepted.
TEST_F(TcpLinkTest, EveryHalfClosedHelloDuringAStormOfSilentConnectionsIsAnswered) {
  constexpr int kClients = 40;
  constexpr int kStormThreads = 2;
  constexpr std::size_t kHeldPerThread = 48;
  Reopen([](ClientServiceSettings& settings) {
    settings.maxConnections = 16;
    settings.maxConnectionsPerAddress = 256;
  });
  std::atomic<bool> done{false};
  std::atomic<int> connects{0};
  std::vector<std::thread> storm;
  for (int t = 0; t < kStormThreads; ++t) {
    storm.emplace_back([&, t] {
      const std::string from = "127.0.94." + std::to_string(1 + t);
      std::deque<std::unique_ptr<LoopbackClient>> open;
      while (!done.load()) {
        auto peer = std::make_unique<LoopbackClient>(port, 0, from.c_str());
        if (peer->Connected()) ++connects;
        open.push_back(std::move(peer));
        if (open.size() > kHeldPerThread) open.pop_front();
      }
    });
  }
  while (connects.load() < 200) std::this_thread::sleep_for(1ms);
  std::vector<int> unanswered;
  for (int i = 0; i < kClients; ++i) {
    const std::string from = "127.0.95." + std::to_string(1 + i);
    LoopbackClient client(port, 0, from.c_str());
    ASSERT_TRUE(client.Connected());
    client.Send("100,10,1,3,STORM" + std::to_string(i) + "||");
    client.FinishSending();
    const std::string reply = client.ReadMessage(60s);
    if (reply.rfind("101,", 0) != 0 && reply.rfind("102,", 0) != 0) unanswered.push_back(i);
  }
  done = true;
  for (auto& thread : storm) thread.join();
  EXPECT_TRUE(unanswered.empty()) << unanswered.size() << " of " << kClients << " closed without an answer, "
                                  << connects.load() << " silent connections";
}

TEST_F(TcpLinkTest, ClientThatConnectsAndClosesLeavesNoConnection) {
  auto client = Connect();
  client->Close();
  EXPECT_TRUE(service->WaitForClientCount(0, 5s));
}

TEST_F(TcpLinkTest, LeaveRemovesTheClientAfterItsBuffer) {
  auto leaving = Connect("100,10,1,1||");
  auto staying = Connect("100,10,1,1||");
  leaving->Send("103||190||");
  // The rest of the buffer is still answered, then the connection closes.
  EXPECT_EQ(leaving->Expect("191||"), "191||");
  EXPECT_TRUE(leaving->ClosedByPeer());
  EXPECT_TRUE(service->WaitForClientCount(1, 5s));
  Notify("5,1", 402, CLIENT_CLASS_MONITOR);
  EXPECT_EQ(staying->Expect("402,5,1||"), "402,5,1||");
}

TEST_F(TcpLinkTest, NoticesReachTheClassesTheirKeyNames) {
  auto monitorA = Connect("100,10,1,1,SYS-A||");
  auto monitorB = Connect("100,10,1,1,SYS-B||");
  auto silent = Connect();
  Notify("5,1", 402, CLIENT_CLASS_MONITOR);
  Notify("Server exit", 103, CLIENT_CLASS_ALL);
  Notify("0", 122, CLIENT_CLASS_SHUTDOWN);
  Notify("", 999, CLIENT_CLASS_ALL);
  for (auto* client : {monitorA.get(), monitorB.get(), silent.get()}) client->Send("190||");
  const std::string monitors = "402,5,1||103,Server exit||999,||191||";
  EXPECT_EQ(monitorA->Expect(monitors), monitors);
  EXPECT_EQ(monitorB->Expect(monitors), monitors);
  EXPECT_EQ(silent->Expect("103,Server exit||999,||191||"), "103,Server exit||999,||191||");
}

TEST_F(TcpLinkTest, NoticeWithoutConnectionsSendsNothing) {
  Notify("x", 402, CLIENT_CLASS_MONITOR);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(TcpLinkTest, ClientClosingInTheMiddleOfNoticesDoesNotDisturbTheOthers) {
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(Connect("100,10,1,1||"));
  constexpr int kNotices = 200;
  std::thread notifier([&] {
    for (int i = 0; i < kNotices; ++i) Notify(std::to_string(i) + ",1", 402, CLIENT_CLASS_MONITOR);
  });
  clients[1]->Abort();  // a reset while the notices go out
  notifier.join();
  std::string expected;
  for (int i = 0; i < kNotices; ++i) expected += "402," + std::to_string(i) + ",1||";
  for (int i : {0, 2, 3}) EXPECT_EQ(clients[i]->Expect(expected), expected) << i;
  EXPECT_TRUE(service->WaitForClientCount(3, 5s));
}

TEST_F(TcpLinkTest, ClientThatStopsReadingIsDroppedAfterTheSendTimeOut) {
  LoopbackClient stalled(port, 4096);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  stalled.Send("100,10,1,1||");
  auto reader = Connect("100,10,1,1||");
  const std::string bulk(16 * 1024, 'v');
  // The stalled client never reads: its socket buffers fill, a send waits out the time-out, the
  // client is dropped, and the walk goes on to the reader.
  int notices = 0;
  for (; notices < 400 && !host.LogContains("dropped"); ++notices) {
    Notify(bulk, 201, CLIENT_CLASS_MONITOR);
    EXPECT_EQ(reader->Read(bulk.size() + 6).size(), bulk.size() + 6);
  }
  // The drop comes from the writer once the time-out has run, which may be after the last notice.
  EXPECT_TRUE(service->WaitForClientCount(1, 10s));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!host.LogContains("dropped") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(host.LogContains("dropped"));
  Notify("0,0,100,NA", 301, CLIENT_CLASS_ALL);
  EXPECT_EQ(reader->Expect("301,0,0,100,NA||"), "301,0,0,100,NA||");
}

// Notices are queued under the server lock and written without it: with a send time-out of an
// hour, a client that never reads holds up neither the notifier nor another client's keep-alive,
// and is dropped once more than the outbox holds waits for it.
TEST_F(TcpLinkTest, ClientThatNeverReadsDelaysNeitherNoticesNorAnotherClientsKeepAlive) {
  service->Stop();
  auto settings = TestSettings(dir);
  settings.sendTimeout = 1h;
  Open(settings);
  LoopbackClient stalled(port, 4096);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  stalled.Send("100,10,1,1||");
  // Registered before the notices start (its hello is handled on a thread of its own), and
  // nothing read from it after the answer.
  ASSERT_EQ(stalled.ReadMessageStartingWith("10").rfind("101,", 0), 0u);
  auto keeper = Connect("100,10,1,0||");  // class 0: no monitoring notices
  const std::string bulk(64 * 1024, 'v');
  int notices = 0;
  for (; notices < 400 && !host.LogContains("dropped"); ++notices) {
    Notify(bulk, 201, CLIENT_CLASS_MONITOR);
    if (notices % 16 == 15) {
      keeper->Send("190||");
      ASSERT_EQ(keeper->Expect("191||", 10s), "191||") << "after " << notices + 1 << " notices";
    }
  }
  EXPECT_TRUE(host.LogContains("dropped: it does not take what is sent to it"));
  EXPECT_TRUE(service->WaitForClientCount(1, 5s));
  keeper->Send("190||");
  EXPECT_EQ(keeper->Expect("191||"), "191||");
}

// A client that says goodbye (103) and resets its connection before its replies went out is
// logged as leaving, not as a client that does not take what is sent to it.
TEST_F(TcpLinkTest, ClientThatSaysGoodbyeAndClosesIsLoggedAsLeaving) {
  auto client = Connect("100,10,1,1||");
  handler.onRequest = [&](int code) {
    if (code != 300) return;
    const int serverSide = service->Clients().front()->Handle();
    client->Abort();
    pollfd reset{serverSide, POLLIN, 0};
    EXPECT_EQ(::poll(&reset, 1, 10000), 1);  // the reset has reached the server's end
  };
  client->Send("310||300||103||");  // the reply to 310 is written after the 103
  ASSERT_TRUE(Eventually([&] { return host.LogContains(" left"); }, 10s));
  EXPECT_FALSE(host.LogContains("dropped"));
  EXPECT_TRUE(service->WaitForClientCount(0, 5s));
}

// A client whose peer has gone is dropped once and logged once: a write that finds it dropped
// by another (the receive thread's, while the outbox writer comes to it) leaves the line to the
// one that dropped it, as the outbox writer and the receive thread each log what they report.
TEST_F(TcpLinkTest, AClientThatLeftIsLoggedOnceWhoeverWritesToItLast) {
  CSocket listener;
  ASSERT_EQ(listener.Create(0), 1);
  ASSERT_EQ(listener.Listen(4), 1);
  LoopbackClient peer(listener.LocalPort());
  ASSERT_TRUE(peer.Connected());
  CClientConnection connection(*service);
  ASSERT_EQ(listener.Accept(connection), 1);
  peer.Abort();
  pollfd reset{connection.Handle(), POLLIN, 0};
  ASSERT_EQ(::poll(&reset, 1, 10000), 1);  // the reset has reached the server's end

  ASSERT_TRUE(connection.QueueMessage("191"));
  // The receive thread's write finds the peer gone and drops it (its caller logs that).
  const bool keptByFirst = connection.WriteOutbox();
  if (!keptByFirst) connection.LogDropped();
  // The outbox writer comes to it afterwards, with nothing left to write.
  if (connection.WriteOutboxWithoutWaiting() == CClientConnection::WriteResult::Dropped) connection.LogDropped();
  EXPECT_FALSE(keptByFirst);
  EXPECT_FALSE(connection.QueueMessage("191"));
  const auto log = host.Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find(" left") != std::string::npos; }),
            1);
}

// Clients that never read cost the stop two seconds at most, however many there are.
TEST_F(TcpLinkTest, StopWithClientsThatNeverReadEndsSoon) {
  service->Stop();
  auto settings = TestSettings(dir);
  settings.sendTimeout = 1h;
  Open(settings);
  std::vector<std::unique_ptr<LoopbackClient>> stalled;
  for (int i = 0; i < 5; ++i) {
    stalled.push_back(std::make_unique<LoopbackClient>(port, 4096));
    ASSERT_TRUE(service->WaitForClientCount(stalled.size(), 5s));
    stalled.back()->Send("100,10,1,1||");
  }
  auto keeper = Connect("100,10,1,0||");
  const std::string bulk(256 * 1024, 's');
  for (int i = 0; i < 8; ++i) Notify(bulk, 201, CLIENT_CLASS_MONITOR);
  Notify("Server exit", 103, CLIENT_CLASS_ALL);
  const auto stopping = std::chrono::steady_clock::now();
  service->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 20s);  // not an hour per client
  EXPECT_EQ(keeper->Expect("103,Server exit||"), "103,Server exit||");
  EXPECT_TRUE(keeper->ClosedByPeer());
}

// The threads of this process.
long ThreadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::atol(line.c_str() + 8);
  }
  return -1;
}

// Clients that have said hello wait without threads of their own; they still receive notices,
// are answered when they ask again (and park again), and one that closes while parked leaves
// the list. The stop with parked clients is clean.
TEST_F(TcpLinkTest, IdleClientsWaitWithoutAThreadAndAreServedWhenTheyAsk) {
  const long before = ThreadCount();
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 20; ++i) clients.push_back(Connect("100,10,1,1||"));
  // The parker's workers serve them all (and one thread watched them until their hellos, one
  // writes the notices below).
  const auto parked = [&] { return ThreadCount() <= before + CConnectionParker::kWorkers + 2; };
  ASSERT_TRUE(Eventually(parked, 10s)) << ThreadCount() << " threads, " << before << " before";

  Notify("0,230.0", 201, CLIENT_CLASS_MONITOR);
  for (auto& client : clients) EXPECT_EQ(client->Expect("201,0,230.0||"), "201,0,230.0||");
  for (auto& client : clients) client->Send("190||");
  for (auto& client : clients) EXPECT_EQ(client->Expect("191||"), "191||");
  EXPECT_TRUE(Eventually(parked, 10s)) << ThreadCount() << " threads, " << before << " before";

  clients.back()->Close();
  clients.pop_back();
  EXPECT_TRUE(service->WaitForClientCount(clients.size(), 5s));
  Notify("Server exit", 103, CLIENT_CLASS_ALL);
  service->Stop();
  for (auto& client : clients) {
    EXPECT_EQ(client->Expect("103,Server exit||"), "103,Server exit||");
    EXPECT_TRUE(client->ClosedByPeer());
  }
}

// Clients that have said hello and keep asking are answered by the parker's workers, not each
// on a thread of its own: however often they ask, the threads stay as many as while they were
// silent.
TEST_F(TcpLinkTest, ClientsThatKeepAskingAreAnsweredWithoutAThreadEach) {
  const long before = ThreadCount();
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 20; ++i) clients.push_back(Connect("100,10,1,1||"));
  // The workers (and one thread that watched them until their hellos, one writer).
  const long bound = before + CConnectionParker::kWorkers + 2;
  ASSERT_TRUE(Eventually([&] { return ThreadCount() <= bound; }, 10s)) << ThreadCount() << " threads, " << before << " before";
  long most = 0;
  for (int round = 0; round < 50; ++round) {
    for (auto& client : clients) client->Send(round % 2 ? "190||190||" : "190||");
    for (auto& client : clients) {
      const std::string expected = round % 2 ? "191||191||" : "191||";
      ASSERT_EQ(client->Expect(expected), expected) << "round " << round;
    }
    most = std::max(most, ThreadCount());
  }
  EXPECT_LE(most, bound) << before << " threads before";
}

// A client's hello is answered by the workers, without a thread. A client alone that keeps asking
// is given its receive thread back after a few requests (its receive is its wait, so a reply
// costs one system call fewer than a worker's wait and read). Once another client has said hello
// it is parked too after its next request, and a client the workers find asking alone again goes
// back to a thread of its own. Every client is answered throughout, notices included.
TEST_F(TcpLinkTest, AClientAloneIsServedOnItsOwnThreadAndParkedOnceAnotherIs) {
  CConnectionParker& parker = service->Parker();
  const auto ask = [](LoopbackClient& client) {
    client.Send("190||");
    return client.Expect("191||") == "191||";
  };
  const auto state = [&](std::size_t watched, bool alone) {
    return Eventually([&] { return parker.Watched() == watched && parker.KeepsOneAlone() == alone; });
  };
  // Its hello is answered by the workers.
  auto first = Connect("100,10,1,1||");
  EXPECT_TRUE(state(1, false)) << parker.Watched() << " watched";
  ASSERT_TRUE(AskUntilKeptAlone(*first));
  ASSERT_TRUE(ask(*first));
  EXPECT_TRUE(state(0, true)) << parker.Watched() << " watched";

  auto second = Connect("100,10,1,1||");
  EXPECT_TRUE(state(1, true)) << parker.Watched() << " watched";
  ASSERT_TRUE(ask(*first));
  EXPECT_TRUE(state(2, false)) << parker.Watched() << " watched";
  Notify("0,230.0", 201, CLIENT_CLASS_MONITOR);
  for (auto* client : {first.get(), second.get()}) EXPECT_EQ(client->Expect("201,0,230.0||"), "201,0,230.0||");

  second->Close();
  second.reset();
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  ASSERT_TRUE(ask(*first));
  EXPECT_TRUE(state(1, false)) << parker.Watched() << " watched";
  ASSERT_TRUE(AskUntilKeptAlone(*first));
  ASSERT_TRUE(ask(*first));
  Notify("0,231.0", 201, CLIENT_CLASS_MONITOR);
  EXPECT_EQ(first->Expect("201,0,231.0||"), "201,0,231.0||");

  first->Close();
  EXPECT_TRUE(service->WaitForClientCount(0, 5s));
  EXPECT_TRUE(state(0, false)) << parker.Watched() << " watched";
}

// The connections of one address are watched by one worker, so its requests are served one
// after another there instead of being put back, on the other worker, to wait for the address's
// turn; the addresses are spread over the workers. Every client is answered while they ask at
// once.
TEST_F(TcpLinkTest, TheConnectionsOfOneAddressAreWatchedByOneWorker) {
  CConnectionParker& parker = service->Parker();
  const std::vector<const char*> addresses = {"127.0.0.5", "127.0.0.6"};
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (const char* address : addresses) {
    for (int i = 0; i < 4; ++i) clients.push_back(Connect("100,10,1,1||", address));
  }
  ASSERT_TRUE(Eventually([&] { return parker.Watched() == clients.size(); })) << parker.Watched() << " watched";
  std::set<int> homes;
  for (const char* address : addresses) {
    const std::set<int> workers = parker.WorkersWatching(address);
    EXPECT_EQ(workers.size(), 1u) << address;
    homes.insert(workers.begin(), workers.end());
  }
  EXPECT_EQ(homes.size(), std::min<std::size_t>(addresses.size(), CConnectionParker::kWorkers));
  for (int round = 0; round < 20; ++round) {
    for (auto& client : clients) client->Send("190||");
    for (auto& client : clients) ASSERT_EQ(client->Expect("191||"), "191||") << "round " << round;
  }
}

// Generated histories of clients that say hello, ask (one request or two in a buffer), take
// notices and leave, in any order: every client is answered, each one that said hello is either
// watched by the workers or the one kept alone, and once all have gone nothing is kept.
TEST_F(TcpLinkTest, ClientsComingAskingAndGoingInAnyOrderAreAllAnsweredAndNoneIsLeftBehind) {
  CConnectionParker& parker = service->Parker();
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    const auto draw = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int step = 0; step < 40; ++step) {
      const int action = clients.empty() ? 0 : draw(0, 4);
      if (action == 0 && clients.size() < 6) {
        clients.push_back(Connect("100,10,1,1||"));
      } else if (action <= 2) {
        LoopbackClient& client = *clients[static_cast<std::size_t>(draw(0, static_cast<int>(clients.size()) - 1))];
        const bool two = action == 2;
        client.Send(two ? "190||190||" : "190||");
        const std::string expected = two ? "191||191||" : "191||";
        ASSERT_EQ(client.Expect(expected), expected) << "seed " << seed << ", step " << step;
      } else if (action == 3) {
        Notify("0," + std::to_string(step), 201, CLIENT_CLASS_MONITOR);
        const std::string expected = "201,0," + std::to_string(step) + "||";
        for (auto& client : clients) ASSERT_EQ(client->Expect(expected), expected) << "seed " << seed << ", step " << step;
      } else {
        clients.erase(clients.begin() + draw(0, static_cast<int>(clients.size()) - 1));
        ASSERT_TRUE(service->WaitForClientCount(clients.size(), 5s)) << "seed " << seed << ", step " << step;
      }
      // Every client that has been answered waits either in a worker's set or alone on its thread.
      const auto accounted = [&] { return parker.Watched() + (parker.KeepsOneAlone() ? 1 : 0) == clients.size(); };
      ASSERT_TRUE(Eventually(accounted)) << "seed " << seed << ", step " << step << ": " << parker.Watched()
                                         << " watched, alone " << parker.KeepsOneAlone() << ", " << clients.size()
                                         << " clients";
    }
    // One client left: once it has asked alone a few times it is the one kept alone.
    while (clients.size() > 1) clients.pop_back();
    ASSERT_TRUE(service->WaitForClientCount(clients.size(), 5s)) << "seed " << seed;
    if (clients.empty()) clients.push_back(Connect("100,10,1,1||"));
    EXPECT_TRUE(AskUntilKeptAlone(*clients.front())) << "seed " << seed;
    clients.clear();
    ASSERT_TRUE(service->WaitForClientCount(0, 5s)) << "seed " << seed;
    EXPECT_TRUE(Eventually([&] { return parker.Watched() == 0 && !parker.KeepsOneAlone(); })) << "seed " << seed;
  }
}

// A client that keeps asking and does not take its answers waits for room on a thread of its
// own: the others are answered meanwhile, and once it goes it is ended and logged as leaving.
TEST_F(TcpLinkTest, AClientThatDoesNotTakeItsAnswersHoldsUpNoOtherClient) {
  service->Stop();
  auto settings = TestSettings(dir);
  settings.sendTimeout = 1h;
  Open(settings);
  auto stalled = std::make_unique<LoopbackClient>(port, 4096);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  stalled->Send("100,10,1,1||");
  ASSERT_EQ(stalled->ReadMessageStartingWith("10").rfind("101,", 0), 0u);
  auto keeper = Connect("100,10,1,0||");  // class 0: no monitoring notices
  auto other = Connect("100,10,1,0||");
  // Each request of the stalled client brings it a notice written with its answers: far more
  // than its socket holds, less than its outbox may hold.
  const std::string bulk(32 * 1024, 'v');
  std::atomic<int> asked{0};
  handler.onRequest = [&](int code) {
    if (code == 300) {
      service->NotifyClients(bulk, 201, CLIENT_CLASS_MONITOR);
      ++asked;
    }
  };
  std::string requests;
  for (int i = 0; i < 200; ++i) requests += "300||";
  stalled->Send(requests);
  ASSERT_TRUE(Eventually([&] { return asked.load() >= 100; }, 60s)) << asked.load() << " requests handled";
  for (int i = 0; i < 20; ++i) {
    for (auto* client : {keeper.get(), other.get()}) {
      client->Send("190||");
      ASSERT_EQ(client->Expect("191||", 30s), "191||") << "round " << i;
    }
  }
  EXPECT_FALSE(host.LogContains("dropped"));
  EXPECT_TRUE(service->WaitForClientCount(3, 5s));
  stalled.reset();  // unread data: the connection is reset
  EXPECT_TRUE(service->WaitForClientCount(2, 30s));
  EXPECT_TRUE(Eventually([&] { return host.LogContains(" left"); }, 30s));
  EXPECT_FALSE(host.LogContains("dropped"));
  keeper->Send("190||");
  EXPECT_EQ(keeper->Expect("191||"), "191||");
}

// Setting up a connection costs no thread: the first messages of connections that come one after
// another, say hello and ask (in the hello's buffer, or after its answer), are all handled on the
// few workers' threads, never on a thread made for the connection.
TEST_F(TcpLinkTest, ConnectionsThatSayHelloAndAskAreSetUpWithoutAThreadEach) {
  constexpr int kConnections = 40;
  std::mutex mutex;
  std::set<pid_t> handledOn;
  std::atomic<int> asked{0};
  handler.onRequest = [&](int code) {
    if (code != 300) return;
    std::lock_guard lock(mutex);
    handledOn.insert(::gettid());
    ++asked;
  };
  for (int i = 0; i < kConnections; ++i) {
    LoopbackClient client(port, 0, ("127.0.76." + std::to_string(1 + i % 8)).c_str());
    ASSERT_TRUE(client.Connected());
    if (i % 2 == 0) {
      client.Send("100,10,1,0||300||");
      EXPECT_EQ(client.Expect("101,10,1,0||", 30s), "101,10,1,0||") << i;
    } else {
      client.Send("100,10,1,0||");
      EXPECT_EQ(client.Expect("101,10,1,0||", 30s), "101,10,1,0||") << i;
      client.Send("300||");
    }
    // Handled before the client goes (the request has no answer).
    ASSERT_TRUE(Eventually([&] { return asked.load() == i + 1; }, 30s)) << i;
  }
  std::lock_guard lock(mutex);
  EXPECT_LE(handledOn.size(), static_cast<std::size_t>(CConnectionParker::kWorkers))
      << "requests of " << kConnections << " new connections handled on " << handledOn.size() << " threads";
}

// While an address's turn is held (here by the test, as by a connection of the address whose
// long buffer is being handled), that address's requests wait for it, and nobody else's do: the
// workers that serve everyone never wait for a turn. Once the turn is given back, the requests
// that waited are answered.
TEST_F(TcpLinkTest, RequestsWaitingForTheirAddresssTurnHoldUpNoOtherAddresssClients) {
  constexpr int kWaiting = 6;
  constexpr int kOthers = 8;
  const auto connectFrom = [&](const std::string& from) {
    auto client = std::make_unique<LoopbackClient>(port, 0, from.c_str());
    EXPECT_TRUE(client->Send("100,10,1,0||"));
    EXPECT_EQ(client->Expect("101,10,1,0||", 30s), "101,10,1,0||") << from;
    return client;
  };
  std::vector<std::unique_ptr<LoopbackClient>> waiting, others;
  for (int i = 0; i < kWaiting; ++i) waiting.push_back(connectFrom("127.0.72.1"));
  for (int i = 0; i < kOthers; ++i) others.push_back(connectFrom("127.0.73." + std::to_string(1 + i)));
  // Each client asks once, so that every one is watched by a worker (none kept alone).
  for (auto* group : {&waiting, &others}) {
    for (auto& client : *group) {
      client->Send("190||");
      ASSERT_EQ(client->Expect("191||", 30s), "191||");
    }
  }
  ASSERT_TRUE(Eventually([&] { return service->Parker().Watched() == kWaiting + kOthers; }, 30s))
      << service->Parker().Watched() << " watched";

  const auto turn = service->AddressTurn("127.0.72.1");
  turn->lock();
  // Every worker has connections of the held address to serve...
  for (auto& client : waiting) client->Send("190||");
  // ...and the others are answered meanwhile, round after round.
  for (int round = 0; round < 5; ++round) {
    for (auto& client : others) {
      client->Send("190||");
      const std::string answer = client->Expect("191||", 20s);
      if (answer != "191||") turn->unlock();  // a worker waits for the turn: the test ends here
      ASSERT_EQ(answer, "191||") << "round " << round;
    }
  }
  // Nothing comes before the address's turn (only a close would).
  EXPECT_FALSE(waiting.front()->ClosedByPeer(200ms));
  turn->unlock();
  for (auto& client : waiting) EXPECT_EQ(client->Expect("191||", 30s), "191||");
  // Served again afterwards like any other.
  for (auto& client : waiting) {
    client->Send("190||");
    EXPECT_EQ(client->Expect("191||", 30s), "191||");
  }
}

// Clients that pipeline requests and take their replies slowly, from a few addresses, cost no
// thread each: their replies wait for room with the outbox writer, and they are not read
// meanwhile. The other clients are answered all along, and once the slow ones read, every reply
// arrives whole and in order.
TEST_F(TcpLinkTest, ClientsThatTakeTheirRepliesSlowlyCostNoThreadEachAndHoldUpNoOtherClient) {
  Reopen([](ClientServiceSettings& settings) {
    settings.sendTimeout = 1h;  // no slow client is dropped during the test
    settings.lastWritesTime = 1s;
  });
  // The replies to each slow client's requests: more than its socket holds (the system lets a
  // socket hold at most 4 MiB unread), less than its outbox may.
  const std::string bulk(8192, 'v');
  struct BulkReplies : RequestHandler {
    explicit BulkReplies(const std::string& text) : reply("301," + text) {}
    bool HandleRequest(int code, std::string_view, RequestContext& context) override {
      if (code != 300) return false;
      context.Reply(reply);
      return true;
    }
    std::string reply;
  } bulkReplies(bulk);
  service->SetRequestHandler(&bulkReplies);
  constexpr int kAddresses = 4;
  constexpr int kPerAddress = 4;
  constexpr int kSlow = kAddresses * kPerAddress;
  constexpr int kRequestsEach = 640;
  const long before = ThreadCount();
  std::vector<std::unique_ptr<LoopbackClient>> slow;
  for (int i = 0; i < kSlow; ++i) {
    const std::string from = "127.0.74." + std::to_string(1 + i % kAddresses);
    slow.push_back(std::make_unique<LoopbackClient>(port, 4096, from.c_str()));
    slow.back()->Send("100,10,1,0||");
    ASSERT_EQ(slow.back()->Expect("101,10,1,0||", 30s), "101,10,1,0||") << i;
  }
  std::vector<std::unique_ptr<LoopbackClient>> others;
  for (int i = 0; i < 4; ++i) {
    const std::string from = "127.0.75." + std::to_string(1 + i);
    others.push_back(std::make_unique<LoopbackClient>(port, 0, from.c_str()));
    others.back()->Send("100,10,1,0||");
    ASSERT_EQ(others.back()->Expect("101,10,1,0||", 30s), "101,10,1,0||") << i;
  }
  std::string requests;
  for (int i = 0; i < kRequestsEach; ++i) requests += "300||";
  for (auto& client : slow) client->Send(requests);
  long most = 0;
  for (int round = 0; round < 10; ++round) {
    for (auto& client : others) {
      client->Send("190||");
      ASSERT_EQ(client->Expect("191||", 30s), "191||") << "round " << round;
    }
    most = std::max(most, ThreadCount());
  }
  // The workers, the intake, the outbox writer and its helpers: not a thread a slow client.
  EXPECT_LT(most, before + kSlow / 2) << before << " threads before";
  // Now they read: every reply arrives, whole and in order.
  std::string expected;
  for (int i = 0; i < kRequestsEach; ++i) expected += bulkReplies.reply + "||";
  for (auto& client : slow) ASSERT_EQ(client->Read(expected.size(), 60s), expected);
  EXPECT_FALSE(host.LogContains("dropped"));
  // And they are read again: a slow client that has caught up is answered.
  for (auto& client : slow) {
    client->Send("190||");
    EXPECT_EQ(client->Expect("191||", 30s), "191||");
  }
}

TEST_F(TcpLinkTest, RepliesAndNoticesOfOneBufferLeaveInTheOrderTheyWereMade) {
  auto client = Connect("100,10,1,1||");
  handler.onRequest = [this](int code) {
    if (code == 300) service->NotifyClients("N", 201, CLIENT_CLASS_ALL);
  };
  client->Send("310||300||310||");
  const std::string expected = "311,0,01/01/2000,1.0,test||201,N||311,0,01/01/2000,1.0,test||";
  EXPECT_EQ(client->Expect(expected), expected);
}

TEST_F(TcpLinkTest, MessagesFromTheReceiveThreadAndANotifierNeverInterleave) {
  auto client = Connect("100,10,1,1||");
  const std::string bulk(8 * 1024, 'n');
  constexpr int kRounds = 200;
  std::thread notifier([&] {
    for (int i = 0; i < kRounds; ++i) Notify(bulk, 201, CLIENT_CLASS_MONITOR);
  });
  std::string requests;
  for (int i = 0; i < 100; ++i) requests += "190||";
  for (int i = 0; i < kRounds / 100; ++i) client->Send(requests);
  notifier.join();
  const std::size_t total = kRounds * (bulk.size() + 6) + kRounds * 5;
  const std::string wire = client->Read(total, 20s);
  ASSERT_EQ(wire.size(), total);
  int keepAlives = 0;
  int notices = 0;
  for (std::size_t begin = 0, end; (end = wire.find("||", begin)) != std::string::npos; begin = end + 2) {
    const std::string message = wire.substr(begin, end - begin);
    if (message == "191") {
      ++keepAlives;
    } else {
      ASSERT_EQ(message, "201," + bulk) << "at byte " << begin;
      ++notices;
    }
  }
  EXPECT_EQ(keepAlives, kRounds);
  EXPECT_EQ(notices, kRounds);
}

TEST_F(TcpLinkTest, ANoticeToManyClientsReachesEachInOrderAlongsideTheirReplies) {
  constexpr int kClients = 48;  // enough for the notice to be written on several threads
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(Connect("100,10,1,1||"));
  constexpr int kNotices = 100;
  std::thread notifier([&] {
    for (int i = 0; i < kNotices; ++i) Notify(std::to_string(i) + ",1", 402, CLIENT_CLASS_MONITOR);
  });
  for (auto& client : clients) client->Send("310||");
  notifier.join();
  std::string notices;
  for (int i = 0; i < kNotices; ++i) notices += "402," + std::to_string(i) + ",1||";
  const std::string reply = "311,0,01/01/2000,1.0,test||";
  for (int i = 0; i < kClients; ++i) {
    std::string wire = clients[i]->Read(notices.size() + reply.size());
    const std::size_t at = wire.find(reply);
    ASSERT_NE(at, std::string::npos) << i;
    wire.erase(at, reply.size());
    EXPECT_EQ(wire, notices) << i;
  }
}

// The replies to a buffer are written after the dispatch has let go of the server lock: a
// client that does not take them ties up only its own receive thread.
class TcpSlowReaderTest : public TcpLinkTest {
 protected:
  void SetUp() override {
    ClientServiceSettings settings = TestSettings(dir);
    settings.sendTimeout = 60s;  // the stalled write outlasts the test unless something is wrong
    settings.lastWritesTime = 60s;  // and the stop lets a write under way finish
    Open(settings);
  }
};

TEST_F(TcpSlowReaderTest, RepliesWaitingForRoomDoNotHoldTheServerLock) {
  LoopbackClient stalled(port, 4096);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  auto other = Connect("100,10,1,1||");
  // Far more than the socket buffers hold, all queued for the stalled client by one dispatch.
  const std::string bulk(256 * 1024, 'v');
  std::atomic<bool> queued{false};
  handler.onRequest = [&](int code) {
    if (code != 320) return;
    for (int i = 0; i < 24; ++i) service->NotifyClients(bulk, 201, CLIENT_CLASS_SHUTDOWN);
    queued = true;
  };
  stalled.Send("100,10,1,3||320||");
  ASSERT_TRUE(Eventually([&] { return queued.load(); }));
  // Each answer needs the server lock, which the stalled write must not be holding.
  for (int i = 0; i < 3; ++i) {
    other->Send("190||");
    EXPECT_EQ(other->Expect("191||"), "191||");
  }
  EXPECT_FALSE(host.LogContains("dropped"));
}

TEST_F(TcpSlowReaderTest, TheExitNoticeFollowsAWriteStillUnderWayBeforeTheConnectionCloses) {
  LoopbackClient slow(port, 4096);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  const std::string bulk(256 * 1024, 'v');
  constexpr int kBulks = 24;
  std::atomic<bool> queued{false};
  handler.onRequest = [&](int code) {
    if (code != 320) return;
    for (int i = 0; i < kBulks; ++i) service->NotifyClients(bulk, 201, CLIENT_CLASS_SHUTDOWN);
    queued = true;
  };
  slow.Send("100,10,1,3||320||");
  ASSERT_TRUE(Eventually([&] { return queued.load(); }));
  // The receive thread is still writing the bulk: the exit notice waits behind it.
  Notify("Server exit", 103, CLIENT_CLASS_ALL);
  std::string wire;
  std::thread reader([&] { wire = slow.ReadUntilClosed(30s); });
  service->Stop();
  reader.join();
  const std::string hello = "101,10,1,0||";
  const std::string exitNotice = "103,Server exit||";
  ASSERT_EQ(wire.size(), hello.size() + kBulks * (bulk.size() + 6) + exitNotice.size());
  EXPECT_EQ(wire.substr(wire.size() - exitNotice.size()), exitNotice);
}

TEST_F(TcpSlowReaderTest, TooMuchWaitingForOneClientDropsIt) {
  LoopbackClient stalled(port, 4096);
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  auto other = Connect("100,10,1,1||");
  const std::string bulk(1024 * 1024, 'v');
  handler.onRequest = [&](int code) {
    if (code != 320) return;
    for (int i = 0; i < 9; ++i) service->NotifyClients(bulk, 201, CLIENT_CLASS_SHUTDOWN);
  };
  stalled.Send("100,10,1,3||320||");
  EXPECT_TRUE(stalled.ClosedByPeer(10s));
  EXPECT_TRUE(Eventually([&] { return host.LogContains("dropped"); }));
  EXPECT_TRUE(service->WaitForClientCount(1, 5s));
  other->Send("190||");
  EXPECT_EQ(other->Expect("191||"), "191||");
}

TEST_F(TcpLinkTest, StopWithThreeConnectedClientsIsClean) {
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Connect());
  // One of them in the middle of a failed login's wait.
  clients[2]->Send("104,||190||");
  Notify("Server exit", 103, CLIENT_CLASS_ALL);
  service->Stop();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(clients[i]->Expect("103,Server exit||"), "103,Server exit||");
    EXPECT_TRUE(clients[i]->ClosedByPeer());
  }
  EXPECT_TRUE(clients[2]->ClosedByPeer());
  EXPECT_EQ(Count(), 0u);
  LoopbackClient late(port);
  EXPECT_FALSE(late.Connected() && !late.ClosedByPeer(1s));
}

class TcpLoginTest : public TcpLinkTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gw::WriteAuthFile(dir.File("AuthFile.dat"),
                                  {gw::MakeAuthLine("alice", "correct horse", gw::scram::kMinIterations)}));
    ClientServiceSettings settings = TestSettings(dir);
    settings.loginFailureDelay = 1s;
    Open(settings);
  }

  // Sends the client's first message and returns the server's challenge (without code and "||").
  std::string Challenge(LoopbackClient& client, gw::scram::ClientExchange& exchange) {
    client.Send("104," + exchange.Start() + "||");
    std::string challenge = client.Read(4);
    EXPECT_EQ(challenge, "108,");
    while (challenge.size() < 6 || challenge.substr(challenge.size() - 2) != "||") {
      const std::string more = client.Read(1);
      if (more.empty()) break;
      challenge += more;
    }
    return challenge.substr(4, challenge.size() - 6);
  }

  // Failed logins spaced `spacing` apart, each answered after 50 ms of its own.
  void OpenWithFailureSpacing(std::chrono::milliseconds spacing) {
    Reopen([&](ClientServiceSettings& settings) {
      settings.loginFailureDelay = 50ms;
      settings.loginFailureSpacing = spacing;
    });
  }

  // `perAddress` connections from each of `addresses` addresses `network`.1, .2, ..., each
  // sending a bad proof.
  std::vector<std::unique_ptr<LoopbackClient>> BadProofsFrom(const std::string& network, int addresses,
                                                             int perAddress) {
    std::vector<std::unique_ptr<LoopbackClient>> flood;
    for (int address = 0; address < addresses; ++address) {
      const std::string from = network + std::to_string(address + 1);
      for (int i = 0; i < perAddress; ++i) {
        flood.push_back(std::make_unique<LoopbackClient>(port, 0, from.c_str()));
        EXPECT_TRUE(flood.back()->Connected());
        EXPECT_TRUE(flood.back()->Send("104,c=biws,r=x,p=AAAA||"));
      }
    }
    return flood;
  }

  // The refusals logged for clients of `network`.
  std::size_t RefusalsLoggedFrom(const std::string& network) {
    const auto log = host.Log();
    const std::string prefix = "Login refused (" + network;
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
  }

  // How many connections of `network` hold a failed login's answer.
  long HeldAnswersFrom(const std::string& network) {
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    return std::count_if(clients.begin(), clients.end(), [&](const CClientConnection* client) {
      return client->Session().heldLoginAnswer && client->Description().rfind(network, 0) == 0;
    });
  }

  // The answer to the operator's mistyped password sent from `from` ("" when none came within
  // `limit`, a hang guard, or the connection was closed without one).
  std::string MistypedPasswordAnswer(const char* from, std::chrono::milliseconds limit) {
    LoopbackClient client(port, 0, from);
    gw::scram::ClientExchange exchange("alice", "mistyped");
    const auto final = exchange.Finish(Challenge(client, exchange));
    if (!final) return "no challenge";
    client.Send("104," + *final + "||");
    return client.ReadMessage(limit);
  }

  // How long the operator's mistyped password waited for its refusal (at most `limit`).
  std::chrono::steady_clock::duration OperatorsMistypedPasswordWaits(std::chrono::milliseconds limit) {
    auto operatorClient = Connect();
    gw::scram::ClientExchange exchange("alice", "mistyped");
    const auto final = exchange.Finish(Challenge(*operatorClient, exchange));
    EXPECT_TRUE(final);
    const auto sent = std::chrono::steady_clock::now();
    operatorClient->Send("104," + final.value_or("") + "||");
    EXPECT_EQ(operatorClient->Expect(kRefused, limit), kRefused);
    return std::chrono::steady_clock::now() - sent;
  }
};

TEST_F(TcpLoginTest, RightPasswordGives105WithTheServerSignature) {
  auto client = Connect();
  gw::scram::ClientExchange exchange("alice", "correct horse");
  const auto final = exchange.Finish(Challenge(*client, exchange));
  ASSERT_TRUE(final);
  client->Send("104," + *final + "||");
  const std::string answer = client->Read(4 + 2 + 44 + 2);
  ASSERT_EQ(answer.rfind("105,v=", 0), 0u) << answer;
  EXPECT_TRUE(exchange.Verify(answer.substr(4, answer.size() - 6)));
  client->Send("517,5||190||");
  EXPECT_EQ(client->Expect("191||"), "191||");
  ServerLockGuard lock(host);
  EXPECT_EQ(handler.calls, std::vector<std::string>{"517|5|in"});  // past the login rule
}

// Logins under way before a hello have a share of the places (two of 32), shared by address: a
// login beyond it closes the newest login under way of the address holding most, when that
// address keeps more than the asker's then; else it waits, two of an address at most (a third is
// refused as a hello beyond its share is), and the places that come free go to the waiting
// logins first in the turns: an address that has had no turn first, then the address whose turn
// is longest past, the newest login first. Logins under way here keep their places however long
// their proofs take.
TEST_F(TcpLoginTest, LoginsUnderWayBeforeAHelloHoldTheirShareOfPlacesByAddress) {
  Reopen([](ClientServiceSettings& settings) {
    settings.maxConnections = 32;
    settings.loginProofGrace = 1h;
  });
  ASSERT_EQ(LoginUnderWayPlaces(32), 2);
  const std::string first = "104,n,,n=x,r=abcdefgh||";
  const std::string noRoom = NoRoomReply(HelloPlace::LoggedInUser);
  const auto begin = [&](const char* from) {
    auto client = std::make_unique<LoopbackClient>(port, 0, from);
    EXPECT_TRUE(client->Connected());
    client->Send(first);
    return client;
  };
  const auto challenged = [](LoopbackClient& client) { return client.ReadMessage(30s).rfind("108,r=abcdefgh", 0) == 0; };
  const auto waiting = [&](int count) {
    return Eventually(
        [&] {
          ServerLockGuard lock(host);
          int waits = 0;
          for (const auto* client : service->Clients()) waits += client->Session().loginWaitsForPlace ? 1 : 0;
          return waits == count;
        },
        30s);
  };
  auto a1 = begin("127.0.10.1");
  EXPECT_TRUE(challenged(*a1));
  auto a2 = begin("127.0.10.1");
  EXPECT_TRUE(challenged(*a2));
  // The share is full: two more of the address wait, the next is refused.
  auto a3 = begin("127.0.10.1");
  ASSERT_TRUE(waiting(1));  // a3 waits before a4
  auto a4 = begin("127.0.10.1");
  ASSERT_TRUE(waiting(2));
  auto a5 = begin("127.0.10.1");
  EXPECT_EQ(a5->ReadMessage(5s), noRoom);
  EXPECT_TRUE(a5->ClosedByPeer());
  EXPECT_TRUE(host.LogContains("2 logins under way before a hello are the most allowed"));
  // Another address holds none, and has its turn first: the newest of the first address's
  // makes room.
  auto b1 = begin("127.0.10.2");
  EXPECT_TRUE(challenged(*b1));
  EXPECT_TRUE(a2->ClosedByPeer());
  // Now each holds one: a third address, which has had no turn, waits before the first address's.
  auto c1 = begin("127.0.10.3");
  ASSERT_TRUE(waiting(3));
  // A login whose client has gone gives its place back: to the third address first.
  a1.reset();
  EXPECT_TRUE(challenged(*c1));
  // Then to the first address, which has had its turn: its newest login.
  b1.reset();
  const std::string fourth = a4->ReadMessage(30s);
  EXPECT_EQ(fourth.rfind("108,r=abcdefgh", 0), 0u) << fourth;
  EXPECT_FALSE(a3->ClosedByPeer(50ms));
  EXPECT_EQ(a3->ReadMessage(50ms), "");  // still waiting
}

// The places kept from monitoring clients without login are open to a user who logged in.
TEST_F(TcpLoginTest, AUserWhoLoggedInRegistersWhenMonitoringClientsHoldTheirPlaces) {
  service->Stop();
  ClientServiceSettings settings = TestSettings(dir);
  settings.maxConnections = 4;
  Open(settings);
  std::vector<std::unique_ptr<LoopbackClient>> monitors;
  for (int i = 0; i < MonitorPlaces(settings.maxConnections); ++i) monitors.push_back(Connect("100,10,1,1||"));
  LoopbackClient refused(port);
  refused.Send("100,10,1,1||");
  EXPECT_EQ(refused.ReadMessage(5s), "102,87,No room for another monitoring client");

  auto user = Connect();
  gw::scram::ClientExchange exchange("alice", "correct horse");
  const auto final = exchange.Finish(Challenge(*user, exchange));
  ASSERT_TRUE(final);
  user->Send("104," + *final + "||");
  ASSERT_EQ(user->ReadMessage(5s).rfind("105,v=", 0), 0u);
  user->Send("100,10,1,1||");
  EXPECT_EQ(user->ReadMessage(5s), "101,10,1,0");
}

// A client that logs in before its hello (the way into the places kept for users who logged in)
// is no silent connection: a storm of connections that say nothing pushes out the silent ones,
// never it, while its exchange runs and after it, until its hello.
TEST_F(TcpLoginTest, AClientLoggingInBeforeItsHelloIsNotPushedOutForSilentOnes) {
  service->Stop();
  ClientServiceSettings settings = TestSettings(dir);
  settings.maxConnections = 2;
  Open(settings);
  auto user = Connect();
  gw::scram::ClientExchange exchange("alice", "correct horse");
  const std::string challenge = Challenge(*user, exchange);
  std::vector<std::unique_ptr<LoopbackClient>> storm;
  // Each connection beyond the places needs one pushed out; the oldest silent one goes.
  const auto silentConnection = [&] {
    storm.push_back(std::make_unique<LoopbackClient>(port));
    ASSERT_TRUE(storm.back()->Connected());
    if (storm.size() == 1) {
      ASSERT_TRUE(service->WaitForClientCount(2, 5s));
    } else {
      ASSERT_TRUE(storm[storm.size() - 2]->ClosedByPeer());
    }
  };
  for (int i = 0; i < 3; ++i) silentConnection();
  const auto final = exchange.Finish(challenge);
  ASSERT_TRUE(final);
  ASSERT_TRUE(user->Send("104," + *final + "||"));
  ASSERT_EQ(user->ReadMessage(5s).rfind("105,v=", 0), 0u);
  for (int i = 0; i < 2; ++i) silentConnection();
  user->Send("100,10,1,1||");
  EXPECT_EQ(user->ReadMessage(5s), "101,10,1,0");
}

// Every place is taken by connections whose login's first message waits for its dispatch (each
// address's turn is held here): a newcomer pushes out one of the address with most such, never
// the operator's; once the turns are free the operator gets its challenge.
TEST_F(TcpLoginTest, ANewcomerPushesOutAWaitingLoginOfTheAddressWithMostNotTheOperators) {
  Reopen([](ClientServiceSettings& settings) { settings.maxConnections = 4; });
  const auto operatorsTurn = service->AddressTurn("127.0.17.1");
  const auto attackersTurn = service->AddressTurn("127.0.17.2");
  operatorsTurn->lock();
  attackersTurn->lock();
  const auto loginFrom = [&](const char* from, const std::string& first) {
    auto client = std::make_unique<LoopbackClient>(port, 0, from);
    EXPECT_TRUE(client->Send("104," + first + "||"));
    EXPECT_TRUE(Eventually([&] { return Listed(*client); }, 30s));
    return client;
  };
  gw::scram::ClientExchange exchange("alice", "correct horse");
  auto operatorClient = loginFrom("127.0.17.1", exchange.Start());
  std::vector<std::unique_ptr<LoopbackClient>> attackers;
  for (int i = 0; i < 3; ++i) attackers.push_back(loginFrom("127.0.17.2", "n,,n=x,r=attack" + std::to_string(i)));
  LoopbackClient newcomer(port, 0, "127.0.17.3");
  const auto attackersClosed = [&] {
    return std::count_if(attackers.begin(), attackers.end(), [](const auto& attacker) { return attacker->ClosedByPeer(20ms); });
  };
  EXPECT_TRUE(Eventually([&] { return attackersClosed() >= 1; }, 30s));
  EXPECT_TRUE(Eventually([&] { return Listed(newcomer); }, 30s));
  EXPECT_FALSE(operatorClient->ClosedByPeer(1s));  // nothing comes before its turn: only a close
  EXPECT_EQ(attackersClosed(), 1);
  operatorsTurn->unlock();
  attackersTurn->unlock();
  EXPECT_EQ(operatorClient->ReadMessage(30s).rfind("108,", 0), 0u);
}

// The last resort, when every place holds a failed login waiting for its answer, closes the
// newest failure of the address that has most: an operator who mistyped its password beside a
// guesser of its address stays when the guesser has failed after it, though the guesser's
// connection is the older.
TEST_F(TcpLoginTest, TheLastResortClosesTheNewestFailureOfTheAddressWithMostNotTheNewestConnection) {
  constexpr int kPlaces = 32;
  Reopen([](ClientServiceSettings& settings) {
    settings.loginFailureDelay = 1h;  // every answer waits beyond the test
    settings.maxConnections = kPlaces;
  });
  ASSERT_GE(LoginUnderWayPlaces(kPlaces), 2);
  const auto answersWaiting = [&] {
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    return std::count_if(clients.begin(), clients.end(),
                         [](const CClientConnection* client) { return client->Session().heldLoginAnswer; });
  };
  LoopbackClient guesser(port, 0, "127.0.18.1");
  gw::scram::ClientExchange guess("alice", "guess");
  const auto guessProof = guess.Finish(Challenge(guesser, guess));
  LoopbackClient operatorClient(port, 0, "127.0.18.1");
  gw::scram::ClientExchange mistyped("alice", "mistyped");
  const auto mistypedProof = mistyped.Finish(Challenge(operatorClient, mistyped));
  ASSERT_TRUE(guessProof && mistypedProof);
  ASSERT_TRUE(operatorClient.Send("104," + *mistypedProof + "||"));
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == 1; }, 30s));
  ASSERT_TRUE(guesser.Send("104," + *guessProof + "||"));
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == 2; }, 30s));
  std::vector<std::unique_ptr<LoopbackClient>> others;
  for (int i = 0; i < kPlaces - 2; ++i) {
    const std::string from = "127.0.19." + std::to_string(i + 1);
    others.push_back(std::make_unique<LoopbackClient>(port, 0, from.c_str()));
    ASSERT_TRUE(others.back()->Send("104,c=biws,r=x,p=AAAA||"));
  }
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == kPlaces; }, 60s));
  LoopbackClient newcomer(port, 0, "127.0.18.2");
  EXPECT_TRUE(guesser.ClosedByPeer(30s));
  EXPECT_TRUE(Eventually([&] { return Listed(newcomer); }, 30s));
  EXPECT_FALSE(operatorClient.ClosedByPeer(1s));  // its answer waits an hour: only a close comes
  EXPECT_TRUE(Listed(operatorClient));
}

// The last resort, when every place holds a failed login waiting for its answer, closes first the
// connection that has failed most often, whatever order the addresses come in: a guesser of the
// operator's address that fails again on its connection goes before the operator's mistyped
// password, newer though the operator's failure is; and when each address has one answer
// waiting, so does a guesser of another address before the operator's, whose address comes first.
// Every answer the test needs waiting is booked a whole failure delay after the state is set up:
// each guesser sends its second proof with its first, so the second failure follows its first
// answer at once, and the operator's proof is worked out beforehand. What follows is a handful of
// requests, far inside the delay however slow the machine; each step waits for what it is shown,
// counting no connection closed to make room (it stays listed until its thread has ended).
TEST_F(TcpLoginTest, TheLastResortClosesTheConnectionThatFailedMostOftenBeforeTheOperators) {
  constexpr int kPlaces = 32;
  constexpr auto kDelay = 15s;  // between failure answers of an address
  Reopen([&](ClientServiceSettings& settings) {
    settings.loginFailureDelay = kDelay;
    settings.loginFailureSpacing = 1ms;
    settings.maxConnections = kPlaces;
  });
  const auto waitingWith = [&](int failures) {
    ServerLockGuard lock(host);
    const auto& clients = service->Clients();
    // A connection closed to make room stays listed until its thread has ended: it counts no more.
    return std::count_if(clients.begin(), clients.end(), [failures](const CClientConnection* client) {
      return !client->Evicted() && client->Session().heldLoginAnswer && client->Session().loginFailures >= failures;
    });
  };
  const auto failedTwice = [&] { return waitingWith(2); };
  const auto answersWaiting = [&] { return waitingWith(1); };
  // A guesser of the operator's address and 29 of others ("127.0.19.n" sort after it) each fail
  // twice on one connection.
  constexpr char kOperatorsAddress[] = "127.0.18.1";
  constexpr char kBadProof[] = "104,c=biws,r=x,p=AAAA||";
  const std::string twice = std::string(kBadProof) + kBadProof;
  // The operator's exchange has its challenge before the guessers' first answers come.
  LoopbackClient operatorClient(port, 0, kOperatorsAddress);
  gw::scram::ClientExchange mistyped("alice", "mistyped");
  const auto proof = mistyped.Finish(Challenge(operatorClient, mistyped));
  ASSERT_TRUE(proof);
  std::vector<std::unique_ptr<LoopbackClient>> guessers;
  guessers.push_back(std::make_unique<LoopbackClient>(port, 0, kOperatorsAddress));
  for (int i = 1; i < kPlaces - 2; ++i) {
    guessers.push_back(std::make_unique<LoopbackClient>(port, 0, ("127.0.19." + std::to_string(i)).c_str()));
  }
  LoopbackClient once(port, 0, "127.0.20.1");
  for (auto& guesser : guessers) ASSERT_TRUE(guesser->Send(twice));
  ASSERT_TRUE(Eventually([&] { return failedTwice() == kPlaces - 2; }, 120s)) << failedTwice();
  ASSERT_TRUE(operatorClient.Send("104," + *proof + "||"));
  // The last place: a guesser that failed once, newest of all.
  ASSERT_TRUE(once.Send(kBadProof));
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == kPlaces; }, 60s)) << answersWaiting();
  // Two answers wait on the operator's address: its guesser, which failed more often, goes.
  LoopbackClient first(port, 0, "127.0.21.1");
  EXPECT_TRUE(guessers.front()->ClosedByPeer(30s));
  EXPECT_TRUE(Eventually([&] { return Listed(first); }, 30s));
  ASSERT_TRUE(first.Send(kBadProof));  // it too holds a failed login now
  ASSERT_TRUE(Eventually([&] { return answersWaiting() == kPlaces; }, 30s)) << answersWaiting();
  // One answer waits on every address: a guesser that failed twice goes, not the operator.
  LoopbackClient second(port, 0, "127.0.21.2");
  EXPECT_TRUE(Eventually([&] { return Listed(second); }, 30s));
  EXPECT_EQ(failedTwice(), kPlaces - 4);
  EXPECT_FALSE(operatorClient.ClosedByPeer(1s));  // its answer comes after the test: only a close could
  EXPECT_TRUE(Listed(operatorClient));
  EXPECT_TRUE(Listed(once));
}

// Failed logins whose peers have gone give their turns back: after a flood of bad proofs from
// many addresses, each closed at once, an operator's mistyped password is answered after its own
// address's delay, not behind every answer the flood had booked.
TEST_F(TcpLoginTest, AFloodOfFailedLoginsThatClosedDoesNotDelayTheNextAnswer) {
  constexpr auto kSpacing = 500ms;
  constexpr int kAddresses = 5;
  constexpr int kPerAddress = CLoginThrottle::kMostHeldPerAddress;
  OpenWithFailureSpacing(kSpacing);
  auto flood = BadProofsFrom("127.0.5.", kAddresses, kPerAddress);
  // Each one's failure is booked as its proof is handled (or, beyond the answers that may wait
  // in all, its connection closed), before the server sees the close.
  ASSERT_TRUE(Eventually([&] { return RefusalsLoggedFrom("127.0.5.") == flood.size(); }, 10s))
      << RefusalsLoggedFrom("127.0.5.");
  flood.clear();
  ASSERT_TRUE(service->WaitForClientCount(0, 30s));
  const auto floodBooked = kSpacing * kAddresses * kPerAddress;
  EXPECT_LT(OperatorsMistypedPasswordWaits(2 * floodBooked), floodBooked / 2);
}

// Failed logins whose peers stay open: 12 addresses each keep their eight bad proofs waiting.
// The answers of all addresses booked at once are bounded, and the failures beyond them wait
// their turns going round the addresses, so an operator's mistyped password (of an address with
// none booked) is answered in its turn, a round of the addresses and the bound's overall slots
// later, not behind every answer the flood would have booked; the flood's connections all wait
// for their answers. The
// flood's refusals stay within the log budget that all clients without a login share, so that
// the log shows when every proof has been handled.
TEST_F(TcpLoginTest, FailedLoginsHeldOpenFromManyAddressesDelayTheOperatorABoundedTime) {
  constexpr auto kSpacing = 250ms;
  constexpr int kAddresses = 12;
  constexpr int kPerAddress = CLoginThrottle::kMostHeldPerAddress;
  static_assert(kAddresses * kPerAddress <= kStrangerBurst);
  static_assert(kAddresses * kPerAddress > 2 * CLoginThrottle::kMostHeldInAll);
  OpenWithFailureSpacing(kSpacing);
  const auto flood = BadProofsFrom("127.0.9.", kAddresses, kPerAddress);
  // Every proof of the flood has been handled: each has its answer booked, or its connection
  // closed, before the operator's comes.
  const auto floodBooked = kSpacing * kAddresses * kPerAddress;
  ASSERT_TRUE(Eventually([&] { return RefusalsLoggedFrom("127.0.9.") == flood.size(); }, 60s))
      << RefusalsLoggedFrom("127.0.9.");

  const auto waited = OperatorsMistypedPasswordWaits(2 * floodBooked);
  std::printf("the operator's mistyped password answered after %.3f s\n", std::chrono::duration<double>(waited).count());
  // Between the bound's slots and every answer the flood booked.
  EXPECT_LT(waited, (kSpacing * CLoginThrottle::kMostHeldInAll + floodBooked) / 2);
  // None of the flood's connections was closed without its answer.
  ServerLockGuard lock(host);
  const auto& clients = service->Clients();
  EXPECT_EQ(std::count_if(clients.begin(), clients.end(),
                          [](const CClientConnection* client) { return client->Description().rfind("127.0.9.", 0) == 0; }),
            kAddresses * kPerAddress);
}

// Guessers that keep bad proofs waiting for their answers: `perAddress` connections from each of
// `addresses` addresses `network`1, 2, ..., each sending the next guess as soon as one is answered,
// and guessing again on a new connection when one is closed, until destroyed. Counts the answers
// they get.
class Guessers {
 public:
  Guessers(int port, const std::string& network, int addresses, int perAddress)
      : m_port(port), m_network(network), m_perAddress(perAddress) {
    for (int address = 0; address < addresses; ++address) {
      for (int i = 0; i < perAddress; ++i) Open(static_cast<std::size_t>(address * perAddress + i));
    }
    m_thread = std::thread([this] { Run(); });
  }
  ~Guessers() {
    m_stop = true;
    m_thread.join();
  }
  int Answers() const { return m_answers.load(); }

 private:
  static constexpr char kGuess[] = "104,c=biws,r=x,p=AAAA||";
  void Open(std::size_t i) {
    if (m_peers.size() <= i) m_peers.resize(i + 1);
    if (m_received.size() <= i) m_received.resize(i + 1);
    const std::string from = m_network + std::to_string(i / static_cast<std::size_t>(m_perAddress) + 1);
    m_peers[i] = std::make_unique<LoopbackClient>(m_port, 0, from.c_str());
    m_received[i].clear();
    m_peers[i]->Send(kGuess);
  }
  void Run() {
    char buffer[4096];
    while (!m_stop.load()) {
      std::vector<pollfd> ready;
      for (const auto& peer : m_peers) ready.push_back({peer->Handle(), POLLIN, 0});
      if (::poll(ready.data(), ready.size(), 10) <= 0) continue;
      for (std::size_t i = 0; i < m_peers.size(); ++i) {
        if (!(ready[i].revents & POLLIN)) continue;
        const ssize_t got = ::recv(m_peers[i]->Handle(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0) {
          Open(i);  // closed without its answer: the address guesses again on a new connection
          continue;
        }
        if (got < 0) continue;
        m_received[i].append(buffer, static_cast<std::size_t>(got));
        for (std::size_t at; (at = m_received[i].find(kRefused)) != std::string::npos;) {
          m_received[i].erase(0, at + std::string(kRefused).size());
          ++m_answers;
          m_peers[i]->Send(kGuess);  // the next guess at once
        }
      }
    }
  }

  int m_port;
  std::string m_network;
  int m_perAddress;
  std::vector<std::unique_ptr<LoopbackClient>> m_peers;
  std::vector<std::string> m_received;
  std::atomic<int> m_answers{0};
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// 32 addresses keep eight bad proofs each waiting for their answers, each sending the next as
// soon as one is answered (on a new connection when one is closed), so that every answer that may
// be booked at once stays booked. The
// operator's mistyped password still gets its answer, in its turn, whether it comes from an
// address of its own or from one of the flood's (behind that address's own failures).
TEST_F(TcpLoginTest, TheOperatorsMistypedPasswordIsAnsweredWhileManyAddressesHoldFailedLogins) {
  constexpr int kAddresses = 32;
  constexpr int kPerAddress = CLoginThrottle::kMostHeldPerAddress;
  static_assert(kAddresses >= CLoginThrottle::kMostHeldInAll);
  Reopen([](ClientServiceSettings& settings) {
    settings.loginFailureDelay = 300ms;
    settings.loginFailureSpacing = 20ms;
    settings.maxConnections = kAddresses * kPerAddress + 16;
  });
  Guessers flood(port, "127.0.11.", kAddresses, kPerAddress);
  // Every answer that may be booked at once is held by the flood before the operators come.
  ASSERT_TRUE(Eventually([&] { return HeldAnswersFrom("127.0.11.") >= CLoginThrottle::kMostHeldInAll; }, 60s))
      << HeldAnswersFrom("127.0.11.");
  // From one of the flood's addresses, while operators of addresses of their own come one after
  // another (each a new chance to find every answer booked).
  std::string fromFlood;
  std::thread flooded([&] { fromFlood = MistypedPasswordAnswer("127.0.11.1", 120s); });
  for (const char* from : {"127.0.12.1", "127.0.12.2", "127.0.12.3"}) {
    EXPECT_EQ(MistypedPasswordAnswer(from, 60s), "106,Invalid username/password") << from;
  }
  flooded.join();
  EXPECT_EQ(fromFlood, "106,Invalid username/password");
}

// 64 addresses keep eight bad proofs each waiting for their answers, guessing again as each is
// answered. An operator who has said hello mistypes its password: its address has no answer
// booked and its failure comes first in the turns, so it waits for one booked answer to come due
// and then behind at most the answers that may be booked at once; its own answer never queues
// behind other connections' (counted: the flood's answers given meanwhile).
TEST_F(TcpLoginTest, TheMistypedPasswordOfAClientThatSaidHelloIsAnsweredBehindNoMoreThanTheBookedAnswers) {
  constexpr int kAddresses = 64;
  constexpr int kPerAddress = CLoginThrottle::kMostHeldPerAddress;
  Reopen([](ClientServiceSettings& settings) {
    settings.loginFailureDelay = 1s;
    settings.loginFailureSpacing = 100ms;
    settings.maxConnections = 256;
  });
  Guessers flood(port, "127.0.14.", kAddresses, kPerAddress);
  ASSERT_TRUE(Eventually([&] { return HeldAnswersFrom("127.0.14.") >= CLoginThrottle::kMostHeldInAll; }, 60s))
      << HeldAnswersFrom("127.0.14.");
  for (int i = 0; i < 3; ++i) {
    const std::string from = "127.0.15." + std::to_string(i + 1);
    LoopbackClient operatorClient(port, 0, from.c_str());
    operatorClient.Send("100,10,1,1||");
    ASSERT_EQ(operatorClient.ReadMessage(60s), "101,10,1,0");
    gw::scram::ClientExchange exchange("alice", "mistyped");
    const auto final = exchange.Finish(Challenge(operatorClient, exchange));
    ASSERT_TRUE(final);
    const int before = flood.Answers();
    const auto sent = std::chrono::steady_clock::now();
    operatorClient.Send("104," + *final + "||");
    EXPECT_EQ(operatorClient.ReadMessage(60s), "106,Invalid username/password");
    const int between = flood.Answers() - before;
    std::printf("the mistyped password answered after %.3f s, %d answers of the flood between\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), between);
    // The answers booked before it, and those given before the proof that the flood's readers,
    // slowed by a crowded machine, count only after it was sent (up to a dozen seen at load 12).
    // Queued behind the line of waiting failures, it came behind 67 and more.
    EXPECT_LE(between, 2 * CLoginThrottle::kMostHeldInAll - 4);
  }
}

// A right password is never held behind failures. The operator's own address has every answer
// it may book waiting (an hour apart here) and more failures waiting their turns in the line:
// the operator who types the password right from that address is logged in at once, while none
// of the address's failures has been answered yet.
TEST_F(TcpLoginTest, TheOperatorLogsInFromAnAddressWhoseFailedLoginsWaitForTheirAnswers) {
  constexpr int kFailures = CLoginThrottle::kMostHeldPerAddress + 2;  // within the address's log budget
  Reopen([](ClientServiceSettings& settings) { settings.loginFailureDelay = 1h; });
  const auto flood = BadProofsFrom("127.0.13.", 1, kFailures);
  ASSERT_TRUE(Eventually([&] { return RefusalsLoggedFrom("127.0.13.") == flood.size(); }, 60s))
      << RefusalsLoggedFrom("127.0.13.");

  LoopbackClient operatorClient(port, 0, "127.0.13.1");
  gw::scram::ClientExchange exchange("alice", "correct horse");
  const auto final = exchange.Finish(Challenge(operatorClient, exchange));
  ASSERT_TRUE(final);
  operatorClient.Send("104," + *final + "||");
  const std::string answer = operatorClient.ReadMessage(60s);  // a hang guard: the address's answers are hours away
  ASSERT_EQ(answer.rfind("105,v=", 0), 0u) << answer;
  EXPECT_TRUE(exchange.Verify(answer.substr(4)));
  for (const auto& failure : flood) EXPECT_EQ(failure->Read(1, 1ms), "");
}

// A failed login's answer waits out the delay without holding the server: a bystander is answered
// meanwhile, and the lock is free. The delay is long enough for a loaded machine to answer the
// bystander within it.
TEST_F(TcpLoginTest, WrongPasswordWaitsTheDelayWithoutHoldingTheServer) {
  constexpr auto kDelay = 5s;
  Reopen([&](ClientServiceSettings& settings) { settings.loginFailureDelay = kDelay; });
  auto attacker = Connect();
  auto bystander = Connect();
  gw::scram::ClientExchange exchange("alice", "wrong");
  const auto final = exchange.Finish(Challenge(*attacker, exchange));
  ASSERT_TRUE(final);
  const auto sent = std::chrono::steady_clock::now();
  attacker->Send("104," + *final + "||190||");

  // Meanwhile the server answers others, and its lock is free.
  bystander->Send("190||");
  EXPECT_EQ(bystander->Expect("191||"), "191||");
  EXPECT_LT(std::chrono::steady_clock::now() - sent, kDelay);
  {
    // Had the waiting connection kept the lock, this would come only after its answer.
    std::lock_guard lock(host.Lock());
    EXPECT_EQ(attacker->Read(1, 1ms), "");
  }
  const std::string answer = std::string(kRefused) + "191||";
  EXPECT_EQ(attacker->Expect(answer, 2 * kDelay), answer);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, kDelay);
}

TEST_F(TcpLoginTest, CapturedExchangeReplayedOnANewConnectionFails) {
  std::string captured;
  {
    auto victim = Connect();
    gw::scram::ClientExchange exchange("alice", "correct horse");
    captured = exchange.Finish(Challenge(*victim, exchange)).value_or("");
    victim->Send("104," + captured + "||");
    ASSERT_EQ(victim->Read(6), "105,v=");
  }
  ASSERT_TRUE(service->WaitForClientCount(0, 5s));
  auto attacker = Connect();
  gw::scram::ClientExchange replay("alice", "");
  Challenge(*attacker, replay);
  attacker->Send("104," + captured + "||517,5||");
  const std::string answer = std::string(kRefused) + "904||";
  EXPECT_EQ(attacker->Expect(answer), answer);
}

TEST_F(TcpLinkTest, PortTakenByAnotherProgramMeansSharedMemoryMode) {
  // This fixture's service listens on `port` already.
  ClientServiceSettings settings = TestSettings(dir);
  FakeHost otherHost;
  CClientService second(otherHost, settings);
  EXPECT_EQ(second.OpenTcpLink(port), 0);
  ServerLockGuard lock(otherHost);
  EXPECT_TRUE(second.LocalMode());
  EXPECT_FALSE(second.TcpMode());
  EXPECT_EQ(otherHost.sharedMemorySwitches, 1);
  EXPECT_EQ(otherHost.Messages(),
            std::vector<std::string>{"TCPIP port test failed.  TCPIP may not be properly initialized. [64]"});
  // The log names the call that failed and its error, and what the clients get instead.
  const std::string said = "TCP port " + std::to_string(port) + " cannot be listened on (bind: " +
                           std::strerror(EADDRINUSE) + "): clients are served through shared memory";
  EXPECT_TRUE(otherHost.LogContains(said)) << ::testing::PrintToString(otherHost.Log());
}

TEST_F(TcpLinkTest, SwitchToSharedMemoryWaitsForTcpClientsAndThenClosesTheListener) {
  {
    auto client = Connect();
    EXPECT_EQ(service->UseSharedMemory(), 0);
    ServerLockGuard lock(host);
    EXPECT_TRUE(service->TcpMode());
  }
  ASSERT_TRUE(service->WaitForClientCount(0, 5s));
  EXPECT_EQ(service->UseSharedMemory(), 1);
  // The listening socket goes: a new connection is refused or closed at once.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  bool refused = false;
  while (!refused && std::chrono::steady_clock::now() < deadline) {
    LoopbackClient late(port);
    refused = !late.Connected() || late.ClosedByPeer(200ms);
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(TcpLinkTest, SelfTestConnectionDoesNotStay) {
  service->Stop();
  ClientServiceSettings settings = TestSettings(dir);
  settings.selfTestDelay = 0ms;
  settings.selfTestHold = 300ms;
  Open(settings);
  EXPECT_TRUE(service->WaitForClientCount(1, 5s));  // the self-test's own connection
  service->WaitForSelfTest();
  EXPECT_TRUE(service->WaitForClientCount(0, 5s));
  ServerLockGuard lock(host);
  EXPECT_TRUE(service->TcpMode());
  EXPECT_EQ(host.sharedMemorySwitches, 0);
}

}  // namespace
