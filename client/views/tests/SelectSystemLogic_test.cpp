#include "client/views/SelectSystemLogic.h"

#include "client/config/ClientSettings.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Step = gw::ConnectPlan::Step;

TEST(SelectSystemLogic, ConnectByTable) {
  // ALPHA is in use at the hidden field's port; beta has its own Connect Port, gamma none.
  gw::test::TempDir dir;
  const std::string ini = dir.Write("client.ini",
                                    "[Application]\nServer Name=ALPHA\n[ALPHA]\nConnect Port=63391\n"
                                    "[beta]\nConnect Port=63392\n[odd]\nConnect Port=70000\n");
  struct Case {
    const char* system;
    const char* port;
    Step step;
    const char* name;
    int portNumber;
  };
  const Case cases[] = {
      {"  ALPHA \t", "63391", Step::Connect, "ALPHA", 63391},
      {"ALPHA", "63395", Step::Connect, "ALPHA", 63395},  // the port in use (PORT= of the command line)
      {"beta", "63391", Step::Connect, "beta", 63392},     // its own port, not the one in use
      {" beta ", "0", Step::Connect, "beta", 63392},
      {"gamma", "63391", Step::Connect, "gamma", 63333},   // typed, with no section: the default
      {"Beta", "63391", Step::Connect, "Beta", 63333},     // a section is found by its exact name
      {"odd", "63391", Step::Connect, "odd", 70000},       // as stored: the connection refuses it
      {"ALPHA", "0", Step::Connect, "ALPHA", 0},
      {"ALPHA", "65535", Step::Connect, "ALPHA", 65535},
      {"ALPHA", "65536", Step::FocusCancel, "", 0},
      {"beta", "-1", Step::FocusCancel, "", 0},
      {"beta", "99999999999999", Step::FocusCancel, "", 0},
      {"ALPHA", "x", Step::Connect, "ALPHA", 0},  // no digits: port 0
      {"", "63333", Step::AskForSystem, "", 63333},
      {" \t ", "63333", Step::AskForSystem, "", 63333},
      {"", "70000", Step::FocusCancel, "", 0},  // the port is checked first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " / " + c.port);
    const gw::ConnectPlan plan = gw::PlanConnect(c.system, c.port, "ALPHA", ini);
    EXPECT_EQ(plan.step, c.step);
    if (c.step == Step::Connect) {
      EXPECT_EQ(plan.system, c.name);
      EXPECT_EQ(plan.port, c.portNumber);
    }
  }
  EXPECT_EQ(gw::PlanCancel(true), gw::CancelPlan::Close);
  EXPECT_EQ(gw::PlanCancel(false), gw::CancelPlan::AskToExit);
  // A failed connection keeps the dialog for another choice (the System field, not Cancel).
  EXPECT_EQ(gw::AfterConnect(true), gw::ConnectOutcome::Close);
  EXPECT_EQ(gw::AfterConnect(false), gw::ConnectOutcome::ChooseAgain);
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
