// A smart unit that drops out of smart mode (its own power cycle), through the whole headless
// gwserver and the simulated UPS: the server sends "Y" again as soon as the unit stops answering,
// so a utility failure right after it reaches the clients within a few seconds, and the
// communications are never declared lost.
#include "ServerRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using gw::test::MonitorClient;

// The smart driver's Communications Lost event (its sixth).
constexpr char kCommunicationsEvent[] = "402,5,";

TEST(SmartModeExit, AUnitOutOfSmartModeIsPutBackBeforeTheLossAndAFailureComesThrough) {
  gw::test::ServerRun run("smartsig", "smart");
  ASSERT_GT(run.port, 0) << run.Output();
  gw::test::SimulatedUpsProcess& ups = run.ups;
  MonitorClient monitor(run.port);
  ASSERT_TRUE(monitor.Connected());
  ASSERT_EQ(monitor.Hello(), "101,10,1,0");
  ASSERT_FALSE(monitor.WaitFor("201,").empty()) << "the readings flow";

  monitor.Mark();
  ASSERT_EQ(ups.Command("leave-smart-mode"), "OK");
  ASSERT_EQ(ups.Command("utility-fail"), "OK");
  const auto failed = std::chrono::steady_clock::now();
  EXPECT_EQ(monitor.WaitFor("402,0,", std::chrono::seconds(30)), "402,0,1");
  EXPECT_LT(std::chrono::steady_clock::now() - failed, std::chrono::seconds(6))
      << "not only after the communications are declared lost";
  EXPECT_TRUE(monitor.Received(kCommunicationsEvent).empty()) << monitor.Transcript();
  monitor.Mark();
  ASSERT_EQ(ups.Command("utility-return"), "OK");
  EXPECT_EQ(monitor.WaitFor("402,0,"), "402,0,0");

  EXPECT_EQ(run.server->Stop(), 0) << run.Output();
  EXPECT_EQ(run.install.EventLog("smartsig").find("Communications Lost"), std::string::npos);
  EXPECT_EQ(run.install.RecorderLog("gwsd.log"), "");
}

}  // namespace
