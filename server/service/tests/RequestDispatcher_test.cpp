#include "server/service/RequestDispatcher.h"

#include "ServiceTestDoubles.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

using gw::test::FakeAsker;
using gw::test::FakeHost;
using gw::test::RecordingHandler;

class DispatcherTest : public ::testing::Test {
 protected:
  std::string Wire(const std::string& buffer, bool local = false) {
    FakeAsker asker(local);
    asker.attached = true;
    dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
    return asker.wire;
  }

  FakeHost host;
  RecordingHandler handler;
  CRequestDispatcher dispatcher{host, {}};
};

// A long buffer holds the server lock for 16 requests at a time: between turns the lock is free
// for others, and an asker that has gone meanwhile has no more of its requests handled.
class TurnTakingAsker : public FakeAsker {
 public:
  explicit TurnTakingAsker(FakeHost& host) : m_host(host) {}
  void BetweenTurns() override {
    turns.push_back(replies.size());
    // Another thread (another client, the accept, the poll) gets the lock now.
    lockFree.push_back(std::async(std::launch::async, [this] {
                         if (!m_host.Lock().try_lock()) return false;
                         m_host.Lock().unlock();
                         return true;
                       }).get());
  }
  bool Gone() const override { return goneAfterTurns > 0 && static_cast<int>(turns.size()) >= goneAfterTurns; }

  std::vector<std::size_t> turns;  // the replies given before each pause
  std::vector<bool> lockFree;
  int goneAfterTurns = 0;

 private:
  FakeHost& m_host;
};

TEST_F(DispatcherTest, ALongBufferTakesTheServerLockSixteenRequestsAtATime) {
  std::string buffer;
  for (int i = 0; i < 50; ++i) buffer += "190||";
  TurnTakingAsker asker(host);
  dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
  EXPECT_EQ(asker.replies.size(), 50u);
  EXPECT_EQ(asker.turns, (std::vector<std::size_t>{16, 32, 48}));
  EXPECT_EQ(asker.lockFree, (std::vector<bool>{true, true, true}));

  TurnTakingAsker gone(host);
  gone.goneAfterTurns = 1;
  dispatcher.ProcessRequests(gone, buffer.data(), buffer.size());
  EXPECT_EQ(gone.replies.size(), 16u);  // the rest dropped: nobody is there to take it
}

TEST_F(DispatcherTest, SplitsBuffersIntoMessages) {
  dispatcher.SetRequestHandler(&handler);
  const struct {
    const char* buffer;
    const char* wire;
  } cases[] = {
      {"190||", "191||"},
      {"190||190||", "191||191||"},
      {"190||19", "191||"},               // text after the last terminator is dropped
      {"190", "191||"},                   // a buffer without terminator is one message
      {"||190||", ""},                    // an empty message ends the buffer
      {"190||||190||", "191||"},
      {"42,x||190||", "900,42,x||190||||191||"},  // the rest of the buffer, then its own terminator
      {" +190,ignored||", "191||"},       // the code is read leniently
      {"101,1||102||105||106,x||108,r=x||121||901,x||900,x||", ""},  // replies and notices are ignored
      {"100,9,9,1||", "102,100||"},
      {"100,10,1||", "102,100||"},
      {"100,10,1,1||", "101,10,1,0||"},
      {"517,5||", "904||"},
      {"500||501||", "904||904||"},
      {"310||", "311,0,01/01/2000,1.0,test||"},  // handed to the handler
      {"205||", "900,205||||"},                  // the handler does not serve it
      {"1234||", "900,1234||||"},
  };
  for (const auto& c : cases) EXPECT_EQ(Wire(c.buffer), c.wire) << c.buffer;
}

TEST_F(DispatcherTest, WithoutHandlerKnownCodesGet900UnlessTheLoginRuleRefusesFirst) {
  EXPECT_EQ(Wire("300||"), "900,300||||");
  EXPECT_EQ(Wire("702,a,b,c,d||"), "904||");
}

TEST_F(DispatcherTest, LoginRuleComesWhereEachRequestSaysIt) {
  dispatcher.SetRequestHandler(&handler);
  Wire("507,5||512,1||600,99||517,5||221,1||");
  // 507, 512 and 600 test something before the login: the handler decides; 517 and 221 never
  // reach it without a login.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"507|5|out", "512|1|out", "600|99|out"}));
}

TEST_F(DispatcherTest, HelloStoresWhatTheClientSays) {
  host.mode = 3;
  FakeAsker asker;
  const std::string buffer = "100,10,2,1,pc-7.example.org||";
  dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
  EXPECT_EQ(asker.wire, "101,10,1,3||");
  EXPECT_EQ(asker.Session().helloReceived, 1);
  EXPECT_EQ(asker.Session().major, 10);
  EXPECT_EQ(asker.Session().minor, 2);
  EXPECT_EQ(asker.Session().clientClass, 1);
  EXPECT_EQ(asker.Session().name, "pc-7.example.org");

  FakeAsker refused;
  const std::string old = "100,9,9,1,NAME||";
  dispatcher.ProcessRequests(refused, old.data(), old.size());
  EXPECT_EQ(refused.wire, "102,100||");
  EXPECT_EQ(refused.Session().helloReceived, 0);
  EXPECT_EQ(refused.Session().clientClass, 0);
  EXPECT_EQ(refused.Session().name, "");
}

TEST_F(DispatcherTest, HelloNamesMustBeHostNames) {
  const struct {
    std::string name;
    bool accepted;
  } cases[] = {
      {"PC_7", true},
      {std::string(253, 'a'), true},
      {std::string(254, 'a'), false},           // would swell reply 121 past any client's outbox
      {"SYSTEM,PC-7", false},                    // would pose as two clients in reply 121
      {"A,B,C", false},
      {"PC|7", false},
      {"PC 7", false},
      {"", false},                               // a comma after the class, then nothing
      {std::string(70000, 'x'), false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    FakeAsker asker;
    const std::string buffer = "100,10,1,3," + c.name + "||";
    dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
    EXPECT_EQ(asker.wire, c.accepted ? "101,10,1,0||" : "102,100||") << c.name.substr(0, 20);
    EXPECT_EQ(asker.Session().helloReceived, c.accepted ? 1 : 0);
    EXPECT_EQ(asker.Session().name, c.accepted ? c.name : "");
    EXPECT_EQ(asker.Session().clientClass, c.accepted ? 3 : 0);
  }
}

TEST_F(DispatcherTest, MonitoringClientsNameTheirSystemAndComputer) {
  const struct {
    std::string names;
    bool accepted;
  } cases[] = {
      {"UPSHOST,PC-7", true},                    // over TCP: the system called, this computer
      {"UPSHOST,", true},                        // a computer without a LAN name
      {"PC-7", true},                            // the local link: this computer only
      {"", true},                                // ... without a LAN name
      {std::string(253, 'a') + "," + std::string(253, 'b'), true},
      {std::string(254, 'a') + ",PC", false},
      {"UPSHOST," + std::string(254, 'b'), false},
      {"A,B,C", false},
      {"UPS HOST,PC", false},
      {"UPSHOST,PC|7", false},
  };
  for (const auto& c : cases) {
    FakeAsker asker;
    const std::string buffer = "100,10,1,1," + c.names + "||";
    dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
    EXPECT_EQ(asker.wire, c.accepted ? "101,10,1,0||" : "102,100||") << c.names.substr(0, 20);
    EXPECT_EQ(asker.Session().helloReceived, c.accepted ? 1 : 0);
    EXPECT_EQ(asker.Session().name, c.accepted ? c.names : "");
  }
}

TEST_F(DispatcherTest, AfterTheStopBeganChangesAreRefused) {
  dispatcher.SetRequestHandler(&handler);
  FakeAsker asker;
  asker.Session().loggedIn = 1;
  dispatcher.RefuseChanges();
  const std::string buffer = "152,1,120,0,2,||702,01/01/2030,10:00,0,1||600,-2||500||310||190||";
  dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
  // No change reaches a family; reading goes on.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"310||in"}));
  ASSERT_EQ(asker.replies.size(), 5u);
  EXPECT_EQ(asker.replies[0].substr(0, 8), "900,152,");
  EXPECT_EQ(asker.replies[1].substr(0, 8), "900,702,");
  EXPECT_EQ(asker.replies[2].substr(0, 10), "900,600,-2");
  EXPECT_EQ(asker.replies[3], "311,0,01/01/2000,1.0,test");
  EXPECT_EQ(asker.replies[4], "191");
}

TEST_F(DispatcherTest, LeaveReachesTheAskerWithoutReply) {
  FakeAsker asker;
  const std::string buffer = "103||190||";
  dispatcher.ProcessRequests(asker, buffer.data(), buffer.size());
  EXPECT_EQ(asker.leaves, 1);
  EXPECT_EQ(asker.wire, "191||");  // the rest of the buffer is still handled
}

TEST_F(DispatcherTest, LocalClientIsAttachedByItsHelloEvenARefusedOne) {
  FakeAsker local(true);
  const std::string first = "100,9,9,1||190||";
  dispatcher.ProcessRequests(local, first.data(), first.size());
  // The refused hello had nobody to reply to; the keep-alive after it is answered.
  EXPECT_EQ(local.wire, "191||");
  EXPECT_TRUE(local.attached);

  const std::string unknown = "42,x||100,10,1,1||103||190||";
  dispatcher.ProcessRequests(local, unknown.data(), unknown.size());
  EXPECT_EQ(local.wire, "191||101,10,1,0||");  // no 900 locally; nothing after the leave
  EXPECT_FALSE(local.attached);
}

}  // namespace
