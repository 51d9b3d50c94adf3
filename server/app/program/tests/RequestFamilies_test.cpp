// The request families of a running gwserver, spoken to over TCP in raw protocol text: the
// status summary with a shutdown countdown, UPS controls that reach the simulated UPS, the
// log-file list and transfer, and the logging settings. The machine is never shut down: the
// countdowns are cancelled, and the shutdown program and the shutdown command are stand-ins
// that only record that they ran.
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"

#include "TestSupport.h"
#include "platform/Profile.h"
#include "server/model/AuthFile.h"
#include "common/Scram.h"
#include "server/service/tests/LoopbackClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using gw::test::LoopbackClient;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The next message without its "||"; "" when none comes within `limit`.
std::string Next(LoopbackClient& client, std::chrono::seconds limit = 30s) { return client.ReadMessage(limit); }

// Reads messages until one begins with `prefix`; "" when none does in time.
std::string Find(LoopbackClient& client, const std::string& prefix) {
  return client.ReadMessageStartingWith(prefix, 30s);
}

// Reads messages until each of `expected` has come, in any order; false when one has not come
// in time.
bool SeeAll(LoopbackClient& client, std::set<std::string> expected) {
  while (!expected.empty()) {
    const std::string message = Next(client);
    if (message.empty()) return false;
    expected.erase(message);
  }
  return true;
}

// Whether `message` is one of the notices the poll sends on its own (values, events, bands).
bool IsPollNotice(const std::string& message) {
  for (const char* code : {"201,", "402,", "403,"}) {
    if (message.rfind(code, 0) == 0) return true;
  }
  return false;
}

// Sends `request` with a keep-alive behind it and returns everything before the keep-alive's
// answer except the poll's own notices.
std::vector<std::string> Answers(LoopbackClient& client, const std::string& request) {
  client.Send(request + "||190||");
  std::vector<std::string> answers;
  for (;;) {
    std::string message = Next(client);
    if (message.empty()) {
      answers.push_back("<nothing more within 30 s>");
      return answers;
    }
    if (message == "191") return answers;
    if (!IsPollNotice(message)) answers.push_back(std::move(message));
  }
}

std::vector<std::string> One(const std::string& message) { return {message}; }

// The client's side of a log-file transfer: a listening socket on the loopback address.
class TransferListener {
 public:
  TransferListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(m_fd, 2), 0);
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~TransferListener() { ::close(m_fd); }
  int Port() const { return m_port; }
  bool ConnectionWaiting() {
    pollfd ready{m_fd, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
  }
  // Accepts the connection back and reads it to its end.
  std::string Receive() {
    pollfd ready{m_fd, POLLIN, 0};
    if (::poll(&ready, 1, 30000) <= 0) return "<no connection>";
    const int data = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    std::string text;
    char buffer[65536];
    for (;;) {
      pollfd more{data, POLLIN, 0};
      if (::poll(&more, 1, 30000) <= 0) break;
      const ssize_t count = ::recv(data, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(data);
    return text;
  }

 private:
  int m_fd = -1;
  int m_port = 0;
};

class RequestFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    m_server = m_dir.File("install/Server");
    fs::create_directories(m_server);
    fs::create_directories(m_dir.File("install/NETCHIME"));
    m_dir.Write("install/Drivers/q1line.drv", ReadFile(std::string(GW_RESOURCES_DIR) + "/Drivers/q1line.drv"));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.File("install")));
    // Stand-ins for everything that would reach beyond the test: the LAN software, the
    // shutdown program and the shutdown command only record that they ran.
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", Recorder("net.sh", "net.log")));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", "/bin/true"));
    ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", Recorder("poweroff.sh", "poweroff.log")));
    Recorder("install/Server/gwsd", "gwsd.log");
    ASSERT_TRUE(gw::WriteAuthFile(m_server + "/AuthFile.dat",
                                  {gw::MakeAuthLine("operator", "battery backup", gw::scram::kMinIterations)}));
  }
  void TearDown() override {
    for (const char* key : {"InstallDirectory", "DirtyShutdown", "ShutdownCommand"}) {
      gw::ProfileDeleteKey("Gridwarden", key);
    }
    for (const char* key : {"NetProgram", "MessageCommand"}) gw::ProfileDeleteKey("Gridwarden LAN", key);
  }

  // A script at `relative` that appends its arguments to the file `log`; returns its path.
  std::string Recorder(const std::string& relative, const std::string& log) {
    const std::string path =
        m_dir.Write(relative, "#!/bin/sh\necho \"$@\" >> '" + m_dir.File(log) + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  void LogIn(LoopbackClient& client) {
    gw::scram::ClientExchange exchange("operator", "battery backup");
    client.Send("104," + exchange.Start() + "||");
    const std::string challenge = Find(client, "108,");
    ASSERT_FALSE(challenge.empty());
    const auto final = exchange.Finish(challenge.substr(4));
    ASSERT_TRUE(final.has_value());
    client.Send("104," + *final + "||");
    ASSERT_FALSE(Find(client, "105,").empty());
  }

  gw::test::TempDir m_dir;
  std::string m_server;
};

TEST_F(RequestFamilies, RunningServerAnswersInRawProtocolText) {
  gw::test::SimulatedUpsProcess ups;
  ASSERT_FALSE(ups.Port().empty());
  m_dir.Write("install/Server/Server.ini",
              "[Driver]\r\nDriverFile=q1line\r\n\r\n[Application]\r\nListeningPort=0\r\n\r\n"
              "[Communications]\r\nPort=" + ups.Port() + "\r\nPollInterval=100\r\n\r\n"
              "[Logging]\r\nDataLogEnabled=1\r\nDataInterval=120\r\nDataArchivePeriod=0\r\n"
              "EventArchivePeriod=0\r\nNetworkServerName=\r\n\r\n");
  gw::test::ServerProcess server(m_server);
  ASSERT_TRUE(server.WaitForOutput(").")) << server.Output();
  const auto at = server.Output().find("clients on TCP port ");
  ASSERT_NE(at, std::string::npos) << server.Output();
  const int port = std::stoi(server.Output().substr(at + 20));

  LoopbackClient monitor(port);
  ASSERT_TRUE(monitor.Connected());
  monitor.Send("100,10,1,1,TEST||");
  ASSERT_EQ(monitor.ReadMessageStartingWith("10", 30s), "101,10,1,0");  // past any status notice
  LoopbackClient remote(port);
  remote.Send("100,10,1,3,REMOTE||");
  ASSERT_EQ(remote.ReadMessageStartingWith("10", 30s), "101,10,1,0");
  // The UPS answers: the status reads "NA" until its first status line has come.
  ASSERT_NE(Find(monitor, "201,"), "");
  for (int tries = 0; Answers(monitor, "300") == One("301,0,NA,NA,NA") && tries < 30; ++tries) {
    monitor.ReadMessageStartingWith("201,", 1s);  // the next reading, or a second
  }

  // On utility power, the battery full (its capacity in percent), no countdown.
  EXPECT_EQ(Answers(monitor, "300"), One("301,0,0,100,NA"));
  EXPECT_EQ(Answers(monitor, "120"), One("121,REMOTE"));
  EXPECT_EQ(Answers(monitor, "600,99"), One("902,Invalid command index"));
  EXPECT_EQ(Answers(monitor, "600,0,0,2"), One("904"));
  LogIn(monitor);

  // A user control reaches the UPS: a one-minute battery test starts, and its cancel ends it.
  EXPECT_EQ(Answers(monitor, "600,0,0,7"), One("902,Invalid command index"));  // six test lengths
  EXPECT_EQ(Answers(monitor, "600,0,0,2"), std::vector<std::string>{});
  EXPECT_EQ(Find(monitor, "402,5,"), "402,5,1");
  EXPECT_EQ(Answers(monitor, "600,1"), std::vector<std::string>{});
  EXPECT_EQ(Find(monitor, "402,5,"), "402,5,0");

  // A countdown shows in the status; a cancel tells every client.
  EXPECT_EQ(Answers(monitor, "600,-1,0,0,1,60"), std::vector<std::string>{});
  EXPECT_EQ(Answers(monitor, "300"), One("301,0,0,100,01:00:00"));
  EXPECT_EQ(Answers(monitor, "600,-2"), One("301,0,0,100,NA"));
  EXPECT_EQ(Find(remote, "123,"), "123,0");
  EXPECT_EQ(Answers(monitor, "600,-1,0,0,1,5"), std::vector<std::string>{});
  EXPECT_EQ(Answers(monitor, "300"), One("301,0,0,100,05:00"));
  EXPECT_EQ(Find(monitor, "301,"), "301,0,0,100,04:55");  // the first tick, five seconds later
  EXPECT_EQ(Answers(monitor, "600,-2"), One("301,0,0,100,NA"));
  EXPECT_EQ(Answers(monitor, "300"), One("301,0,0,100,NA"));
  EXPECT_EQ(Find(remote, "123,"), "123,0");

  // A data log written by the server itself: the utility fails, the input voltage changes band.
  EXPECT_EQ(ups.Command("utility-fail").rfind("OK", 0), 0u);
  EXPECT_TRUE(SeeAll(monitor, {"402,0,1", "301,0,1,100,NA"}));  // the event, and the status notice
  const std::vector<std::string> list = Answers(monitor, "380,0,0");
  ASSERT_EQ(list.size(), 1u) << list[0];
  ASSERT_EQ(list[0].size(), std::string("381,YYYYMMDD.DAT").size()) << list[0];
  const std::string name = list[0].substr(4);
  {
    TransferListener listener;
    monitor.Send("801," + std::to_string(listener.Port()) + ",7," + name + ",0||");
    const std::string received = listener.Receive();
    EXPECT_EQ(Find(monitor, "803,"), "803,7,1,q1line/Data/" + name);
    std::string written = ReadFile(m_server + "/q1line/Data/" + name);
    for (std::size_t cr = written.find('\r'); cr != std::string::npos; cr = written.find('\r', cr)) written.erase(cr, 1);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(written.compare(0, received.size(), received), 0) << received;  // lines may have followed
    EXPECT_EQ(received.back(), '\n');
  }
  {
    TransferListener listener;
    EXPECT_EQ(Answers(monitor, "801," + std::to_string(listener.Port()) + ",7,../Server.ini,0"), One("803,7,0,"));
    EXPECT_FALSE(listener.ConnectionWaiting());
  }
  EXPECT_EQ(ups.Command("utility-return").rfind("OK", 0), 0u);
  EXPECT_TRUE(SeeAll(monitor, {"402,0,0", "301,0,0,100,NA"}));

  // The logging settings: the monitoring clients hear the change, Server.ini keeps it.
  EXPECT_EQ(Answers(monitor, "152,2,0,60,0,X"), One("905,Invalid Logging Information"));
  EXPECT_EQ(Answers(monitor, "152,1,2,60,1,"), One("152,1,2,60,1,"));
  EXPECT_EQ(Answers(monitor, "150"), One("151,1,2,60,1,"));
  EXPECT_NE(ReadFile(m_server + "/Server.ini")
                .find("[Logging]\r\nDataLogEnabled=1\r\nDataInterval=60\r\nDataArchivePeriod=2\r\n"
                      "EventArchivePeriod=1\r\nNetworkServerName=\r\n\r\n"),
            std::string::npos);

  EXPECT_EQ(server.Stop(), 0) << server.Output();
  // Each action has its line in the server's log, and the control its line in the event log.
  EXPECT_NE(server.Output().find("User \"operator\" (127.0.0.1:"), std::string::npos) << server.Output();
  EXPECT_NE(server.Output().find("system shutdown cancelled: countdown stopped"), std::string::npos);
  std::string events;
  for (const auto& entry : fs::directory_iterator(m_server + "/q1line/Event")) events += ReadFile(entry.path().string());
  EXPECT_NE(events.find(",0,1.0,5,Battery Test executed\r\n"), std::string::npos) << events;
  EXPECT_NE(events.find(",0,1.0,5,Cancel Battery Test executed\r\n"), std::string::npos) << events;
  // Nothing was shut down.
  EXPECT_FALSE(fs::exists(m_dir.File("gwsd.log")));
  EXPECT_FALSE(fs::exists(m_dir.File("poweroff.log")));
}

}  // namespace
