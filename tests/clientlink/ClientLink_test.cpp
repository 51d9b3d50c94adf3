// The client's link against a real headless gwserver on the simulated UPS (upssim), offscreen:
// registration, a UPS event, the login, the server's stop and its silence, and the local
// shared-memory link. Over TCP a relay between the two records what the client sends and when
// the server last spoke.
#include "client/app/KeepAliveTimer.h"
#include "client/app/ServerLink.h"
#include "client/app/tests/LinkTestSupport.h"
#include "server/model/AuthFile.h"
#include "server/service/tests/LoopbackClient.h"

#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using gw::test::PumpUntil;

// Forwards one client connection to the server and back, on a thread of its own, and keeps
// what the client sent (whole messages) and how many keep-alives it sent since the server last
// sent anything.
class RecordingRelay {
 public:
  explicit RecordingRelay(int serverPort) : m_serverPort(serverPort) {
    m_listen = gw::test::ListenOnLoopback(m_port);
    if (m_listen < 0) return;
    ::pipe2(m_stop, O_CLOEXEC);
    m_thread = std::thread([this] { Run(); });
  }
  ~RecordingRelay() {
    if (m_thread.joinable()) {
      static_cast<void>(::write(m_stop[1], "x", 1));
      m_thread.join();
    }
    for (int fd : {m_listen, m_stop[0], m_stop[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  RecordingRelay(const RecordingRelay&) = delete;
  RecordingRelay& operator=(const RecordingRelay&) = delete;

  int Port() const { return m_port; }
  std::vector<std::string> ClientMessages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
  }
  int KeepAlivesSinceServerSpoke() const {
    std::lock_guard lock(m_mutex);
    return m_keepAlivesSinceServer;
  }

 private:
  void Run() {
    pollfd accept[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (::poll(accept, 2, -1) <= 0 || accept[1].revents) return;
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(m_serverPort));
    if (client >= 0 && server >= 0 &&
        ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      Forward(client, server);
    }
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }
  void Forward(int client, int server) {
    std::string pending;
    char buffer[8192];
    for (;;) {
      pollfd watch[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
      if (::poll(watch, 3, -1) < 0 || watch[2].revents) return;
      if (watch[0].revents) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0 || ::send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::lock_guard lock(m_mutex);
        for (std::size_t at; (at = pending.find("||")) != std::string::npos;) {
          m_messages.push_back(pending.substr(0, at));
          if (m_messages.back() == "190") ++m_keepAlivesSinceServer;
          pending.erase(0, at + 2);
        }
      }
      if (watch[1].revents) {
        const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
        if (n <= 0 || ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
        std::lock_guard lock(m_mutex);
        m_keepAlivesSinceServer = 0;
      }
    }
  }

  int m_serverPort;
  int m_listen = -1;
  int m_port = 0;  // set with m_listen
  int m_stop[2] = {-1, -1};
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_messages;
  int m_keepAlivesSinceServer = 0;
};

class ClientLink : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::UseMainDialogResources();
    main = std::make_unique<gw::test::TestMainDlg>();
    ASSERT_NE(main->Handle(), nullptr);
    app.SetMainDialog(main.get());
    app.SetComputerNameSource([] { return std::string("END-TO-END"); });
    app.Tables().settingsFile = dir.Write("client.ini", "[Application]\r\n");
    auto& hooks = app.LinkHooks();
    hooks.firstData = [this] { events.push_back("first data"); };
    hooks.serverLost = [this] { events.push_back("server lost"); };
    hooks.loginPrompt = [this](const std::string& message) { events.push_back("prompt " + message); };
    hooks.loggedIn = [this] { events.push_back("logged in"); };
    ASSERT_FALSE(ups.Port().empty());
    install.AddShippedDriver("q1line");
    install.WriteSettings("q1line", ups.Port(), 100);
  }
  void TearDown() override {
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
    main.reset();
    const gw::LocalBlockNames names;
    ::shm_unlink(("/" + names.request).c_str());
    ::shm_unlink(("/" + names.reply).c_str());
  }

  bool Has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

  // Starts the server, connects through a relay and waits until the pages would be made.
  void StartAndRegister() {
    server = std::make_unique<gw::test::ServerProcess>(install.ServerDirectory());
    const int port = gw::test::ClientPort(*server);
    ASSERT_GT(port, 0) << server->Output();
    relay = std::make_unique<RecordingRelay>(port);
    app.m_bTcpMode = true;
    ASSERT_TRUE(app.Connect("127.0.0.1", relay->Port()));
    ASSERT_TRUE(PumpUntil([&] { return Has("first data"); }, 30000)) << server->Output();
  }

  gw::test::TempDir dir;
  gw::test::TestInstallation install;
  gw::test::SimulatedUpsProcess ups{"q1"};
  std::unique_ptr<gw::test::ServerProcess> server;
  std::unique_ptr<RecordingRelay> relay;
  CApplication app;
  std::unique_ptr<gw::test::TestMainDlg> main;
  gw::test::MessageBoxRecorder boxes;
  std::vector<std::string> events;
};

TEST_F(ClientLink, RegistrationSendsTheSevenRequestsInOrderAndFillsTheTables) {
  ASSERT_NO_FATAL_FAILURE(StartAndRegister());
  // The client sent all seven before it handled the replies that made its pages; the relay may
  // still be on its way to reading the last of them from the client's socket.
  ASSERT_TRUE(PumpUntil([&] { return relay->ClientMessages().size() >= 8; }, 30000)) << relay->ClientMessages().size();
  const std::vector<std::string> sent = relay->ClientMessages();
  EXPECT_EQ(sent[0], "100,10,1,1,127.0.0.1,END-TO-END");
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 1, sent.begin() + 8),
            (std::vector<std::string>{"310", "300", "400", "205", "320", "350", "150"}));
  const gw::ClientTables& t = app.Tables();
  EXPECT_EQ(t.server.driverFile, "q1line");
  EXPECT_GT(t.variables.Count, 5);
  EXPECT_EQ(t.variables.Variables[0].Name.empty(), false);
  ASSERT_GE(t.events.Count, 3);
  EXPECT_EQ(t.events.Events[0].SetName, "On Battery");
  EXPECT_EQ(t.status.bLinkDown, 0);
  EXPECT_NE(app.KeepAliveTimer(), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());

  // The UPS loses its utility power: the event reaches the client's event table.
  EXPECT_EQ(ups.Command("utility-fail").rfind("OK", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return t.events.Events[0].State == 1; }, 30000));
  EXPECT_TRUE(PumpUntil([&] { return t.status.bOnBattery == 1; }, 30000));
}

TEST_F(ClientLink, LoginWithTheRightPasswordIsVerifiedAndAWrongOneIsRefused) {
  const std::string line = gw::MakeAuthLine("operator", "secret", 4096);
  ASSERT_FALSE(line.empty());
  std::ofstream(install.ServerDirectory() + "/AuthFile.dat") << line << "\n";
  ASSERT_NO_FATAL_FAILURE(StartAndRegister());

  ASSERT_TRUE(app.Login("operator", "secret"));
  ASSERT_TRUE(PumpUntil([&] { return app.m_bLoggedIn; }, 30000)) << server->Output();
  EXPECT_TRUE(Has("logged in"));
  EXPECT_EQ(app.Tables().status.bLoggedIn, 1);

  app.LogOut();
  ASSERT_TRUE(app.Login("operator", "wrong"));
  const std::string prompt = "prompt Your attempt to log in was unsuccessful, please try again";
  ASSERT_TRUE(PumpUntil([&] { return Has(prompt); }, 30000)) << server->Output();
  EXPECT_FALSE(app.m_bLoggedIn);
  EXPECT_EQ(app.Tables().status.bLoggedIn, 0);
}

// Monitoring clients without login from four addresses hold every place their kind may have:
// the client's hello is refused for want of room, and the Log In prompt asks for a login, which
// reaches a place kept for users who logged in.
TEST_F(ClientLink, AnOperatorLogsInWhileMonitoringHellosHoldTheirPlaces) {
  std::ofstream(install.ServerDirectory() + "/AuthFile.dat") << gw::MakeAuthLine("operator", "secret", 4096) << "\n";
  server = std::make_unique<gw::test::ServerProcess>(install.ServerDirectory());
  const int port = gw::test::ClientPort(*server);
  ASSERT_GT(port, 0) << server->Output();
  std::vector<std::unique_ptr<gw::test::LoopbackClient>> flood;
  for (int address = 2; address <= 5; ++address) {
    const std::string from = "127.0.0." + std::to_string(address);
    for (int i = 0; i < 32; ++i) {
      auto client = std::make_unique<gw::test::LoopbackClient>(port, 0, from.c_str());
      ASSERT_TRUE(client->Connected()) << from;
      client->Send("100,10,1,1,SYSTEM,FLOOD" + std::to_string(i) + "||");
      ASSERT_EQ(client->ReadMessageStartingWith("10", 10s), "101,10,1,0") << from << " " << i;
      flood.push_back(std::move(client));
    }
  }
  gw::test::LoopbackClient refused(port);
  refused.Send("100,10,1,1,SYSTEM,LATE||");
  ASSERT_EQ(refused.ReadMessageStartingWith("10", 10s), "102,87,No room for another monitoring client");

  // The prompt logs in as the Log In dialog does, from inside the handling of the refusal, and
  // its modal loop goes on until the server's challenge has come.
  bool loginSent = false;
  app.LinkHooks().loginPrompt = [&](const std::string& message) {
    events.push_back("prompt " + message);
    if (loginSent) return;
    loginSent = app.Login("operator", "secret");
    EXPECT_TRUE(PumpUntil([&] { return app.CarryOverSize() > 0; }, 10000));
  };
  app.m_bTcpMode = true;
  ASSERT_TRUE(app.Connect("127.0.0.1", port));
  ASSERT_TRUE(PumpUntil([&] { return Has("first data") && app.m_bLoggedIn; }, 30000)) << server->Output();
  EXPECT_EQ(events.front(),
            "prompt The server has no room for another monitoring client.  Log in to connect as a user");
  EXPECT_TRUE(loginSent);
  EXPECT_TRUE(boxes.boxes.empty());  // no "Server Registration Failed"
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  EXPECT_EQ(app.Tables().server.driverFile, "q1line");
  // The flood still holds its places.
  flood.front()->Send("190||");
  EXPECT_EQ(flood.front()->ReadMessageStartingWith("191", 10s), "191");
}

TEST_F(ClientLink, AServerThatStopsSaysSoAndIsLost) {
  ASSERT_NO_FATAL_FAILURE(StartAndRegister());
  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(server->Pid(), SIGTERM), 0);
  ASSERT_TRUE(PumpUntil([&] { return Has("server lost"); }, 30000));
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().text, "The server has exited.  You will need to select another system to continue");
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  EXPECT_EQ(server->WaitForExit(), 0);
}

TEST_F(ClientLink, ASilentServerGetsTenKeepAlivesThenIsLost) {
  app.SetKeepAlivePeriod(300ms);
  ASSERT_NO_FATAL_FAILURE(StartAndRegister());
  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(server->Pid(), SIGSTOP), 0);
  ASSERT_TRUE(PumpUntil([&] { return Has("server lost"); }, 30000));
  // Ten after the last message the client read from the server. On the wire up to two more may
  // follow that message though the client sent them before reading it: one the relay read only
  // after forwarding the message, and one from a tick in the same turn of the client's event loop
  // as the read (a busy machine delays that turn).
  EXPECT_GE(relay->KeepAlivesSinceServerSpoke(), 10);
  EXPECT_LE(relay->KeepAlivesSinceServerSpoke(), 12);
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(gw::CurrentSystemActions().SendSignal(server->Pid(), SIGCONT), 0);
}

// A server whose TCP port is taken serves its clients through shared memory.
void WriteLocalSettings(gw::test::TestInstallation& install, const std::string& upsPort, int takenPort) {
  std::ofstream(install.ServerDirectory() + "/Server.ini")
      << "[Driver]\r\nDriverFile=q1line\r\n\r\n[Application]\r\nListeningPort=" << takenPort
      << "\r\n\r\n[Communications]\r\nPort=" << upsPort << "\r\nPollInterval=100\r\n\r\n";
}

TEST_F(ClientLink, TheLocalLinkRegistersWithAServerWithoutTcp) {
  gw::test::ScriptedServer taken;  // holds the port the server would listen on
  WriteLocalSettings(install, ups.Port(), taken.Port());
  server = std::make_unique<gw::test::ServerProcess>(install.ServerDirectory());
  ASSERT_FALSE(server->WaitForLine("clients through shared memory").empty()) << server->Output();
  app.m_bTcpMode = false;
  ASSERT_TRUE(app.OpenLocalLink());
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  ASSERT_TRUE(PumpUntil([&] { return Has("first data"); }, 30000)) << server->Output();
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  EXPECT_EQ(app.Tables().server.driverFile, "q1line");
  EXPECT_GE(app.Tables().events.Count, 3);
  EXPECT_EQ(app.SystemName(), "END-TO-END");
}

TEST_F(ClientLink, TheLocalLinkWaitsForAServerStartedAfterTheClient) {
  app.m_bTcpMode = false;
  ASSERT_TRUE(app.OpenLocalLink());  // makes the blocks; the hello waits in the request block
  gw::test::PumpFor(1500ms);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  gw::test::ScriptedServer taken;
  WriteLocalSettings(install, ups.Port(), taken.Port());
  server = std::make_unique<gw::test::ServerProcess>(install.ServerDirectory());
  ASSERT_TRUE(PumpUntil([&] { return Has("first data"); }, 30000)) << server->Output();
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  EXPECT_EQ(app.Tables().server.driverFile, "q1line");
}

}  // namespace
