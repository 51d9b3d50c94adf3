// A retrieval through the client's own application object and its TCP link to a scripted
// server: the list and the server's reports arrive through the reply dispatcher, 801 and 803 go
// out on the link, and the link may go in the middle of a transfer.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "TestSupport.h"
#include "client/app/Application.h"
#include "client/app/DataLogParser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using gw::test::PumpUntil;

class RetrievalOverLink : public ::testing::Test {
 protected:
  class Viewer : public CDialog {
   public:
    explicit Viewer(CTransferJob** slot) : m_slot(slot) {}
    gw::MResult OnTransferDone(CTransferJob* job) override {
      status = job->m_nStatus;
      rows = static_cast<CDataLogParser*>(job)->Rows().RowCount();
      if (CApplication* app = CApplication::Instance()) app->ClearTransferJob(job);
      delete job;
      *m_slot = nullptr;
      ++done;
      return 0;
    }
    int done = 0;
    std::int32_t status = -1;
    std::size_t rows = 0;

   private:
    CTransferJob** m_slot;
  };

  void SetUp() override {
    gw::test::UseMainDialogResources();
    main = std::make_unique<gw::test::TestMainDlg>();
    app.SetMainDialog(main.get());
    app.m_bTcpMode = true;
    app.Tables().settingsFile = dir.Write("client.ini", "[Application]\r\n");
    // As the program wires them: slot 30 takes 381, and 803 goes to the job there.
    app.LinkHooks().toDialog = [this](int slot, int code, std::string_view body) {
      return slot == 30 && app.OpenDialogTable.ReplyToTransferJob(code, body);
    };
    app.LinkHooks().transferStatus = [this](std::string_view body) { app.ReportToTransferJob(body); };
    ASSERT_TRUE(app.Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(server.WaitForClient());
    ASSERT_GE(server.WaitFor("100,"), 0);
  }
  void TearDown() override {
    app.ClearTransferJob(job);
    delete job;
    job = nullptr;
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
  }

  // Starts a data-log retrieval of 15 March 1998, answers its list, and takes the connection
  // back the job asks for by 801; the connection's descriptor.
  int StartAndConnectBack(std::string& number) {
    auto* parser = new CDataLogParser(LOG_DATA, &viewer);
    CTransferJob::Timeouts timeouts;
    timeouts.report = 500ms;
    parser->SetTimeouts(timeouts);
    job = parser;
    app.SetTransferJob(parser);
    parser->SetDateRange("03/15/1998", "03/15/1998", 0);
    parser->Start();
    const int list = server.WaitFor("380,0,0");
    EXPECT_GE(list, 0);
    EXPECT_TRUE(server.SendRaw("381,19980315.DAT||"));
    const int request = server.WaitFor("801,");
    if (request < 0) return -1;
    // 801,<port>,<number>,19980315.DAT,0
    const std::string& text = server.messages[static_cast<std::size_t>(request)];
    const std::size_t second = text.find(',', 4);
    const int port = std::atoi(text.c_str() + 4);
    number = text.substr(second + 1, text.find(',', second + 1) - second - 1);
    EXPECT_EQ(text.substr(text.find(',', second + 1)), ",19980315.DAT,0");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string first = "1998,03,15,00:00:00,118.0,0,35,25.0\n";
    EXPECT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
    return fd;
  }

  gw::test::TempDir dir;
  gw::test::ScopedEnv cacheHome{"XDG_CACHE_HOME", dir.File("cache")};
  std::unique_ptr<gw::test::TestMainDlg> main;
  CApplication app;
  gw::test::ScriptedServer server;
  CTransferJob* job = nullptr;
  Viewer viewer{&job};
};

TEST_F(RetrievalOverLink, AWholeFileComesThroughTheApplicationsLink) {
  std::string number;
  const int data = StartAndConnectBack(number);
  ASSERT_GE(data, 0);
  const std::string rest = "1998,03,15,00:00:15,118.1,2,36,25.0\n";
  ASSERT_EQ(::send(data, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
  ::close(data);
  ASSERT_TRUE(server.SendRaw("803," + number + ",1,q1line/Data/19980315.DAT||"));
  ASSERT_TRUE(PumpUntil([&] { return viewer.done > 0; }));
  EXPECT_EQ(viewer.status, TRANSFER_OK);
  EXPECT_EQ(viewer.rows, 2u);
  EXPECT_GE(server.WaitFor("803," + number + ",1,19980315.DAT"), 0);
}

TEST_F(RetrievalOverLink, ALostServerCancelsTheJobInSlot30AtOnce) {
  // The main link dropped mid-transfer: the server closes it and the client gives it up as
  // lost, which cancels the job in slot 30 (the data connection stays open: no end of data
  // would end the wait).
  std::string number;
  const int data = StartAndConnectBack(number);
  ASSERT_GE(data, 0);
  server.CloseClient();
  app.OnServerLost();
  ASSERT_TRUE(PumpUntil([&] { return viewer.done > 0; }));
  EXPECT_EQ(viewer.status, TRANSFER_CANCELLED);
  EXPECT_EQ(viewer.rows, 0u);
  EXPECT_EQ(app.OpenDialogTable.TransferJob(), nullptr);
  ::close(data);
}

TEST_F(RetrievalOverLink, TheLinkLostMidTransferFailsTheFileWhenItsDataEnds) {
  std::string number;
  const int data = StartAndConnectBack(number);
  ASSERT_GE(data, 0);
  server.CloseClient();
  app.Disconnect(false);
  ::close(data);  // the data ends, but no report can come on a link that is gone
  ASSERT_TRUE(PumpUntil([&] { return viewer.done > 0; }));
  EXPECT_EQ(viewer.status, TRANSFER_RECEIVE_FAILED);
  EXPECT_EQ(viewer.rows, 0u);
}

}  // namespace
