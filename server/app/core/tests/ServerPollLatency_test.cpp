// A client's request is answered while the poll step waits for a UPS that is slow to answer:
// the whole server on a pseudo-terminal whose UPS holds its answer.
#include "server/app/core/Server.h"

#include "TestSupport.h"
#include "server/engine/ManualClock.h"
#include "server/engine/tests/RecordingLog.h"
#include "server/engine/tests/SerialTestSupport.h"
#include "server/model/DriverTables.h"
#include "server/service/ClientService.h"
#include "server/service/tests/LoopbackClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ServerPollLatency : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = fs::current_path();
    fs::create_directories(m_dir.File("Server"));
    std::ifstream in(GW_TEST_DRIVER_PATH, std::ios::binary);
    std::stringstream driver;
    driver << in.rdbuf();
    ASSERT_FALSE(driver.str().empty());
    m_dir.Write("Drivers/fwline.drv", driver.str());
    m_dir.Write("Server/Server.ini", "[Driver]\r\nDriverFile=fwline\r\n[Application]\r\nListeningPort=0\r\n"
                                     "[Communications]\r\nPort=" + m_pty.Path() +
                                         "\r\nBaudRate=9600\r\nPollInterval=700\r\n"
                                         "[Logging]\r\nDataInterval=20\r\n");
    fs::current_path(m_dir.File("Server"));
    ResetDriverTables();
  }
  void TearDown() override {
    fs::current_path(m_previous);
    ResetDriverTables();
  }

  // What the server wrote to the UPS line, up to `count` bytes within ten seconds.
  std::string FromServer(std::size_t count) {
    std::string bytes;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (bytes.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd ready{m_pty.Master(), POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char chunk[64];
      const ssize_t got = ::read(m_pty.Master(), chunk, std::min(sizeof chunk, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  gw::test::TempDir m_dir;
  gw::test::PseudoTerminal m_pty;
  gw::test::RecordingLog m_log;

 private:
  fs::path m_previous;
};

// The UPS has been sent the first init command and holds its answer; meanwhile a client asks
// for the status and gets it from the tables as they stand, while the poll timer's thread is
// still in its step (it has not gone back to sleep). The answer, sent after the reply, is then
// taken as this step's: the next step sends the second init command, not the first again.
TEST_F(ServerPollLatency, RequestIsAnsweredBeforeTheStepWaitingForTheUpsEnds) {
  auto clock = std::make_shared<CManualClock>();
  CServer server(clock);
  ClientServiceSettings settings;
  const std::string prefix = "gwtest-latency-" + std::to_string(::getpid());
  settings.requestBlockName = prefix + "-Server";
  settings.replyBlockName = prefix + "-Client";
  settings.selfTestDelay = std::chrono::hours(1);
  server.SetClientServiceSettings(settings);
  server.SetLog(&m_log);
  server.TcpMode = 1;
  ASSERT_EQ(server.Start(), 1) << m_log.All();
  int port = 0;
  {
    std::lock_guard lock(server.ServerLock());
    port = server.ClientService()->ListeningPort();
  }
  gw::test::LoopbackClient client(port);
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send("100,10,1,1,TEST||"));
  EXPECT_EQ(client.ReadMessageStartingWith("10"), "101,10,1,0");  // past any status notice: it goes to every connection

  // The poll, data-log and schedule timers sleep; one poll interval on, the step begins.
  ASSERT_TRUE(clock->WaitForSleepers(3));
  clock->Advance(700ms);
  ASSERT_EQ(FromServer(3), "ID\r");

  ASSERT_TRUE(client.Send("300||"));
  EXPECT_EQ(client.ReadMessageStartingWith("301,"), "301,0,NA,NA,NA");
  EXPECT_EQ(clock->Sleepers(), 2u) << "the poll step ended before the request was answered";

  m_pty.Send("#UPSFW\r");
  ASSERT_TRUE(clock->WaitForSleepers(3));
  clock->Advance(700ms);
  EXPECT_EQ(FromServer(3), "E0\r");
  server.Stop();
}

}  // namespace
