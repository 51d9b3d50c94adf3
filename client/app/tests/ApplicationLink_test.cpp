// The application's link over TCP against a scripted server: connecting, the hello, the reply
// dispatcher (reassembly, routing, re-entry), the registration, the server's exit, the
// keep-alive and the login's verdicts.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "RecordingTarget.h"
#include "TestSupport.h"
#include "client/app/KeepAliveTimer.h"
#include "client/app/ServerLink.h"
#include "platform/gui/WindowText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gw::test::PumpFor;
using gw::test::PumpUntil;

class ApplicationLink : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::UseMainDialogResources();
    main = std::make_unique<gw::test::TestMainDlg>();
    ASSERT_NE(main->Handle(), nullptr);
    app.SetMainDialog(main.get());
    app.SetReplyTarget(&target);
    app.SetComputerNameSource([] { return std::string("PC-7"); });
    app.m_bTcpMode = true;
    app.Tables().settingsFile = dir.Write("client.ini", "[Application]\r\nServer Name=OLD\r\n");
    auto& hooks = app.LinkHooks();
    hooks.toDialog = [this](int slot, int code, std::string_view body) {
      events.push_back("dialog " + std::to_string(slot) + " " + std::to_string(code) + " " + std::string(body));
      return true;
    };
    hooks.firstData = [this] { events.push_back("first data"); };
    hooks.serverLost = [this] { events.push_back("server lost"); };
    hooks.loginPrompt = [this](const std::string& message) { events.push_back("prompt " + message); };
    hooks.loggedIn = [this] { events.push_back("logged in"); };
    hooks.clearAlarms = [this] { events.push_back("clear alarms"); };
    hooks.transferStatus = [this](std::string_view body) { events.push_back("transfer " + std::string(body)); };
  }
  void TearDown() override {
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
  }

  // Connects to the scripted server and takes the hello.
  void ConnectToScript(gw::test::ScriptedServer& to) {
    ASSERT_TRUE(app.Connect("127.0.0.1", to.Port()));
    ASSERT_TRUE(to.WaitForClient());
    ASSERT_GE(to.WaitFor("100,"), 0);
    target.calls.clear();
  }
  // Sends `text` and then a marker message, and pumps until the marker has been handled, so
  // that everything before it has been handled too.
  void Deliver(const std::string& text) {
    static int serial = 0;
    const std::string marker = "marker" + std::to_string(++serial);
    ASSERT_TRUE(server.SendRaw(text + "121," + marker + "||"));
    const std::string handled = "dialog 14 121 " + marker;
    ASSERT_TRUE(PumpUntil([&] { return std::find(events.begin(), events.end(), handled) != events.end(); }))
        << "marker " << marker << " not handled";
    events.erase(std::find(events.begin(), events.end(), handled));
  }
  std::vector<std::string> RequestsAfterHello() {
    return std::vector<std::string>(server.messages.begin() + 1, server.messages.end());
  }

  gw::test::TempDir dir;
  CApplication app;
  gw::test::RecordingTarget target;
  std::unique_ptr<gw::test::TestMainDlg> main;
  gw::test::ScriptedServer server;
  gw::test::MessageBoxRecorder boxes;
  std::vector<std::string> events;
};

TEST_F(ApplicationLink, ConnectSaysHelloSetsTheTitleAndKeepsTheSystem) {
  ConnectToScript(server);
  EXPECT_EQ(server.messages.front(), "100,10,1,1,127.0.0.1,PC-7");
  EXPECT_EQ(gw::QueryWindowText(main->Handle()), "Gridwarden - 127.0.0.1");
  EXPECT_EQ(app.SystemName(), "127.0.0.1");
  EXPECT_EQ(app.m_nPort, server.Port());
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  const std::string ini = dir.Read("client.ini");
  EXPECT_NE(ini.find("Server Name=127.0.0.1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Connect Port=" + std::to_string(server.Port())), std::string::npos) << ini;
  EXPECT_TRUE(boxes.boxes.empty());

  // Leaving says so and marks the link down.
  app.Disconnect(true);
  EXPECT_GE(server.WaitFor("103"), 1);
  EXPECT_TRUE(server.WaitForClose());
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  EXPECT_EQ(gw::QueryWindowText(main->Handle()), "Gridwarden - (Not Connected)");
}

TEST_F(ApplicationLink, AHostNameConnectsLikeItsAddress) {
  ASSERT_TRUE(app.Connect("localhost", server.Port()));
  ASSERT_TRUE(server.WaitForClient());
  EXPECT_EQ(server.messages.at(static_cast<std::size_t>(server.WaitFor("100,"))), "100,10,1,1,localhost,PC-7");
}

TEST_F(ApplicationLink, AServerThatCannotBeReachedIsNamedInTheMessage) {
  int closedPort;
  {
    gw::test::ScriptedServer gone;
    closedPort = gone.Port();
  }
  const struct {
    std::string name;
    int port;
  } cases[] = {{"127.0.0.1", closedPort}, {"no-such-host.invalid", 63333}, {"", 63333}};
  for (const auto& c : cases) {
    boxes.boxes.clear();
    EXPECT_FALSE(app.Connect(c.name, c.port)) << c.name;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes[0].text, "Failed to connect with specified server and port (" + c.name + ", " +
                                       std::to_string(c.port) + ")");
    EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden");
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    // The unconnected link stays current, TCP stays on, and nothing goes out on it.
    EXPECT_NE(app.Link(), nullptr);
    EXPECT_TRUE(app.m_bTcpMode);
    EXPECT_EQ(app.SendRequest("190"), -1);
    EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  }
}

TEST_F(ApplicationLink, MessagesAreHandledWholeAndInOrder) {
  ConnectToScript(server);
  // "Two messages in one received block are both handled, in order; a message split across
  // two receives is handled once, when its "||" arrives."
  Deliver("121,A||121,B||");
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 14 121 A", "dialog 14 121 B"}));
  events.clear();
  ASSERT_TRUE(server.SendRaw("121,first half "));
  PumpFor(200ms);
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(server.SendRaw("and the rest|"));
  PumpFor(200ms);
  EXPECT_TRUE(events.empty());
  Deliver("|");
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 14 121 first half and the rest"}));
  events.clear();

  // An empty message is dropped and the messages after it are still handled.
  Deliver("121,C||||121,D||||||");
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 14 121 C", "dialog 14 121 D"}));
  events.clear();

  // A message longer than one receive is put together from several.
  const std::string longBody(10000, 'x');
  Deliver("221," + longBody + "||");
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 15 221 " + longBody}));
}

TEST_F(ApplicationLink, EachReplyReachesItsHandler) {
  ConnectToScript(server);
  Deliver(
      "151,1,120,0,2,ALERTSRV||381,0,a.dat||701,x||702,y||703,z||803,7,1,||550,A||552,B||191||");
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 13 151 1,120,0,2,ALERTSRV", "dialog 8 151 1,120,0,2,ALERTSRV",
                                              "dialog 30 381 0,a.dat", "dialog 12 701 x", "dialog 12 702 y",
                                              "dialog 12 703 z", "transfer 7,1,"}));
  EXPECT_EQ(app.Tables().server.networkServer, "ALERTSRV");
  EXPECT_EQ(target.calls, (std::vector<std::string>{"EventManagerRecipientList A", "RecipientDialogRecipientList B"}));
}

// "Show Main Screen on System Events" and "... on Threshold Events": a notice of its kind brings
// the minimized main window back; the other kind, or a notice the client cannot place, does not.
TEST_F(ApplicationLink, TheMainWindowComesBackOnTheEventNoticesChosen) {
  ConnectToScript(server);
  app.Tables().events.Count = 1;
  app.Tables().variables.Count = 1;
  app.Tables().variables.Variables[0].Name = "Battery Capacity";
  struct Case {
    bool system, threshold;
    const char* notice;
    bool shown;
  };
  const Case cases[] = {
      {true, false, "402,0,1||", true},   {false, false, "402,0,1||", false}, {false, true, "402,0,0||", false},
      {false, true, "403,0,Low,12||", true}, {true, false, "403,0,Low,12||", false},
      {true, true, "402,5,1||", false},   // no such event
      {true, true, "403,9,Low,1||", false},  // no such variable
  };
  QWidget* window = main->Handle();
  for (const Case& c : cases) {
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    app.m_bPopupSystem = c.system;
    app.m_bPopupThreshold = c.threshold;
    Deliver(c.notice);
    EXPECT_EQ(!window->isMinimized(), c.shown) << c.notice << " system " << c.system << " threshold " << c.threshold;
    if (c.shown) {
      EXPECT_TRUE(window->isVisible()) << c.notice;
    }
  }
}

TEST_F(ApplicationLink, ACodeWithoutAHandlerChangesNothing) {
  ConnectToScript(server);
  // "A code without a handler (for example an error reply 906) changes nothing."
  const CStatusInfo before = app.Tables().status;
  Deliver("906,Unknown||900,1234||122,x||123||505,1||152,1||191||99999||abc,1||");
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(target.calls.empty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(app.Tables().status.bLinkDown, before.bLinkDown);
  EXPECT_EQ(app.Tables().status.bLoggedIn, before.bLoggedIn);
  EXPECT_EQ(app.Tables().status.strShutdownTime, before.strShutdownTime);
  EXPECT_EQ(app.Tables().variables.Count, 0);
  EXPECT_EQ(app.Tables().events.Count, 0);
  EXPECT_EQ(server.messages.size(), 1u);  // nothing was sent in answer
}

TEST_F(ApplicationLink, AnAcceptedRegistrationSendsTheSevenRequestsAndStartsTheKeepAlive) {
  ConnectToScript(server);
  EXPECT_EQ(app.KeepAliveTimer(), nullptr);
  Deliver("101,10,1,0||");
  ASSERT_GE(server.WaitFor("150"), 0);
  EXPECT_EQ(RequestsAfterHello(), (std::vector<std::string>{"310", "300", "400", "205", "320", "350", "150"}));
  EXPECT_EQ(events, (std::vector<std::string>{"clear alarms"}));
  ASSERT_NE(app.KeepAliveTimer(), nullptr);
  EXPECT_TRUE(app.KeepAliveTimer()->IsEnabled());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ApplicationLink, AnOldServerIsRefusedOnceAndNothingIsSent) {
  ConnectToScript(server);
  // "A reply 101 from a server whose major version is 9: none of the seven requests is sent and
  // no keep-alive timer is made."
  ASSERT_TRUE(server.SendRaw("101,9,5,0||121,after||"));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
  PumpFor(300ms);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Gridwarden Client 10.1 cannot connect to Server 9.5");
  EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden");
  EXPECT_EQ(boxes.boxes[0].owner, main->Handle());
  EXPECT_EQ(app.KeepAliveTimer(), nullptr);
  EXPECT_TRUE(events.empty());  // the rest of that server's text is not handled
  // The same refusal is not shown again, and the client stays connected but idle.
  ASSERT_TRUE(server.SendRaw("101,9,5,0||121,later||"));
  PumpFor(300ms);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(server.messages.size(), 1u);
  EXPECT_NE(app.Link(), nullptr);
}

TEST_F(ApplicationLink, RegistrationFailedNamesTheError) {
  ConnectToScript(server);
  Deliver("102,100||");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Server Registration Failed: Error 100");
  EXPECT_EQ(boxes.boxes[0].owner, main->Handle());
}

TEST_F(ApplicationLink, ThePagesAreMadeOnlyWhenBothDefinitionsHaveArrivedAndOnceForEachServer) {
  ConnectToScript(server);
  // "Reply 204 arriving before reply 401: the pages are made only when 401 has arrived too"
  Deliver("204,0||");
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(app.m_bFirstData);
  Deliver("401,0||");
  EXPECT_EQ(events, (std::vector<std::string>{"first data"}));
  EXPECT_FALSE(app.m_bFirstData);
  Deliver("204,0||401,0||");
  EXPECT_EQ(events, (std::vector<std::string>{"first data"}));

  // Another server (Select System): its own definitions make the pages again, and the first
  // system's reading and meter choices are gone until its own display settings come.
  app.Tables().textVariables[0] = 0;
  app.Tables().meters[1].m_nVariable = 0;
  gw::test::ScriptedServer second;
  ConnectToScript(second);
  EXPECT_TRUE(app.m_bFirstData);
  EXPECT_EQ(app.Tables().textVariables, (gw::TextVariableArray{-1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(app.Tables().meters[1].m_nVariable, -1);
  const auto pagesMade = [&] { return std::count(events.begin(), events.end(), "first data"); };
  ASSERT_TRUE(second.SendRaw("401,0||121,events||"));
  ASSERT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), "dialog 14 121 events") == 1; }));
  EXPECT_EQ(pagesMade(), 1) << "the events alone make no pages";
  ASSERT_TRUE(second.SendRaw("204,0||"));
  EXPECT_TRUE(PumpUntil([&] { return pagesMade() == 2; }));
  EXPECT_FALSE(app.m_bFirstData);
}

TEST_F(ApplicationLink, TheServersExitNoticeLosesTheServer) {
  ConnectToScript(server);
  ASSERT_TRUE(server.SendRaw("103,Server exit||"));
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The server has exited.  You will need to select another system to continue");
  EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden - 127.0.0.1");
  EXPECT_EQ(boxes.boxes[0].style & 0xF0u, static_cast<unsigned>(gw::MB_WARNING));
  EXPECT_EQ(events, (std::vector<std::string>{"server lost"}));
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  EXPECT_TRUE(server.WaitForClose());
  EXPECT_EQ(server.messages.size(), 1u);  // no "103" back: the server is gone
}

TEST_F(ApplicationLink, TextArrivingDuringAHandlersMessageBoxIsHandledAfterItInOrder) {
  ConnectToScript(server);
  bool inBox = false;
  boxes.onBox = [&](const gw::MessageBoxRequest&) {
    // While the box runs its loop, more text arrives and notifications are handled.
    inBox = true;
    ASSERT_TRUE(server.SendRaw("121,during||"));
    const int before = main->notifications;
    ASSERT_TRUE(PumpUntil([&] { return main->notifications > before; }));
    PumpFor(100ms);
    EXPECT_TRUE(events.empty()) << "handled inside the box";
  };
  ASSERT_TRUE(server.SendRaw("102,7||121,queued||"));
  ASSERT_TRUE(PumpUntil([&] { return events.size() >= 2; }));
  EXPECT_TRUE(inBox);
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 14 121 queued", "dialog 14 121 during"}));
}

TEST_F(ApplicationLink, APassEndsWhenAHandlerReplacedTheLink) {
  ConnectToScript(server);
  gw::test::ScriptedServer second;
  boxes.onBox = [&](const gw::MessageBoxRequest&) {
    boxes.onBox = nullptr;
    ASSERT_TRUE(app.Connect("127.0.0.1", second.Port()));
  };
  ASSERT_TRUE(server.SendRaw("102,7||121,from the old server||"));
  ASSERT_TRUE(second.WaitForClient());
  ASSERT_GE(second.WaitFor("100,"), 0);
  PumpFor(300ms);
  EXPECT_TRUE(events.empty());
  // The old server got its leave notice; the new link works.
  EXPECT_GE(server.WaitFor("103"), 1);
  ASSERT_TRUE(second.SendRaw("121,new||"));
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 14 121 new"}));
}

TEST_F(ApplicationLink, ASilentServerGetsTenKeepAlivesAndIsThenLost) {
  app.SetKeepAlivePeriod(40ms);
  ConnectToScript(server);
  Deliver("101,10,1,0||");
  ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() == "server lost"; }));
  ASSERT_TRUE(server.WaitForClose());  // everything sent has been read
  std::size_t keepAlives = 0;
  for (const auto& message : server.messages) keepAlives += message == "190" ? 1 : 0;
  EXPECT_EQ(keepAlives, 10u);
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
}

TEST_F(ApplicationLink, TextResetsTheKeepAliveCount) {
  app.SetKeepAlivePeriod(40ms);
  ConnectToScript(server);
  Deliver("101,10,1,0||");
  // The server answers every keep-alive: it is never lost.
  std::size_t answered = 0;
  ASSERT_TRUE(PumpUntil([&] {
    server.Poll();
    std::size_t seen = 0;
    for (const auto& message : server.messages) seen += message == "190" ? 1 : 0;
    while (answered < seen) {
      server.SendRaw("191||");
      ++answered;
    }
    return answered >= 25;
  }));
  EXPECT_EQ(std::count(events.begin(), events.end(), "server lost"), 0);
  EXPECT_LE(app.KeepAliveTimer()->TickCount(), 3);
}

// A server that closes its connection without a goodbye (killed, crashed) is lost at once, and
// told as a goodbye is: the link goes, the box, then another system. Nothing brings the link
// back up afterwards: the keep-alive's sends fail on no link.
TEST_F(ApplicationLink, AClosedConnectionLosesTheServerAtOnceAndNothingShowsTheLinkUpAgain) {
  app.SetKeepAlivePeriod(40ms);
  ConnectToScript(server);
  Deliver("101,10,1,0||");
  events.clear();  // the registration's
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  EXPECT_TRUE(app.ReadingsCurrent());
  std::vector<std::string> seenInBox;  // the state the box is shown over
  boxes.onBox = [&](const gw::MessageBoxRequest&) {
    seenInBox.push_back("link down " + std::to_string(app.Tables().status.bLinkDown));
    seenInBox.push_back(std::string("readings current ") + (app.ReadingsCurrent() ? "yes" : "no"));
    seenInBox.push_back(gw::QueryWindowText(main->Handle()));
  };
  server.CloseClient();
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"server lost"});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The server has exited.  You will need to select another system to continue");
  EXPECT_EQ(boxes.boxes[0].caption, "Gridwarden - 127.0.0.1");
  EXPECT_EQ(seenInBox, (std::vector<std::string>{"link down 1", "readings current no", "Gridwarden - (Not Connected)"}));
  EXPECT_EQ(app.Link(), nullptr);
  // Keep-alive ticks and requests after the loss: each fails, and the link stays shown down.
  for (int attempt = 0; attempt < 10; ++attempt) {
    EXPECT_EQ(app.SendRequest("190"), -1);
    PumpFor(20ms);
    EXPECT_EQ(app.Tables().status.bLinkDown, 1);
    EXPECT_FALSE(app.ReadingsCurrent());
  }
  EXPECT_EQ(events, std::vector<std::string>{"server lost"});
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// The server's goodbye is followed by the end of its data: one loss, one box.
TEST_F(ApplicationLink, AGoodbyeAndTheCloseThatFollowsLoseTheServerOnce) {
  ConnectToScript(server);
  Deliver("101,10,1,0||");
  events.clear();  // the registration's
  ASSERT_TRUE(server.SendRaw("103||"));
  server.CloseClient();
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  PumpFor(300ms);
  EXPECT_EQ(events, std::vector<std::string>{"server lost"});
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The server has exited.  You will need to select another system to continue"});
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
}

// A server that goes silent (its machine unplugged: no close, no reset) is shown lost one whole
// keep-alive period after a "190" it did not answer, its readings no longer current; when it
// speaks again both come back.
TEST_F(ApplicationLink, ASilentServerIsShownLostUntilItSpeaksAgain) {
  app.SetKeepAlivePeriod(40ms);
  ConnectToScript(server);
  Deliver("101,10,1,0||");
  events.clear();  // the registration's
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  ASSERT_TRUE(PumpUntil([&] { return app.KeepAliveTimer()->TickCount() >= 2; }));
  EXPECT_EQ(app.Tables().status.bLinkDown, 1);
  EXPECT_FALSE(app.ReadingsCurrent());
  EXPECT_NE(app.Link(), nullptr) << "not given up yet";
  Deliver("191||");
  EXPECT_EQ(app.Tables().status.bLinkDown, 0);
  EXPECT_TRUE(app.ReadingsCurrent());
  EXPECT_TRUE(events.empty());
}

TEST_F(ApplicationLink, MegabytesWithoutATerminatorLoseTheServer) {
  ConnectToScript(server);
  std::thread flood([&] { server.SendRaw(std::string(gw::MessageStream::kMaxUnterminated + 4096, 'x')); });
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }, 60000));
  flood.join();
  EXPECT_EQ(events, (std::vector<std::string>{"server lost"}));
  EXPECT_EQ(app.Link(), nullptr);
}

TEST_F(ApplicationLink, ANotificationForAnEarlierLinkIsDropped) {
  ConnectToScript(server);
  const std::uint32_t oldSerial = app.Link()->Serial();
  app.Disconnect(false);
  ASSERT_TRUE(gw::PostMsg(main->Handle(), WM_NOTIFYOBJECT, gw::MpFromPtr(&CServerLink::Notifier()),
                          CServerLink::PackNotification(oldSerial, 1)));
  const int before = main->notifications;
  ASSERT_TRUE(PumpUntil([&] { return main->notifications > before; }));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(app.Link(), nullptr);
}

// A server that writes to each connection the moment it accepts it, as a server writes its
// notices to every connection it holds, one whose hello has not come yet too; then it answers
// the hello and the request for the logging settings. It runs on a thread of its own, so that
// its first notice comes while the client is still connecting.
class NoticeFirstServer {
 public:
  explicit NoticeFirstServer(std::string notice)
      : m_notice(std::move(notice)), m_listen(gw::test::ListenOnLoopback(m_port)) {
    if (m_listen >= 0) m_thread = std::thread([this] { Serve(); });
  }
  ~NoticeFirstServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listen >= 0) ::close(m_listen);
  }
  NoticeFirstServer(const NoticeFirstServer&) = delete;
  NoticeFirstServer& operator=(const NoticeFirstServer&) = delete;

  int Port() const { return m_port; }
  int NoticesSent() const { return m_noticesSent.load(); }

 private:
  // Waits up to 20 ms for `socket` to be readable; false when the server is to stop.
  bool WaitReadable(int socket) {
    for (;;) {
      if (m_stop) return false;
      pollfd ready{socket, POLLIN, 0};
      if (::poll(&ready, 1, 20) == 1) return true;
    }
  }
  static void SendAll(int socket, const std::string& text) {
    static_cast<void>(::send(socket, text.data(), text.size(), MSG_NOSIGNAL));
  }
  void Serve() {
    while (WaitReadable(m_listen)) {
      const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      SendAll(client, m_notice);
      ++m_noticesSent;
      Answer(client);
      ::close(client);
    }
  }
  // Until the client closes: 101 to its hello, 151 to its request 150.
  void Answer(int client) {
    std::string pending;
    char buffer[1024];
    while (WaitReadable(client)) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t at; (at = pending.find("||")) != std::string::npos; pending.erase(0, at + 2)) {
        const std::string message = pending.substr(0, at);
        if (message.rfind("100,", 0) == 0) SendAll(client, "101,10,1,0||");
        if (message == "150") SendAll(client, "151,1,120,0,2,ALERTSRV||");
      }
    }
  }

  std::string m_notice;
  int m_port = 0;  // before m_listen, whose initializer sets it
  int m_listen = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_noticesSent{0};
  std::thread m_thread;
};

// Holds back the end of a connect's wait (the call its worker queues to the waiting loop) until
// `done` answers true, for a second at most: what the link's reader posts meanwhile is handled
// while the connect still runs, whatever the threads' timing.
class HoldConnectEnd : public QObject {
 public:
  explicit HoldConnectEnd(std::function<bool()> done) : m_done(std::move(done)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~HoldConnectEnd() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_holding || event->type() != QEvent::MetaCall || !qobject_cast<QEventLoop*>(watched)) return false;
    m_holding = true;
    PumpUntil(m_done, 1000);
    m_holding = false;
    return false;
  }

 private:
  std::function<bool()> m_done;
  bool m_holding = false;
};

// What the server writes before the hello's answer (a status notice, here) is handled, and so
// are the hello's answer and every reply after it, however early it comes: the connect is held
// until the notice has come and the link's reader has reported it, or for a second when it
// reports nothing before the link is the application's current one.
TEST_F(ApplicationLink, ANoticeWrittenAsTheServerAcceptsIsHandledAndSoIsEveryReplyAfterIt) {
  NoticeFirstServer eager("301,0,1,57,||");
  const int before = main->notifications;
  {
    HoldConnectEnd hold([&] { return eager.NoticesSent() > 0 && main->notifications > before; });
    ASSERT_TRUE(app.Connect("127.0.0.1", eager.Port()));
  }
  const std::string settings = "dialog 8 151 1,120,0,2,ALERTSRV";
  ASSERT_TRUE(PumpUntil([&] { return std::find(events.begin(), events.end(), settings) != events.end(); }))
      << "the hello's answer or the logging settings were never handled";
  EXPECT_EQ(events.front(), "clear alarms");
  EXPECT_EQ(app.Tables().status.bOnBattery, 1) << "the notice before the hello's answer";
  EXPECT_EQ(app.Tables().status.nBattery, 57);
}

TEST_F(ApplicationLink, WorkersRequestsNeverInterleaveWithOthers) {
  ConnectToScript(server);
  CServerLink* link = app.Link();
  const std::string body(3000, 'w');  // more than a socket takes in one go when it is busy
  constexpr std::size_t kExpected = 1 + 200 + 4 * 50;
  // The server reads on a thread of its own meanwhile, so that no send waits for room.
  std::thread reader([&] {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (server.messages.size() < kExpected && std::chrono::steady_clock::now() < until) {
      server.Poll();
      std::this_thread::sleep_for(1ms);
    }
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([link, body, w] {
      for (int i = 0; i < 50; ++i) EXPECT_GT(link->Send("801," + std::to_string(w) + "," + body), 0);
    });
  }
  for (int i = 0; i < 200; ++i) EXPECT_EQ(app.SendRequest("190"), 5);
  for (auto& worker : workers) worker.join();
  reader.join();
  ASSERT_EQ(server.messages.size(), kExpected);
  for (std::size_t i = 1; i < server.messages.size(); ++i) {
    const std::string& m = server.messages[i];
    const bool keepAlive = m == "190";
    const bool transfer = m.size() == 6 + body.size() && m.rfind("801,", 0) == 0 && m.substr(6) == body;
    EXPECT_TRUE(keepAlive || transfer) << "message " << i << " garbled: " << m.substr(0, 40);
  }
}

TEST_F(ApplicationLink, AWorkerThatHoldsADroppedLinkSendsNothing) {
  ConnectToScript(server);
  std::shared_ptr<CServerLink> held = app.SharedLink();
  ASSERT_NE(held, nullptr);
  EXPECT_GT(held->Send("803,1,1,"), 0);
  app.Disconnect(false);
  EXPECT_EQ(app.Link(), nullptr);
  EXPECT_EQ(held->Socket(), -1);  // closed although still held
  EXPECT_EQ(held->Send("803,1,2,"), -1);
  std::thread worker([held = std::move(held)]() mutable { held.reset(); });  // the last holder goes
  worker.join();
  EXPECT_GE(server.WaitFor("803,1,1,"), 1);
  EXPECT_TRUE(server.WaitForClose());
}

TEST_F(ApplicationLink, AVerdictThatDoesNotProveTheServerLogsOut) {
  ConnectToScript(server);
  ASSERT_TRUE(app.Login("operator", "secret"));
  const int first = server.WaitFor("104,");
  ASSERT_GE(first, 0);
  const std::string request = server.messages[static_cast<std::size_t>(first)];
  ASSERT_EQ(request.rfind("104,n,,n=operator,r=", 0), 0u) << request;
  const std::string nonce = request.substr(request.find(",r=") + 3);
  ASSERT_TRUE(server.SendRaw("108,r=" + nonce + "SERVER,s=MDEyMzQ1Njc4OWFiY2RlZg==,i=4096||"));
  const int proof = server.WaitFor("104,c=biws,r=" + nonce + "SERVER,p=", static_cast<std::size_t>(first) + 1);
  ASSERT_GE(proof, 0);
  // A server that does not hold the verifier cannot sign: its "logged in" is not believed.
  Deliver("105,v=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=||");
  EXPECT_GE(server.WaitFor("107", static_cast<std::size_t>(proof) + 1), 0);
  EXPECT_FALSE(app.m_bLoggedIn);
  EXPECT_EQ(app.Tables().status.bLoggedIn, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"prompt Your attempt to log in was unsuccessful, please try again"}));
}

TEST_F(ApplicationLink, RefusedAndUnaskedLoginVerdicts) {
  ConnectToScript(server);
  // 105 without any exchange under way: not believed either.
  Deliver("105,v=abc||");
  EXPECT_FALSE(app.m_bLoggedIn);
  EXPECT_GE(server.WaitFor("107"), 0);
  EXPECT_EQ(events.size(), 1u);
  events.clear();
  // 106: logged out, the prompt, the menu.
  target.calls.clear();
  Deliver("106,Invalid username/password||");
  EXPECT_EQ(events, (std::vector<std::string>{"prompt Your attempt to log in was unsuccessful, please try again"}));
  EXPECT_EQ(target.calls.front(), "UpdateMenu");
  // A challenge nobody asked for is ignored.
  events.clear();
  Deliver("108,r=x,s=eA==,i=4096||");
  EXPECT_TRUE(events.empty());
  // Log Out tells the server.
  app.LogOut();
  EXPECT_GE(server.WaitFor("107", server.messages.size()), 0);
}

}  // namespace
