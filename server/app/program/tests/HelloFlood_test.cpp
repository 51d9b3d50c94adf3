// Peers on many addresses flood the whole gwserver with hellos of any class, each address up to
// its share of connections: a real shutdown client that connects afterwards still registers and
// hears the shutdown-client notice of a power failure.
#include "EndToEndSupport.h"
#include "SimulatedUpsProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gw::test::LoopbackClient;

// The shipped q1line driver with its On Battery event telling the shutdown clients at once.
std::string WithShutdownClientNoticeOnBattery(std::string driver) {
  const std::string shipped = "NameSet=On Battery\n";
  const auto event = driver.find(shipped);
  const auto mask = driver.find("ActionMask=10000000\n", event);
  EXPECT_NE(event, std::string::npos);
  EXPECT_NE(mask, std::string::npos);
  if (event == std::string::npos || mask == std::string::npos) return driver;
  return driver.replace(mask, std::string("ActionMask=10000000\n").size(), "ActionMask=10000100\nRSCDelay=0\n");
}

class HelloFlood : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_ups.Port().empty());
    m_install.AddShippedDriver("q1line", WithShutdownClientNoticeOnBattery);
    m_install.WriteSettings("q1line", m_ups.Port(), 100);
    m_server = std::make_unique<gw::test::ServerProcess>(m_install.ServerDirectory());
    m_port = gw::test::ClientPort(*m_server);
    ASSERT_GT(m_port, 0) << m_server->Output();
  }

  // From each of `addresses` loopback addresses, one connection per hello of `hellos` (each
  // one's class and name), in turn; the connections whose hello was answered 101 stay open.
  void Flood(int addresses, const std::vector<std::string>& hellos) {
    for (int address = 0; address < addresses; ++address) {
      const std::string from = "127.0.1." + std::to_string(10 + address);
      for (std::size_t i = 0; i < hellos.size(); ++i) {
        auto client = std::make_unique<LoopbackClient>(m_port, 0, from.c_str());
        if (!client->Connected()) continue;
        client->Send("100,10,1," + hellos[i] + std::to_string(i) + "||");
        if (client->ReadMessageStartingWith("10", 10s) == "101,10,1,0") m_flood.push_back(std::move(client));
      }
    }
  }

  // A real shutdown client registers and hears of the power failure.
  void ExpectRealShutdownClientHearsOfTheFailure() {
    LoopbackClient real(m_port, 0, "127.0.2.1");
    ASSERT_TRUE(real.Connected());
    real.Send("100,10,1,3,REALMACHINE||");
    ASSERT_EQ(real.ReadMessageStartingWith("10", 10s), "101,10,1,0") << m_server->Output();  // past any status notice
    ASSERT_EQ(m_ups.Command("utility-fail").rfind("OK", 0), 0u);
    EXPECT_EQ(real.ReadMessageStartingWith("122", 30s), "122,0");
  }

  // How often the log says that a hello of `kind` was refused.
  long RefusalLines(const std::string& kind) {
    const std::string& output = m_server->Output();
    long lines = 0;
    for (auto at = output.find(kind + " refused: "); at != std::string::npos; at = output.find(kind + " refused: ", at + 1)) {
      ++lines;
    }
    return lines;
  }

  gw::test::TestInstallation m_install;
  gw::test::SimulatedUpsProcess m_ups;
  std::unique_ptr<gw::test::ServerProcess> m_server;
  int m_port = 0;
  std::vector<std::unique_ptr<LoopbackClient>> m_flood;
};

// Ten addresses, each with its whole share of 32 connections saying hello as shutdown clients
// (no login needed): two of each address register, the rest are refused.
TEST_F(HelloFlood, ShutdownClientHellosFromTenAddresses) {
  const auto began = std::chrono::steady_clock::now();
  Flood(10, std::vector<std::string>(32, "3,FLOOD"));
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
  EXPECT_EQ(m_flood.size(), 20u);
  ExpectRealShutdownClientHearsOfTheFailure();
  // The refusals are logged at most every ten seconds.
  ASSERT_TRUE(m_server->WaitForOutput("Shutdown client refused: ")) << m_server->Output();
  EXPECT_LE(RefusalLines("Shutdown client"), seconds.count() / 10 + 1);
}

// Fifty addresses, each with three shutdown-client and three monitoring hellos: the monitors
// fill their half of the places, the shutdown clients two an address, and room is left.
TEST_F(HelloFlood, MixedHellosFromFiftyAddresses) {
  Flood(50, {"3,FLOOD", "1,FLOOD,PC", "3,FLOOD", "1,FLOOD,PC", "3,FLOOD", "1,FLOOD,PC"});
  EXPECT_EQ(m_flood.size(), 50u * 2 + 128u);
  ExpectRealShutdownClientHearsOfTheFailure();
}

}  // namespace
