// A contact-closure UPS whose adapter goes away and comes back, or comes only after the start:
// the shipped contact-closure drivers through the real poll cycle, serial port, line and events.
// Inputs that cannot be read are a lost answer, as a smart unit's silence is: the communications
// are lost after the same run of failures, the port is opened again as soon as its device is
// there, and what the contacts say after that reaches the clients.
#include "ContactRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace contactrun;

namespace {

class ContactRecovery : public ContactRun {
 protected:
  std::size_t EventNotices(const std::string& text) const {
    const auto notices = recorder.Notices(402);
    return static_cast<std::size_t>(
        std::count_if(notices.begin(), notices.end(), [&](const eventtest::Notice& n) { return n.text == text; }));
  }
  std::vector<std::string> ServerLog(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : recorder.LogLines()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  static std::string OnBatteryNotice() { return std::to_string(drivertest::EventNamed("On Battery")) + ",1"; }
};

// A driver, how many steps the adapter is gone, and whether the power fails while it is gone.
class AdapterPluggedBack : public ContactRecovery,
                           public testing::WithParamInterface<std::tuple<ContactDriver, int, bool>> {};

// The adapter pulled out for a few steps or for long, and plugged back, with the power failed
// meanwhile or only after its return. While it is gone the contacts keep their last states; past
// the run of failures a smart unit is given, the communications are lost (event and notice), and
// the device that went is let go. The first step after its return opens it and reads it,
// restoring the communications; a power failure then reaches the clients (notice 402) and the
// event log at that step.
TEST_P(AdapterPluggedBack, IsReadAgainAndAPowerFailureReachesTheClients) {
  const auto& [driver, goneSteps, failedWhileGone] = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartContacts(driver, true));
  ASSERT_TRUE(port->IsOpen());
  SetContacts(false, false);
  for (int i = 0; i < 3; ++i) PollOnce();
  ASSERT_EQ(Shown("Power Source"), "Utility");
  ASSERT_EQ(State("On Battery"), 0);
  ASSERT_EQ(State("Communications Lost"), 0);

  cable->Unplug();
  if (failedWhileGone) SetContacts(true, false);
  for (int i = 0; i < goneSteps; ++i) PollOnce();
  const bool lost = goneSteps > CPollCycle::kFailuresTolerated;
  EXPECT_EQ(State("Communications Lost"), lost ? 1 : 0);
  EXPECT_EQ(status.CommunicationsLost, lost ? 1 : 0);
  EXPECT_EQ(State("On Battery"), 0) << "a state read from lines that cannot be read";
  EXPECT_EQ(Shown("Power Source"), "Utility");
  EXPECT_FALSE(port->IsOpen()) << "the device that went is still held";
  EXPECT_EQ(ServerLog("cannot be opened again").size(), 1u);

  cable->Plug();
  PollOnce();
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(State("Communications Lost"), 0);
  EXPECT_EQ(status.CommunicationsLost, 0);
  EXPECT_EQ(ServerLog("was opened again").size(), 1u);
  if (!failedWhileGone) {
    EXPECT_EQ(State("On Battery"), 0);
    SetContacts(true, false);
    PollOnce();
  }
  EXPECT_EQ(State("On Battery"), 1);
  EXPECT_EQ(Shown("Power Source"), "Battery");
  EXPECT_EQ(EventNotices(OnBatteryNotice()), 1u);
  EXPECT_EQ(Logged("On Battery"), 1u);
  EXPECT_EQ(Logged("Communications Lost"), lost ? 1u : 0u);
  EXPECT_EQ(Logged("Communications Restored"), lost ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, AdapterPluggedBack,
                         testing::Combine(testing::ValuesIn(kDrivers), testing::Values(3, 20, 90), testing::Bool()));

// A driver, and how many steps after the start the adapter is plugged.
class AdapterPluggedAfterTheStart : public ContactRecovery,
                                    public testing::WithParamInterface<std::tuple<ContactDriver, int>> {};

// The adapter plugged only after the server started: the server said at its start that the port
// cannot be opened, and says no more while it waits. Its first step after the device is there
// opens it and reads the contacts; a power failure then reaches the clients.
TEST_P(AdapterPluggedAfterTheStart, IsReadAsSoonAsItIsThere) {
  const auto& [driver, absentSteps] = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartContacts(driver, false));
  ASSERT_FALSE(port->IsOpen());
  for (int i = 0; i < absentSteps; ++i) PollOnce();
  const bool lost = absentSteps > CPollCycle::kFailuresTolerated;
  EXPECT_EQ(State("Communications Lost"), lost ? 1 : 0);
  EXPECT_EQ(State("On Battery"), 0);
  EXPECT_TRUE(ServerLog("serial port").empty()) << ServerLog("serial port").front();

  cable->Plug();
  SetContacts(false, true);
  PollOnce();
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(Shown("Power Source"), "Utility");
  EXPECT_EQ(Shown("Battery Condition"), "Low");
  EXPECT_EQ(State("Communications Lost"), 0);
  SetContacts(true, true);
  PollOnce();
  EXPECT_EQ(State("On Battery"), 1);
  EXPECT_EQ(EventNotices(OnBatteryNotice()), 1u);
  EXPECT_EQ(Logged("On Battery"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, AdapterPluggedAfterTheStart,
                         testing::Combine(testing::ValuesIn(kDrivers), testing::Values(1, 5, 40)));

// A device that opens but whose inputs cannot be read (the adapter's name now names a device
// without modem lines) is a UPS that does not answer: the communications are lost, and the port is
// tried again every few seconds, said once in the log, not at every try. Once a device whose
// inputs read is behind the name, it is read within the longest spacing of the tries.
TEST_F(ContactRecovery, InputsThatCannotBeReadOnADeviceThatOpensLoseTheCommunications) {
  ASSERT_NO_FATAL_FAILURE(StartContacts(kDrivers[2], true));
  SetContacts(false, false);
  PollOnce();
  ASSERT_EQ(State("Communications Lost"), 0);

  cable->Unplug();
  gw::test::PseudoTerminal bare;
  std::filesystem::create_symlink(bare.Path(), cable->Path());
  for (int i = 0; i < 60; ++i) PollOnce();
  EXPECT_EQ(State("Communications Lost"), 1);
  EXPECT_EQ(status.CommunicationsLost, 1);
  EXPECT_TRUE(port->IsOpen());
  EXPECT_EQ(ServerLog("was opened again").size(), 1u);
  EXPECT_TRUE(ServerLog("cannot be opened").empty()) << ServerLog("cannot be opened").front();
  EXPECT_EQ(State("On Battery"), 0);

  std::filesystem::remove(cable->Path());
  cable->Plug();
  SetContacts(true, false);
  int steps = 0;
  while (steps < 10 && State("On Battery") != 1) {
    PollOnce();
    ++steps;
  }
  EXPECT_EQ(State("On Battery"), 1);
  EXPECT_LE(steps, 5) << "read " << steps << " steps after the device could be read";
  EXPECT_EQ(State("Communications Lost"), 0);
}

}  // namespace
