// The variable, event and schedule families behind the real client service over loopback:
// raw protocol text in, exact replies to the asker and exact notices to the other clients.
#include "ConfigurationHandlerSupport.h"
#include "HandlerFixture.h"

#include <gtest/gtest.h>

namespace {

using gw::test::CountingScheduler;
using gw::test::FakeConfigurationHost;
using gw::test::TablesSnapshot;

class ConfigurationRequestsOverTcpTest : public gw::test::HandlerFixture {
 protected:
  void SetUp() override {
    HandlerFixture::SetUp();
    ResetDriverTables();
    configuration.path = dir.Write("fwline/fwline.DRC", gw::test::kHandlerDriverConfiguration);
    ASSERT_TRUE(LoadDriverTables(configuration.path));
    variables = std::make_unique<VariableRequests>(configuration, *service);
    events = std::make_unique<EventRequests>(configuration, *service);
    schedules = std::make_unique<ScheduleRequests>(configuration, *service, scheduler);
    chain.Add(*variables);
    chain.Add(*events);
    chain.Add(*schedules);
    Listen();
  }
  void TearDown() override {
    HandlerFixture::TearDown();
    ResetDriverTables();
  }

  FakeConfigurationHost configuration;
  CountingScheduler scheduler;
  std::unique_ptr<VariableRequests> variables;
  std::unique_ptr<EventRequests> events;
  std::unique_ptr<ScheduleRequests> schedules;
};

TEST_F(ConfigurationRequestsOverTcpTest, RepliesToTheAskerAndNoticesToEveryMonitoringClient) {
  auto monitor = Connect(1, "CONSOLE");
  LogIn(*monitor);
  auto watcher = Connect(1, "WATCHER");  // not logged in: notices need no login
  auto shutdownClient = Connect(3, "REMOTE");

  EXPECT_EQ(Ask(*monitor, "220,4"), "221,4,3,3,90.000000,1,110.000000,3,,,,");
  EXPECT_EQ(Ask(*watcher, "221,4,3,3,90,1,110,3,,,,"), "904");
  EXPECT_EQ(Ask(*monitor, "221,4,3,3,90,1,110,3"), "908,Invalid Threshold Data");

  const std::vector<std::string> thresholdNotices = {
      "221,4,3,3,90,1,110,3,,,,", "203,4,0,150,90.000000,110.000000,MIN,MAX,110.000000,90.000000"};
  EXPECT_EQ(AskAll(*monitor, "221,4,3,3,90,1,110,3,,,,"), thresholdNotices);
  for (const std::string& notice : thresholdNotices) EXPECT_EQ(ReadMessage(*watcher), notice);

  EXPECT_EQ(AskAll(*monitor, "512,2,101"), std::vector<std::string>{"510,2,101"});
  EXPECT_EQ(ReadMessage(*watcher), "510,2,101");

  EXPECT_EQ(AskAll(*monitor, "702,12/31/1998,23:58,0,-1"), std::vector<std::string>{"702,12/31/1998,23:58,0,-1"});
  EXPECT_EQ(ReadMessage(*watcher), "702,12/31/1998,23:58,0,-1");
  EXPECT_EQ(AskAll(*watcher, "700"), (std::vector<std::string>{"701,01/05/2026,08:00,2,0", "701,12/24/2025,23:35,0,-1",
                                                              "701,12/31/1998,23:58,0,-1"}));
  EXPECT_EQ(Ask(*monitor, "702,12/31/1998,23:58,0,-1"), "903,Duplicate schedule information");
  EXPECT_EQ(Ask(*monitor, "702,12/31/1998,24:58,0,-1"), "903,Invalid schedule information");

  // The shutdown client heard none of it: the first message it gets answers its keep-alive.
  EXPECT_TRUE(AskAll(*shutdownClient, "190").empty());

  // What the server now holds is what it reads at its next start.
  ServerLockGuard lock(host);
  const CDriverTableBlock read = TablesSnapshot::Read(configuration.path);
  gw::test::ExpectSameVariables(DriverTables, read);
  gw::test::ExpectSameEvents(DriverTables, read);
  EXPECT_EQ(gw::test::ScheduledActionSet(DriverTables), gw::test::ScheduledActionSet(read));
  EXPECT_EQ(scheduler.restarts, 1);
}

}  // namespace
