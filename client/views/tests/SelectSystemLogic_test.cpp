#include "client/views/SelectSystemLogic.h"

#include "client/config/ClientSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Step = gw::ConnectPlan::Step;

TEST(SelectSystemLogic, ConnectByTable) {
  struct Case {
    const char* system;
    const char* port;
    Step step;
    const char* name;
    int portNumber;
  };
  const Case cases[] = {
      {"  ALPHA \t", "63333", Step::Connect, "ALPHA", 63333},
      {"beta", "0", Step::Connect, "beta", 0},
      {"beta", "65535", Step::Connect, "beta", 65535},
      {"beta", "65536", Step::FocusCancel, "", 0},
      {"beta", "-1", Step::FocusCancel, "", 0},
      {"beta", "99999999999999", Step::FocusCancel, "", 0},
      {"beta", "x", Step::Connect, "beta", 0},  // no digits: port 0
      {"", "63333", Step::AskForSystem, "", 63333},
      {" \t ", "63333", Step::AskForSystem, "", 63333},
      {"", "70000", Step::FocusCancel, "", 0},  // the port is checked first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " / " + c.port);
    const gw::ConnectPlan plan = gw::PlanConnect(c.system, c.port);
    EXPECT_EQ(plan.step, c.step);
    if (c.step == Step::Connect) {
      EXPECT_EQ(plan.system, c.name);
      EXPECT_EQ(plan.port, c.portNumber);
    }
  }
  EXPECT_EQ(gw::PlanCancel(true), gw::CancelPlan::Close);
  EXPECT_EQ(gw::PlanCancel(false), gw::CancelPlan::AskToExit);
}

TEST(SelectSystemLogic, TheListOffersThisComputerAndTheSystemInUse) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", "[System List]\nServer0=zeta\nDesc0=z\nServer1=Alpha\n");
  EXPECT_EQ(gw::SelectableSystems(file, "beta", "HOST"), (std::vector<std::string>{"Alpha", "HOST", "beta", "zeta"}));
  EXPECT_EQ(gw::ReadSystemList(file), (std::vector<gw::SystemListEntry>{
                                          {"zeta", "z"}, {"Alpha", ""}, {"beta", ""}, {"HOST", ""}}));
  // Listed already: nothing is added again.
  EXPECT_EQ(gw::SelectableSystems(file, "zeta", "HOST").size(), 4u);
  // Without a [System List] the list still offers both.
  const std::string bare = dir.Write("bare.ini", "[Application]\n");
  EXPECT_EQ(gw::SelectableSystems(bare, "beta", "HOST"), (std::vector<std::string>{"HOST", "beta"}));
}

}  // namespace
