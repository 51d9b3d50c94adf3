#include "server/service/handlers/LogTransferRequests.h"

#include "HandlerFixture.h"
#include "RefusalLines.h"
#include "TransferPorts.h"
#include "server/service/handlers/ProtocolValues.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <set>
#include <thread>
#include <vector>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using gw::test::LoopbackClient;
using gw::test::NeverAcceptingPort;
using gw::test::TransferListener;

// A log of 8 MiB of lines of `letter`: far more than the sockets of a transfer hold, so its
// sending lasts until the client has read it.
std::string LogLargerThanAnySocketHolds(char letter) {
  const std::string line = std::string(4000, letter) + "\r\n";
  std::string log;
  while (log.size() < (8u << 20)) log += line;
  return log;
}

// A port on the loopback address where nobody listens.
int ClosedPort() {
  TransferListener probe;
  return probe.Port();  // closed again when the probe goes
}

// One log file of each kind's folder, for files planted there.
struct PlantedLog {
  const char* folder;
  const char* name;
  int kind;
};
constexpr PlantedLog kPlantedLogs[] = {
    {"Q1UPS/Data", "19980409.DAT", 0}, {"Q1UPS/Event", "19980409.EVT", 1}, {"../NETCHIME", "199804.evt", 2}};

class LogTransferTest : public gw::test::HandlerFixture {
 protected:
  // Whether `planted`, beside an ordinary file of its folder, is neither listed nor sent.
  void ExpectNeitherListedNorSent(const PlantedLog& planted) {
    EXPECT_EQ(Ask(*client, "380," + std::to_string(planted.kind) + ",0"), "381");
    TransferListener listener;
    const std::string path = std::string(planted.folder) + "/" + planted.name;
    EXPECT_EQ(Ask(*client, "801," + std::to_string(listener.Port()) + ",7," + planted.name + "," +
                               std::to_string(planted.kind)),
              "803,7,0," + path + " : Couldn't Open File");
    EXPECT_FALSE(listener.ConnectionWaiting(0ms));
  }

  void SetUp() override {
    HandlerFixture::SetUp();
    serverDir = dir.File("Server");
    std::filesystem::create_directories(serverDir);
    settings.connectTimeout = 2s;
    settings.sendTimeout = 300ms;
    settings.refusalSpacing = 0ms;  // refusals answered at once, but where a test says otherwise
    AdjustSettings(settings);
    transfers = std::make_unique<LogTransferRequests>(host, LogFolders::ForDriver(serverDir, "Q1UPS"), settings);
    chain.Add(*transfers);
    Listen();
    client = Connect();
  }
  void TearDown() override {
    client.reset();
    HandlerFixture::TearDown();
  }
  virtual void AdjustSettings(LogTransferRequests::Settings&) {}
  // Has the client's connection take its share of two transfers of a data log to `blackhole`;
  // returns the start of a further such request, up to its id.
  std::string TakeTheShare(const NeverAcceptingPort& blackhole) {
    WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
    const std::string request = "801," + std::to_string(blackhole.Port()) + ",";
    EXPECT_EQ(Ask(*client, request + "1,19980408.DAT,0"), "");
    EXPECT_EQ(Ask(*client, request + "2,19980408.DAT,0"), "");
    return request;
  }
  std::string WriteLog(const std::string& relative, const std::string& content) {
    return dir.Write("Server/" + relative, content);
  }

  LogTransferRequests::Settings settings;
  std::string serverDir;
  std::unique_ptr<LogTransferRequests> transfers;
  std::unique_ptr<LoopbackClient> client;
};

std::set<std::string> ListedNames(const std::string& reply) {
  std::set<std::string> names;
  std::stringstream fields(reply);
  std::string field;
  std::getline(fields, field, ',');  // the code
  while (std::getline(fields, field, ',')) names.insert(field);
  return names;
}

TEST_F(LogTransferTest, ListsTheOrdinaryLogFilesOfEachKind) {
  WriteLog("Q1UPS/Data/19980406.DAT", "x\r\n");  // the writer's own spelling
  WriteLog("Q1UPS/Data/19980407.dat", "x\r\n");
  WriteLog("Q1UPS/Data/19980401.odt", "set aside\r\n");
  WriteLog("Q1UPS/Data/.19980408.dat", "hidden\r\n");
  WriteLog("Q1UPS/Data/a,b.dat", "cannot be listed\r\n");
  std::filesystem::create_directories(serverDir + "/Q1UPS/Data/folder.dat");
  WriteLog("Q1UPS/Event/19980406.EVT", "e\r\n");
  WriteLog("../NETCHIME/199804.evt", "n\r\n");
  WriteLog("../NETCHIME/APPLOG.TXT", "processes\r\n");

  const std::string data = Ask(*client, "380,0,0");
  EXPECT_EQ(data.rfind("381,", 0), 0u) << data;
  EXPECT_EQ(ListedNames(data), (std::set<std::string>{"19980406.DAT", "19980407.dat"}));
  EXPECT_EQ(Ask(*client, "380,1,0"), "381,19980406.EVT");
  EXPECT_EQ(Ask(*client, "380,2,0"), "381,199804.evt");

  for (const char* request : {"380,0,1", "380,3,0", "380,-1,0", "380", "380,0"}) {
    EXPECT_EQ(Ask(*client, request), "381") << request;
  }
}

TEST_F(LogTransferTest, MissingFolderListsNothing) {
  EXPECT_EQ(Ask(*client, "380,0,0"), "381");
  EXPECT_EQ(Ask(*client, "380,2,0"), "381");
}

TEST_F(LogTransferTest, SendsADataLogLineByLineToTheAsker) {
  // Data-log lines as the server writes them (CR LF), and the first listed by 380.
  const std::string log =
      "1998,04,08,14:00:00,230.5,229.8,35,100,50.0\r\n"
      "1998,04,08,14:02:00,231.0,230.1,36,100,50.0\r\n"
      "1998,04,08,14:04:00,198.2,230.0,36,99,49.9\r\n";
  WriteLog("Q1UPS/Data/19980408.DAT", log);
  ASSERT_EQ(Ask(*client, "380,0,0"), "381,19980408.DAT");

  TransferListener listener;
  client->Send("801," + std::to_string(listener.Port()) + ",7,19980408.DAT,0||");
  ASSERT_TRUE(listener.Accept());
  EXPECT_EQ(listener.ReadUntilClosed(),
            "1998,04,08,14:00:00,230.5,229.8,35,100,50.0\n"
            "1998,04,08,14:02:00,231.0,230.1,36,100,50.0\n"
            "1998,04,08,14:04:00,198.2,230.0,36,99,49.9\n");
  EXPECT_EQ(ReadMessage(*client), "803,7,1,Q1UPS/Data/19980408.DAT");

  // The client's own report after the end changes nothing and is not answered.
  EXPECT_EQ(Ask(*client, "803,7,1,ok"), "");
}

TEST_F(LogTransferTest, SendsEveryKindAndEveryLineShape) {
  const struct {
    const char* file;
    const char* request;  // after the port
    const char* content;
    const char* sent;
    const char* path;
  } cases[] = {
      {"Q1UPS/Event/19980408.EVT", ",1,19980408.evt,1", "a\r\nb\r\n", "a\nb\n", "Q1UPS/Event/19980408.evt"},
      {"../NETCHIME/199804.EVT", ",2,199804.EVT,2", "n\n", "n\n", "../NETCHIME/199804.EVT"},
      {"Q1UPS/Data/19980409.DAT", ",3,19980409.DAT,0", "", "", "Q1UPS/Data/19980409.DAT"},            // empty
      {"Q1UPS/Data/19980410.DAT", ",4,19980410.DAT,0", "a\r\nlast", "a\nlast\n", "Q1UPS/Data/19980410.DAT"},
      {"Q1UPS/Data/19980411.DAT", ",5,19980411.DAT,0", "\r\n\n", "\n\n", "Q1UPS/Data/19980411.DAT"},
  };
  for (const auto& c : cases) {
    WriteLog(c.file, c.content);
    TransferListener listener;
    client->Send("801," + std::to_string(listener.Port()) + c.request + "||");
    ASSERT_TRUE(listener.Accept()) << c.file;
    EXPECT_EQ(listener.ReadUntilClosed(), c.sent) << c.file;
    const std::string id = std::string(c.request).substr(1, 1);
    EXPECT_EQ(ReadMessage(*client), "803," + id + ",1," + c.path) << c.file;
  }
}

TEST_F(LogTransferTest, LongLinesArriveWhole) {
  const std::string line(200000, 'v');
  WriteLog("Q1UPS/Data/19980412.DAT", line + "\r\n" + line + "\r");
  TransferListener listener;
  client->Send("801," + std::to_string(listener.Port()) + ",8,19980412.DAT,0||");
  ASSERT_TRUE(listener.Accept());
  EXPECT_EQ(listener.ReadUntilClosed(), line + "\n" + line + "\n");
  EXPECT_EQ(ReadMessage(*client), "803,8,1,Q1UPS/Data/19980412.DAT");
}

TEST_F(LogTransferTest, RefusesAnythingButABareNameOfTheKindsFolder) {
  WriteLog("Server.ini", "[Driver]\r\nDriverFile=Q1UPS\r\n");
  WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
  WriteLog("Q1UPS/Data/APPLOG.TXT", "not a log\r\n");
  WriteLog("Q1UPS/Data/19980401.odt", "set aside\r\n");
  TransferListener listener;
  const std::string port = std::to_string(listener.Port());
  const struct {
    std::string request;
    const char* report;
  } cases[] = {
      {"801," + port + ",7,../Server.ini,0", "803,7,0,"},
      {"801," + port + ",7,..\\Server.ini,0", "803,7,0,"},
      {"801," + port + ",7,../../Server.ini,0", "803,7,0,"},
      {"801," + port + ",7,/etc/passwd,0", "803,7,0,"},
      {"801," + port + ",7,..,0", "803,7,0,"},
      {"801," + port + ",7,.,0", "803,7,0,"},
      {"801," + port + ",7,.hidden,0", "803,7,0,"},
      {"801," + port + ",7,C:19980408.DAT,0", "803,7,0,"},
      {"801," + port + ",7,19980408.DAT\t,0", "803,7,0,"},
      {"801," + port + ",7,APPLOG.TXT,0", "803,7,0,"},       // not a log file's extension
      {"801," + port + ",7,19980408.DAT,1", "803,7,0,"},     // a data log's name as an event log
      {"801," + port + ",7,19980401.odt,0", "803,7,0,"},     // a retired data log
      {"801," + port + ",7,19980408.DAT,3", "803,7,0,"},     // no such kind
      {"801," + port + ",7,19980408.DAT,-1", "803,7,0,"},
      {"801," + port + ",7,19980408.DAT", "803,7,0,"},       // the name must be followed by ","
      {"801," + port + ",7,,0", "803,7,0,"},                 // empty name
      {"801," + port + ",,19980408.DAT,0", "803,0,0,"},      // empty id
      {"801," + port + ",9", "803,0,0,"},                    // the id is not followed by ","
      {"801,," + std::string("7,19980408.DAT,0"), "803,0,0,"},  // empty port
      {"801", "803,0,0,"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(*client, c.request), c.report) << c.request;
  EXPECT_FALSE(listener.ConnectionWaiting(0ms));  // no refused request opened anything
}

TEST_F(LogTransferTest, ALinkInALogFolderIsNeitherListedNorSent) {
  const std::string secret = WriteLog("AuthFile.dat", "alice:secret verifier\r\n");
  for (const auto& c : kPlantedLogs) {
    SCOPED_TRACE(c.folder);
    WriteLog(std::string(c.folder) + "/real.keep", "");
    std::filesystem::create_symlink(secret, serverDir + "/" + c.folder + "/" + c.name);
    ExpectNeitherListedNorSent(c);
  }
}

// A second name of a file the server can read (a hard link) and a file of another user are no
// logs of the server's own: neither is listed or sent, in any kind's folder.
TEST_F(LogTransferTest, AHardLinkOrAFileOfAnotherUserIsNeitherListedNorSent) {
  const std::string secret = WriteLog("AuthFile.dat", "alice:secret verifier\r\n");
  // Root may give a file away; anyone else cannot, and that case is left out.
  const bool canGiveAway = ::geteuid() == 0;
  for (const auto& f : kPlantedLogs) {
    for (const bool hardLink : {true, false}) {
      if (!hardLink && !canGiveAway) continue;
      SCOPED_TRACE(std::string(f.folder) + (hardLink ? ": hard link" : ": another user's file"));
      WriteLog(std::string(f.folder) + "/real.keep", "");
      const std::string file = serverDir + "/" + f.folder + "/" + f.name;
      std::filesystem::remove(file);
      if (hardLink) {
        std::filesystem::create_hard_link(secret, file);
      } else {
        WriteLog(std::string(f.folder) + "/" + f.name, "x\r\n");
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
      }
      ExpectNeitherListedNorSent(f);
    }
  }
}

TEST_F(LogTransferTest, MissingFileOrFolderIsReportedWithItsPath) {
  std::filesystem::create_directories(serverDir + "/Q1UPS/Data/19980413.DAT");
  TransferListener listener;
  const std::string port = std::to_string(listener.Port());
  EXPECT_EQ(Ask(*client, "801," + port + ",7,19990101.DAT,0"), "803,7,0,Q1UPS/Data/19990101.DAT : Couldn't Open File");
  EXPECT_EQ(Ask(*client, "801," + port + ",7,19980413.DAT,0"), "803,7,0,Q1UPS/Data/19980413.DAT : Couldn't Open File");
  EXPECT_FALSE(listener.ConnectionWaiting(0ms));
  EXPECT_TRUE(host.LogContains("Q1UPS/Data/19990101.DAT : Couldn't Open File"));
}

TEST_F(LogTransferTest, ClientNotListeningIsAConnectError) {
  WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
  // The connect back runs on the transfer's thread: its report follows when it has failed.
  client->Send("801," + std::to_string(ClosedPort()) + ",7,19980408.DAT,0||");
  EXPECT_EQ(ReadMessage(*client), "803,7,0,Error on connect - " + std::to_string(ECONNREFUSED));
  // A port that cannot be connected to is refused in the request's own answer.
  EXPECT_EQ(Ask(*client, "801,70000,7,19980408.DAT,0"), "803,7,0,Error on connect - " + std::to_string(EINVAL));
}

// Transfers wait for their clients on threads of their own: while ten of them wait on a port
// that never accepts, the requester and everyone else are answered at once; beyond the queue's
// room (here with no line of requests waiting for a place) a request is refused at once; each
// waiting transfer reports its connect time-out.
// Two transfers at a time, eight more waiting, a connect time-out of 1.5 s.
class QueuedTransfers : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    adjusted.connectTimeout = 1500ms;
    adjusted.mostRunning = 2;
    adjusted.mostWaiting = 8;
    adjusted.mostQueued = 0;
    adjusted.mostPerConnection = 100;  // only the queue's own room counts here
    adjusted.mostPerAddress = 100;
  }
};

// The queue's default room and shares, with a connect time-out far beyond the test's bounds.
class SharedTransfers : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override { adjusted.connectTimeout = 60s; }
};

// A connect time-out far beyond the test's bounds.
class PatientTransfers : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    adjusted.connectTimeout = 60s;
    adjusted.mostPerConnection = 100;  // one client fills the queue here
    adjusted.mostPerAddress = 100;
  }
};

TEST_F(QueuedTransfers, TransfersWaitingForTheirClientsHoldUpNobody) {
  WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
  NeverAcceptingPort blackhole;
  ASSERT_TRUE(blackhole.Full());
  auto other = Connect();

  const std::string request = "801," + std::to_string(blackhole.Port()) + ",";
  for (int id = 1; id <= 10; ++id) client->Send(request + std::to_string(id) + ",19980408.DAT,0||");
  // Two run and eight wait: the eleventh finds no room.
  EXPECT_EQ(Ask(*client, request + "11,19980408.DAT,0"), "803,11,0,Error on connect - " + std::to_string(EAGAIN));
  EXPECT_EQ(Ask(*other, "380,3,0"), "381");
  EXPECT_TRUE(host.lock->try_lock()) << "a transfer holds the server lock";
  host.lock->unlock();

  std::set<std::string> reports;
  for (int i = 0; i < 10; ++i) reports.insert(ReadMessage(*client, 60s));
  std::set<std::string> expected;
  for (int id = 1; id <= 10; ++id) {
    expected.insert("803," + std::to_string(id) + ",0,Error on connect - " + std::to_string(ETIMEDOUT));
  }
  EXPECT_EQ(reports, expected);
}

// One connection, or several from one address, asking for more files than the queue holds to a
// port that never accepts, have their share queued (holding places, or waiting for them) and the
// rest refused at once: a client at another address gets its file meanwhile.
TEST_F(SharedTransfers, OneClientCannotTakeTheQueueFromTheOthers) {
  WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
  NeverAcceptingPort blackhole;
  ASSERT_TRUE(blackhole.Full());
  const std::string request = "801," + std::to_string(blackhole.Port()) + ",";
  const std::string refusal = ",0,Error on connect - " + std::to_string(EAGAIN);
  const LogTransferRequests::Settings shares;
  // The fixture's client and more from its address, each asking as much as the queue holds.
  std::vector<std::unique_ptr<LoopbackClient>> flooders;
  // The next answer, past the reports of queued transfers that have timed out meanwhile.
  const std::string timedOut = ",0,Error on connect - " + std::to_string(ETIMEDOUT);
  const auto answer = [&](LoopbackClient& flooder) {
    for (;;) {
      std::string message = ReadMessage(flooder);
      if (message.find(timedOut) == std::string::npos) return message;
    }
  };
  int queued = 0;
  for (int c = 0; c < 9; ++c) {
    LoopbackClient& flooder = c == 0 ? *client : *flooders.emplace_back(Connect());
    for (int id = 1; id <= shares.mostRunning + shares.mostWaiting; ++id) {
      flooder.Send(request + std::to_string(id) + ",19980408.DAT,0||190||");
      const std::string first = answer(flooder);
      if (first == "191") {
        ++queued;
        continue;
      }
      EXPECT_EQ(first, "803," + std::to_string(id) + refusal);
      EXPECT_EQ(answer(flooder), "191");
    }
  }
  EXPECT_EQ(queued, shares.mostPerAddress + shares.mostQueuedPerAddress);

  auto other = Connect(1, "OTHER", "127.0.0.7");
  TransferListener listener(0, "127.0.0.7");
  other->Send("801," + std::to_string(listener.Port()) + ",9,19980408.DAT,0||");
  ASSERT_TRUE(listener.Accept());
  EXPECT_EQ(listener.ReadUntilClosed(), "x\n");
  EXPECT_EQ(ReadMessage(*other), "803,9,1,Q1UPS/Data/19980408.DAT");
}

// One transfer at a time and four more waiting; the sending waits as long as its client reads.
class FairTransfers : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    adjusted.connectTimeout = 10s;
    adjusted.sendTimeout = 60s;
    adjusted.turn = 60s;  // a transfer sends until the test has read it
    adjusted.mostRunning = 1;
    adjusted.mostWaiting = 4;
    adjusted.mostPerConnection = 100;  // only the queue's room and its turns count here
    adjusted.mostPerAddress = 100;
  }
};

// The transfer thread goes round the addresses with transfers waiting, one each in turn: an
// address that comes last is served after one transfer of each other address, not after all of
// theirs. The queue being full, it waits for a place, which it gets when the first transfer
// ends, before the others of the first address: no transfer is refused. Each transfer here sends
// more than the sockets hold, so it lasts until the test reads it: the test decides when each
// one ends.
TEST_F(FairTransfers, TheThreadGoesRoundTheAddressesAndAFullQueueMakesRoomForANewOne) {
  // More than the sending socket's buffer holds (4 MiB at most).
  const std::string line = std::string(4000, 'x') + "\r\n";
  std::string log;
  while (log.size() < (8u << 20)) log += line;
  WriteLog("Q1UPS/Data/19980408.DAT", log);
  const std::size_t sent = log.size() / line.size() * (line.size() - 1);  // each line ends with "\n"
  struct Address {
    const char* at;
    std::unique_ptr<LoopbackClient> asker;
    std::unique_ptr<TransferListener> listener;
  };
  // The fixture's client first; the last comes when the queue is full.
  Address addresses[] = {{"127.0.0.1", std::move(client), nullptr},
                         {"127.0.0.8", Connect(1, "TEST", "127.0.0.8"), nullptr},
                         {"127.0.0.7", Connect(1, "TEST", "127.0.0.7"), nullptr}};
  for (Address& address : addresses) address.listener = std::make_unique<TransferListener>(4096, address.at);
  const auto post = [](Address& address, int id) {
    address.asker->Send("801," + std::to_string(address.listener->Port()) + "," + std::to_string(id) +
                        ",19980408.DAT,0||190||");
    return ReadMessage(*address.asker);  // "191" once the 801 is dispatched
  };
  // The first address asks for three; the thread takes the first before the others ask.
  for (int id = 1; id <= 3; ++id) EXPECT_EQ(post(addresses[0], id), "191");
  // Every connection back is made as its transfer is queued (the displaced one's is closed
  // again); the data shows whose turn it is.
  struct Back {
    char address;
    int fd;
  };
  std::vector<Back> backs;
  const auto acceptBack = [&](std::size_t i) {
    const int fd = ::accept4(addresses[i].listener->Handle(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) backs.push_back({addresses[i].at[8], fd});
  };
  ASSERT_TRUE(addresses[0].listener->ConnectionWaiting(10s));
  acceptBack(0);
  pollfd first{backs.at(0).fd, POLLIN, 0};
  ASSERT_EQ(::poll(&first, 1, 10000), 1) << "the first transfer never began";
  EXPECT_EQ(post(addresses[1], 1), "191");
  EXPECT_EQ(post(addresses[1], 2), "191");  // one running, four waiting: full
  EXPECT_EQ(post(addresses[2], 1), "191");  // waits for a place

  // The order in which the addresses are served: each transfer is read to its end.
  std::string order;
  while (order.size() < 6) {
    std::vector<pollfd> ready;
    for (const Address& address : addresses) ready.push_back({address.listener->Handle(), POLLIN, 0});
    for (const Back& back : backs) ready.push_back({back.fd, POLLIN, 0});
    ASSERT_GT(::poll(ready.data(), ready.size(), 30000), 0) << "served so far: " << order;
    for (std::size_t i = 0; i < 3; ++i) {
      if (ready[i].revents & POLLIN) acceptBack(i);
    }
    int sending = 0;
    for (std::size_t i = 3; i < ready.size(); ++i) {
      char peek;
      if ((ready[i].revents & POLLIN) && ::recv(ready[i].fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) > 0) ++sending;
    }
    ASSERT_LE(sending, 1) << "one transfer at a time, served so far: " << order;
    for (std::size_t i = 3; i < ready.size(); ++i) {
      if (!(ready[i].revents & POLLIN)) continue;
      Back& back = backs[i - 3];
      std::size_t received = 0;
      char buffer[65536];
      for (ssize_t count; (count = ::recv(back.fd, buffer, sizeof buffer, 0)) > 0;) received += static_cast<std::size_t>(count);
      if (received > 0) {
        EXPECT_EQ(received, sent);
        order += back.address;
      }
      ::close(back.fd);
      back.fd = -1;
    }
    std::erase_if(backs, [](const Back& back) { return back.fd < 0; });
  }
  for (const Back& back : backs) ::close(back.fd);
  // 127.0.0.1 twice (its first was running; the first's place went to 127.0.0.7, which joined
  // the round last), then 127.0.0.8, 127.0.0.7, 127.0.0.1 and 127.0.0.8 again.
  EXPECT_EQ(order, "118718");
  // Every transfer reported its file sent.
  for (Address& address : addresses) {
    const int asked = address.at[8] == '1' ? 3 : address.at[8] == '8' ? 2 : 1;
    std::set<std::string> reports;
    for (int i = 0; i < asked; ++i) reports.insert(ReadMessage(*address.asker));
    std::set<std::string> expected;
    for (int id = 1; id <= asked; ++id) expected.insert("803," + std::to_string(id) + ",1,Q1UPS/Data/19980408.DAT");
    EXPECT_EQ(reports, expected) << address.at;
  }
}

// A connection that asks again at once after each refusal gets its refusals one spacing apart,
// and its requests behind them wait with them.
class PacedRefusals : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    adjusted.connectTimeout = 60s;
    adjusted.refusalSpacing = kSpacing;
  }
  static constexpr std::chrono::milliseconds kSpacing{300};
};

TEST_F(PacedRefusals, RefusalsToOneAddressComeOneSpacingApart) {
  NeverAcceptingPort blackhole;
  ASSERT_TRUE(blackhole.Full());
  // Its share of two is queued; the next three are refused.
  const std::string request = TakeTheShare(blackhole);
  const auto start = std::chrono::steady_clock::now();
  std::string burst;
  for (int id = 3; id <= 5; ++id) burst += request + std::to_string(id) + ",19980408.DAT,0||";
  client->Send(burst + "190||");
  for (int id = 3; id <= 5; ++id) {
    EXPECT_EQ(ReadMessage(*client), "803," + std::to_string(id) + ",0,Error on connect - " + std::to_string(EAGAIN));
  }
  EXPECT_EQ(ReadMessage(*client), "191");  // behind the refusals
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * kSpacing);
}

// A refusal waits with its connection: a client that closes meanwhile ends it at once, not when
// the refusal falls due.
class LateRefusals : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    adjusted.connectTimeout = 60s;
    adjusted.refusalSpacing = 1h;
  }
};

TEST_F(LateRefusals, ARefusalWhoseClientHasClosedEndsItsConnectionAtOnce) {
  NeverAcceptingPort blackhole;
  ASSERT_TRUE(blackhole.Full());
  const std::string request = TakeTheShare(blackhole);
  client->Send(request + "3,19980408.DAT,0||");  // refused, the refusal due in an hour
  ASSERT_TRUE(service->WaitForClientCount(1, 5s));
  client->Close();
  EXPECT_TRUE(service->WaitForClientCount(0, 5s));
}

// A refused transfer's line quotes the name the client asked for, cut as its reports are, and
// the connections of one address share one budget of such lines: opening more connections
// writes no more of them.
TEST_F(LogTransferTest, RefusedNamesAreQuotedAndOneAddressSharesOneBudgetOfLines) {
  const std::string name = std::string(60000, 'n') + "\xc2\x9b" "2J\xe2\x80\xae" ".DAT";
  const std::string request = "801,1,7," + name + ",0";
  constexpr int kConnections = 30;  // within the address's share of places
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < kConnections; ++i) clients.push_back(Connect(-1));
  // The budget refills while the requests are handled; a slow machine earns the lines of the
  // time it took, and no more.
  const auto asking = std::chrono::steady_clock::now();
  for (auto& each : clients) EXPECT_EQ(Ask(*each, request), "803,7,0,Q1UPS/Data/" + name + " : Couldn't Open File");
  const std::size_t mostLines = gw::test::MostRefusalLinesWithin(std::chrono::steady_clock::now() - asking);
  auto refusalLines = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : host.Log()) {
      if (line.find("Couldn't Open File") != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  const std::vector<std::string> lines = refusalLines();
  EXPECT_GE(lines.size(), std::min<std::size_t>(kConnections, kRefusalBurst));
  EXPECT_LE(lines.size(), std::min<std::size_t>(kConnections, mostLines));
  // A refilled line says how many were left out before it; written and left out, no refusal is
  // counted twice.
  const std::regex leftOut(R"( \((\d+) more such lines of this client were left out\)$)");
  std::size_t counted = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    std::smatch match;
    if (std::regex_search(line, match, leftOut)) {
      EXPECT_GE(i, static_cast<std::size_t>(kRefusalBurst)) << "the burst leaves nothing out";
      counted += std::stoul(match[1]);
      line.erase(static_cast<std::size_t>(match.position(0)));
    }
    ++counted;
    EXPECT_LT(line.size(), kMostLoggedPath + 64);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(line.find("\xe2\x80\xae"), std::string::npos);
    EXPECT_EQ(line.rfind("Q1UPS/Data/nnn", 0), 0u) << line.substr(0, 40);
    EXPECT_NE(line.find("... : Couldn't Open File (127.0.0.1:"), std::string::npos) << line.substr(line.size() - 60);
  }
  EXPECT_LE(counted, static_cast<std::size_t>(kConnections));

  // Another address has a budget of its own, and its line quotes the marks of a short name.
  auto elsewhere = Connect(-1, "TEST", "127.0.0.9");
  EXPECT_EQ(Ask(*elsewhere, "801,1,8,a\xc2\x9b" "b\xe2\x80\xae" "c.DAT,0"),
            "803,8,0,Q1UPS/Data/a\xc2\x9b" "b\xe2\x80\xae" "c.DAT : Couldn't Open File");
  EXPECT_TRUE(host.LogContains("Q1UPS/Data/a?b?c.DAT : Couldn't Open File (127.0.0.9:"));
  EXPECT_EQ(refusalLines().size(), lines.size() + 1);
}

// Stopping the transfers ends those waiting for their clients at once, and none reports after.
TEST_F(PatientTransfers, StoppingEndsWaitingTransfersAtOnce) {
  WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
  NeverAcceptingPort blackhole;
  ASSERT_TRUE(blackhole.Full());
  for (int id = 1; id <= 10; ++id) {
    client->Send("801," + std::to_string(blackhole.Port()) + "," + std::to_string(id) + ",19980408.DAT,0||");
  }
  client->Send("190||");
  EXPECT_EQ(ReadMessage(*client), "191");  // every 801 has been dispatched
  const auto stopping = std::chrono::steady_clock::now();
  transfers->StopTransfers();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s);  // far below the connect time-out
  EXPECT_EQ(Ask(*client, "380,3,0"), "381");  // no report came before this answer
}

// A transfer whose requester has gone when it ends tells nobody: here the client that was to
// read the file never does, and the asker has left before the send time-out ends the transfer.
TEST_F(LogTransferTest, ReportToAClientThatHasGoneIsDropped) {
  WriteLog("Q1UPS/Data/19980414.DAT", LogLargerThanAnySocketHolds('d'));
  TransferListener listener(4096);
  client->Send("801," + std::to_string(listener.Port()) + ",7,19980414.DAT,0||");
  ASSERT_TRUE(listener.Accept());  // accepted, and never read
  client.reset();
  ASSERT_TRUE(service->WaitForClientCount(0, 10s));
  // The sending gives up after the send time-out, says so in the log, and reports to nobody.
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!host.LogContains("Error Send") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(host.LogContains("Error Send " + std::to_string(ETIMEDOUT)));
  transfers->StopTransfers();
  auto next = Connect();
  EXPECT_EQ(Ask(*next, "380,3,0"), "381");
}

// A client without a login whose port resets every transfer it asks for makes the server log
// each failure: within its address's budget of lines, however many it asks for.
TEST_F(LogTransferTest, FailedTransfersOfAClientWithoutLoginAreLoggedWithinItsBudget) {
  WriteLog("Q1UPS/Data/19980415.DAT", LogLargerThanAnySocketHolds('f'));
  TransferListener listener(4096);
  constexpr int kTransfers = kRefusalBurst + 10;
  const auto started = std::chrono::steady_clock::now();
  for (int id = 1; id <= kTransfers; ++id) {
    client->Send("801," + std::to_string(listener.Port()) + "," + std::to_string(id) + ",19980415.DAT,0||");
    ASSERT_TRUE(listener.ConnectionWaiting(10s)) << id;
    const int accepted = ::accept4(listener.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0) << id;
    // Reset once the file has begun to come: the sending fails, not the connect.
    pollfd data{accepted, POLLIN, 0};
    EXPECT_EQ(::poll(&data, 1, 10000), 1) << id;
    const linger reset{1, 0};
    ::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(accepted);
    EXPECT_EQ(ReadMessage(*client).rfind("803," + std::to_string(id) + ",0,", 0), 0u) << id;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  const std::vector<std::string> lines = host.Log();
  const auto failures = std::count_if(lines.begin(), lines.end(), [](const std::string& each) {
    return each.find("(Q1UPS/Data/19980415.DAT to 127.0.0.1:") != std::string::npos;
  });
  std::string all;
  for (const std::string& each : lines) all += each.substr(0, 200) + "\n";
  EXPECT_GE(failures, 1) << all;
  EXPECT_LE(failures, static_cast<long>(kRefusalBurst + elapsed.count() / kRefusalRefill.count())) << all;
}

// One sending thread, and clients with a minute for each wait: only turns, never a time-out,
// can let one transfer past another here.
class StalledTransfers : public LogTransferTest {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    adjusted.connectTimeout = 60s;
    adjusted.sendTimeout = 60s;
    adjusted.mostRunning = 1;
    adjusted.mostWaiting = 4;
  }
};

// The same with two places in all.
class CrowdedTransfers : public StalledTransfers {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    StalledTransfers::AdjustSettings(adjusted);
    adjusted.mostWaiting = 1;
  }
};

// A client that has taken its connection and stops reading holds the only sending thread for no
// more than a turn: a client at another address gets its file while that transfer still waits.
TEST_F(StalledTransfers, AClientThatStopsReadingHoldsNoSendingThread) {
  WriteLog("Q1UPS/Data/19980408.DAT", LogLargerThanAnySocketHolds('s'));
  WriteLog("Q1UPS/Data/19980409.DAT", "x\r\n");
  TransferListener stalled(4096);
  client->Send("801," + std::to_string(stalled.Port()) + ",1,19980408.DAT,0||");
  ASSERT_TRUE(stalled.Accept());  // and never read

  auto other = Connect(1, "OTHER", "127.0.0.7");
  TransferListener listener(0, "127.0.0.7");
  other->Send("801," + std::to_string(listener.Port()) + ",2,19980409.DAT,0||");
  ASSERT_TRUE(listener.Accept(30s)) << "the stalled transfer held the thread";
  EXPECT_EQ(listener.ReadUntilClosed(), "x\n");
  EXPECT_EQ(ReadMessage(*other, 30s), "803,2,1,Q1UPS/Data/19980409.DAT");
  EXPECT_EQ(Ask(*client, "380,3,0"), "381");  // the stalled one has not ended
}

// Two places, clients with a second for the connect back.
class BriefConnects : public CrowdedTransfers {
 protected:
  void AdjustSettings(LogTransferRequests::Settings& adjusted) override {
    CrowdedTransfers::AdjustSettings(adjusted);
    adjusted.connectTimeout = 1s;
  }
};

// Both places held by two addresses, one transfer each waiting for a connect that never comes:
// a third address waits for a place, takes none of theirs (each ends at its own connect
// time-out), and gets its file once one of them has ended.
TEST_F(BriefConnects, ANewAddressWaitsForAPlaceAndTakesNoneThatIsHeld) {
  WriteLog("Q1UPS/Data/19980409.DAT", "x\r\n");
  NeverAcceptingPort first;
  NeverAcceptingPort second("127.0.0.8");
  ASSERT_TRUE(first.Full());
  ASSERT_TRUE(second.Full());
  auto eight = Connect(1, "TEST", "127.0.0.8");
  EXPECT_EQ(Ask(*client, "801," + std::to_string(first.Port()) + ",1,19980409.DAT,0"), "");
  EXPECT_EQ(Ask(*eight, "801," + std::to_string(second.Port()) + ",2,19980409.DAT,0"), "");

  auto newcomer = Connect(1, "TEST", "127.0.0.7");
  TransferListener listener(0, "127.0.0.7");
  EXPECT_EQ(Ask(*newcomer, "801," + std::to_string(listener.Port()) + ",3,19980409.DAT,0"), "");  // waits
  ASSERT_TRUE(listener.Accept(30s)) << ReadMessage(*newcomer, 100ms);
  EXPECT_EQ(listener.ReadUntilClosed(), "x\n");
  EXPECT_EQ(ReadMessage(*newcomer, 30s), "803,3,1,Q1UPS/Data/19980409.DAT");
  const std::string timedOut = ",0,Error on connect - " + std::to_string(ETIMEDOUT);
  EXPECT_EQ(ReadMessage(*client, 30s), "803,1" + timedOut);
  EXPECT_EQ(ReadMessage(*eight, 30s), "803,2" + timedOut);
}

// A log of `size` bytes in lines of 1,000 characters, as the client receives them ("\n" ends).
std::string LogOfLines(std::size_t size, char letter, std::string& received) {
  const std::string line = std::string(998, letter);
  std::string log;
  while (log.size() < size) {
    log += line + "\r\n";
    received += line + "\n";
  }
  return log;
}

// Two places; a client that has taken part of its file and pauses (well within the send
// time-out) keeps its place while two other addresses ask: the third waits, and the paused
// client gets its whole file once it reads on. A transfer under way is never taken back.
TEST_F(CrowdedTransfers, ATransferUnderWayKeepsItsPlaceWhileItsClientPauses) {
  std::string whole;
  WriteLog("Q1UPS/Data/19980408.DAT", LogOfLines(6u << 20, 'v', whole));
  std::string small;
  WriteLog("Q1UPS/Data/19980409.DAT", LogOfLines(2000, 's', small));
  TransferListener victim(4096);
  client->Send("801," + std::to_string(victim.Port()) + ",1,19980408.DAT,0||");
  ASSERT_TRUE(victim.Accept());
  // It takes a first part of its file, then pauses while its transfer waits between turns.
  pollfd first{victim.DataHandle(), POLLIN, 0};
  ASSERT_EQ(::poll(&first, 1, 10000), 1);
  std::string received;
  char buffer[65536];
  const ssize_t count = ::recv(victim.DataHandle(), buffer, sizeof buffer, 0);
  ASSERT_GT(count, 0);
  received.append(buffer, static_cast<std::size_t>(count));

  auto seven = Connect(1, "TEST", "127.0.0.7");
  TransferListener sevenPort(4096, "127.0.0.7");
  seven->Send("801," + std::to_string(sevenPort.Port()) + ",2,19980408.DAT,0||");
  ASSERT_TRUE(sevenPort.Accept());  // and it does not read yet either
  auto eight = Connect(1, "TEST", "127.0.0.8");
  TransferListener eightPort(0, "127.0.0.8");
  EXPECT_EQ(Ask(*eight, "801," + std::to_string(eightPort.Port()) + ",3,19980409.DAT,0"), "");

  // The paused client reads on: it gets its whole file, reported sent.
  received += victim.ReadUntilClosed();
  EXPECT_TRUE(received == whole) << received.size() << " of " << whole.size() << " bytes";
  EXPECT_EQ(ReadMessage(*client, 30s), "803,1,1,Q1UPS/Data/19980408.DAT");
  EXPECT_TRUE(sevenPort.ReadUntilClosed() == whole);
  EXPECT_EQ(ReadMessage(*seven, 30s), "803,2,1,Q1UPS/Data/19980408.DAT");
  ASSERT_TRUE(eightPort.Accept(30s));
  EXPECT_EQ(eightPort.ReadUntilClosed(), small);
  EXPECT_EQ(ReadMessage(*eight, 30s), "803,3,1,Q1UPS/Data/19980409.DAT");
}

// Two places; a client that asks once, when both are held, keeps the place it is given while
// clients of ever new addresses ask, each once, whenever a transfer ends: it gets its file.
TEST_F(CrowdedTransfers, AClientThatAsksOnceGetsItsFileWhileOthersAskFromEverNewAddresses) {
  std::string large;
  WriteLog("Q1UPS/Data/19980408.DAT", LogOfLines(6u << 20, 'l', large));
  std::string small;
  WriteLog("Q1UPS/Data/19980409.DAT", LogOfLines(2000, 's', small));
  // The first address's transfer sends while the test does not read it: it holds the sending
  // thread, the victim's waits for its turn.
  auto holder = Connect(1, "TEST", "127.0.0.30");
  TransferListener holderPort(4096, "127.0.0.30");
  holder->Send("801," + std::to_string(holderPort.Port()) + ",1,19980408.DAT,0||");
  ASSERT_TRUE(holderPort.Accept());
  TransferListener victim;
  EXPECT_EQ(Ask(*client, "801," + std::to_string(victim.Port()) + ",2,19980409.DAT,0"), "");
  // Clients of ever new addresses ask, each once.
  std::vector<std::unique_ptr<LoopbackClient>> others;
  std::vector<std::unique_ptr<TransferListener>> otherPorts;
  for (int i = 0; i < 4; ++i) {
    const std::string at = "127.0.0." + std::to_string(31 + i);
    others.push_back(Connect(1, "TEST", at.c_str()));
    otherPorts.push_back(std::make_unique<TransferListener>(0, at.c_str()));
    EXPECT_EQ(Ask(*others.back(), "801," + std::to_string(otherPorts.back()->Port()) + ",3,19980409.DAT,0"), "");
  }
  EXPECT_TRUE(holderPort.ReadUntilClosed() == large);
  EXPECT_EQ(ReadMessage(*holder, 30s), "803,1,1,Q1UPS/Data/19980408.DAT");
  ASSERT_TRUE(victim.Accept(30s));
  EXPECT_EQ(victim.ReadUntilClosed(), small);
  EXPECT_EQ(ReadMessage(*client, 30s), "803,2,1,Q1UPS/Data/19980409.DAT");
  for (std::size_t i = 0; i < others.size(); ++i) {
    ASSERT_TRUE(otherPorts[i]->Accept(30s)) << i;
    EXPECT_EQ(otherPorts[i]->ReadUntilClosed(), small) << i;
    EXPECT_EQ(ReadMessage(*others[i], 30s), "803,3,1,Q1UPS/Data/19980409.DAT") << i;
  }
}

TEST(BareFileName, OnlyPlainNamesPass) {
  for (const char* name : {"19980408.DAT", "199804.evt", "a", "a.b.c", "x-y_z"}) {
    EXPECT_TRUE(LogTransferRequests::IsBareFileName(name)) << name;
  }
  for (const char* name : {"", ".", "..", "../x", "..\\x", "a/b", "a\\b", "c:x", ".x", "a..b", "a\rb", "a\nb", "a\x7f"}) {
    EXPECT_FALSE(LogTransferRequests::IsBareFileName(name)) << name;
  }
}

}  // namespace

namespace {

// A monitoring client that reaches the server at 127.0.0.2 (the whole of 127/8 is the loopback
// network), from 127.0.0.1.
int ConnectFromOtherLoopbackAddress(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string ReadUntil(int fd, const std::string& end) {
  std::string text;
  char buffer[4096];
  while (text.find(end) == std::string::npos) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) break;
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

TEST_F(LogTransferTest, TheConnectionBackComesFromTheAddressTheClientAskedOn) {
  WriteLog("Q1UPS/Data/19980408.DAT", "x\r\n");
  const int asker = ConnectFromOtherLoopbackAddress(port);
  ASSERT_GE(asker, 0);
  const std::string hello = "100,10,1,1,TEST||";
  ASSERT_EQ(::send(asker, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
  EXPECT_NE(ReadUntil(asker, "||").find("101,"), std::string::npos);

  TransferListener listener;  // on 127.0.0.1, where the client is
  const std::string request = "801," + std::to_string(listener.Port()) + ",9,19980408.DAT,0||";
  ASSERT_EQ(::send(asker, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  ASSERT_TRUE(listener.ConnectionWaiting(10s));
  sockaddr_in caller{};
  socklen_t length = sizeof caller;
  const int data = ::accept4(listener.Handle(), reinterpret_cast<sockaddr*>(&caller), &length, SOCK_CLOEXEC);
  ASSERT_GE(data, 0);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &caller.sin_addr, text, sizeof text);
  EXPECT_STREQ(text, "127.0.0.2");
  EXPECT_EQ(ReadUntil(data, "x\n"), "x\n");
  ::close(data);
  EXPECT_NE(ReadUntil(asker, "803,9,1,").find("803,9,1,Q1UPS/Data/19980408.DAT"), std::string::npos);
  ::close(asker);
}

}  // namespace
