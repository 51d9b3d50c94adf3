// Every shipped driver through the whole headless gwserver, watched by a monitoring client over
// TCP: the drivers with a command protocol on the simulated UPS (upssim), the contact-closure
// drivers on a pseudo-terminal whose modem inputs come from the test (GWSERVER_TEST_MODEM_LINES).
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"

#include "TestSupport.h"
#include "server/engine/ModemLines.h"
#include "server/engine/tests/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gw::test::Fields;
using gw::test::MonitorClient;
using gw::test::ServerProcess;
using gw::test::TestInstallation;

double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The variables of reply 204 by name: index and value text.
struct ShownVariable {
  std::string index;
  std::string value;
};
std::map<std::string, ShownVariable> ShownVariables(const std::string& reply) {
  const std::vector<std::string> fields = Fields(reply);
  std::map<std::string, ShownVariable> variables;
  // Groups of eight: index, name, type, display mask, digits, units, value, colour.
  for (std::size_t at = 1; at + 8 <= fields.size(); at += 8) {
    variables[fields[at + 1]] = {fields[at], fields[at + 6]};
  }
  return variables;
}

// upssim's "OK key=value ..." status line as a map.
std::map<std::string, std::string> SimulatorState(const std::string& reply) {
  std::map<std::string, std::string> state;
  std::istringstream words(reply);
  for (std::string word; words >> word;) {
    if (const auto equals = word.find('='); equals != std::string::npos) {
      state[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  return state;
}

// Each line must be in `log`; the lines of a group may come in any order, but all after every
// line of the groups before it.
void ExpectGroupsInOrder(const std::string& log, const std::vector<std::vector<std::string>>& groups) {
  std::size_t groupStart = 0;
  for (const auto& group : groups) {
    std::size_t groupEnd = groupStart;
    for (const auto& line : group) {
      const auto at = log.find(line, groupStart);
      EXPECT_NE(at, std::string::npos) << "missing after offset " << groupStart << ": " << line << "\n" << log;
      if (at != std::string::npos) groupEnd = std::max(groupEnd, at + line.size());
    }
    groupStart = groupEnd;
  }
}

// ---------------------------------------------------------------------------------------------
// Drivers with a command protocol.

struct CommandDriver {
  const char* stem;
  const char* protocol;       // upssim's name for the protocol
  const char* commEventIndex;  // the driver's "Communications Lost" event
};

void PrintTo(const CommandDriver& driver, std::ostream* out) { *out << driver.stem; }

// A reading the server shows against the simulator's own value of it.
struct Reading {
  const char* variable;  // name in the driver
  const char* stateKey;  // key in upssim's status
  double tolerance;      // the field's rounding, the estimate's error and a little wander
};
const Reading kReadings[] = {
    {"Input Voltage", "input", 3.0},
    {"Output Load", "load", 3.0},
    // q1line estimates the capacity from the battery voltage, which the protocol gives to 0.1 V.
    {"Battery Capacity", "capacity", 5.0},
};

class CommandDriverRun : public ::testing::TestWithParam<CommandDriver> {
 protected:
  // Waits until the readings the server shows (request 205) agree with the simulated UPS's own
  // (its status): the poll brings each of them over within one round of the driver's data
  // commands. Each new try waits for the next change notice (or two seconds).
  void ExpectReadingsAgree(const char* when) {
    SCOPED_TRACE(when);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string mismatch;
    do {
      const auto shown = ShownVariables(m_monitor->Ask("205", "204,"));
      const auto state = SimulatorState(m_ups.Command("status"));
      mismatch.clear();
      for (const Reading& r : kReadings) {
        const auto variable = shown.find(r.variable);
        const auto simulated = state.find(r.stateKey);
        if (variable == shown.end() || simulated == state.end() ||
            std::abs(Number(variable->second.value) - Number(simulated->second)) > r.tolerance) {
          mismatch += std::string(r.variable) + " shown " +
                      (variable == shown.end() ? "(none)" : variable->second.value) + ", simulated " +
                      (simulated == state.end() ? "(none)" : simulated->second) + "; ";
        }
      }
      if (mismatch.empty()) return;
      m_monitor->WaitForNext("201,", std::chrono::seconds(2));
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "the readings never agreed: " << mismatch;
  }

  // The threshold of notice 403 ({index},{value and units},{threshold}); -1 without a notice.
  static double CrossedThreshold(const std::string& notice) {
    if (notice.empty()) return -1;
    return Number(Fields(notice).back());
  }

  void Command(const std::string& command) { EXPECT_EQ(m_ups.Command(command), "OK") << command; }

  // Notices 301 since the mark whose first fields are `head` ("301,{lost},{on battery},") come,
  // each with no shutdown pending, and one of them has the battery field of a measuring UPS: the
  // capacity in percent, the simulated UPS's own within the estimate's error. (The smart driver
  // reads its status flags before the capacity, so the first such notice may carry the capacity
  // of a moment before.)
  void ExpectStatus(const std::string& head) {
    auto agrees = [&](const std::string& notice) {
      const std::vector<std::string> fields = Fields(notice);
      EXPECT_EQ(fields.size(), 5u) << notice;
      EXPECT_EQ(fields.back(), "NA") << notice;
      const auto state = SimulatorState(m_ups.Command("status"));
      return fields.size() == 5 && std::abs(Number(fields[3]) - Number(state.at("capacity"))) <= 5.0;
    };
    std::vector<std::string> seen;
    for (const std::string& notice : m_monitor->Received("301,")) {
      if (notice.rfind(head, 0) != 0) continue;
      seen.push_back(notice);
      if (agrees(notice)) return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      const std::string notice = m_monitor->WaitForNext(head, std::chrono::seconds(5));
      if (notice.empty()) continue;
      seen.push_back(notice);
      if (agrees(notice)) return;
    }
    std::string all;
    for (const auto& notice : seen) all += notice + "; ";
    ADD_FAILURE() << "no status " << head << " with the simulated capacity: " << all;
  }

  TestInstallation m_install;
  gw::test::SimulatedUpsProcess m_ups{GetParam().protocol};
  std::unique_ptr<MonitorClient> m_monitor;
};

TEST_P(CommandDriverRun, VariablesEventsThresholdsAndCommunicationsFollowTheSimulatedUps) {
  const CommandDriver& driver = GetParam();
  ASSERT_FALSE(m_ups.Port().empty());
  m_install.AddShippedDriver(driver.stem);
  m_install.WriteSettings(driver.stem, m_ups.Port(), 100);
  ServerProcess server(m_install.ServerDirectory());
  const int port = gw::test::ClientPort(server);
  ASSERT_GT(port, 0) << server.Output();
  m_monitor = std::make_unique<MonitorClient>(port);
  ASSERT_TRUE(m_monitor->Connected());
  EXPECT_EQ(m_monitor->Hello(), "101,10,1,0");  // a UPS with a command protocol

  const auto variables = ShownVariables(m_monitor->Ask("205", "204,"));
  for (const Reading& r : kReadings) ASSERT_EQ(variables.count(r.variable), 1u) << r.variable;
  const std::string input = variables.at("Input Voltage").index;
  const std::string load = variables.at("Output Load").index;
  const std::string capacity = variables.at("Battery Capacity").index;
  ExpectReadingsAgree("on the utility");

  // Every driver numbers On Battery, Battery Low and Output Overloaded 0, 1 and 2.
  m_monitor->Mark();
  Command("utility-fail");
  EXPECT_EQ(m_monitor->WaitFor("402,0,"), "402,0,1");
  EXPECT_EQ(m_monitor->WaitFor("403," + input + ","), "403," + input + ",0.0 V,184.0");
  ExpectReadingsAgree("on battery");

  m_monitor->Mark();
  Command("battery-low on");
  EXPECT_EQ(m_monitor->WaitFor("402,1,"), "402,1,1");
  EXPECT_EQ(CrossedThreshold(m_monitor->WaitFor("403," + capacity + ",")), 20.0);
  ExpectReadingsAgree("battery low");

  m_monitor->Mark();
  Command("overload on");
  EXPECT_EQ(m_monitor->WaitFor("402,2,"), "402,2,1");
  EXPECT_EQ(CrossedThreshold(m_monitor->WaitFor("403," + load + ",")), 100.0);
  ExpectReadingsAgree("overloaded");

  m_monitor->Mark();
  Command("overload off");
  Command("battery-low off");
  Command("utility-return");
  EXPECT_EQ(m_monitor->WaitFor("402,2,"), "402,2,0");
  EXPECT_EQ(m_monitor->WaitFor("402,1,"), "402,1,0");
  EXPECT_EQ(m_monitor->WaitFor("402,0,"), "402,0,0");
  ExpectStatus("301,0,0,");
  ExpectReadingsAgree("on the utility again");

  // A UPS that stops answering: the communications are lost after eleven failed answers in a
  // row, and restored by the first answer after that.
  m_monitor->Mark();
  Command("stop-answering");
  ExpectStatus("301,1,0,");
  EXPECT_EQ(m_monitor->WaitFor(std::string("402,") + driver.commEventIndex + ","),
            std::string("402,") + driver.commEventIndex + ",1");
  m_monitor->Mark();
  Command("resume");
  ExpectStatus("301,0,0,");
  EXPECT_EQ(m_monitor->WaitFor(std::string("402,") + driver.commEventIndex + ","),
            std::string("402,") + driver.commEventIndex + ",0");
  ExpectReadingsAgree("answering again");

  EXPECT_EQ(server.Stop(), 0) << server.Output();
  // Events with their category, value and colour; threshold crossings with category 3 and the
  // threshold crossed.
  ExpectGroupsInOrder(m_install.EventLog(driver.stem),
                      {{",2,1.0,1,On Battery\r\n", ",3,184.0,0,Input Voltage = 0.0\r\n"},
                       {",1,1.0,1,Battery Low\r\n", ",3,20.0,0,Battery Capacity = "},
                       {",1,1.0,1,Output Overloaded\r\n", ",3,100.0,0,Output Load = "},
                       {",1,0.0,3,Output Load Normal\r\n", ",1,0.0,3,Battery Low Cleared\r\n",
                        ",2,0.0,3,On Utility Power\r\n"},
                       {",1,1.0,1,Communications Lost\r\n"},
                       {",1,0.0,3,Communications Restored\r\n"}});
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
}

INSTANTIATE_TEST_SUITE_P(ShippedDrivers, CommandDriverRun,
                         ::testing::Values(CommandDriver{"q1line", "q1", "7"}, CommandDriver{"smartsig", "smart", "5"}),
                         [](const ::testing::TestParamInfo<CommandDriver>& info) { return info.param.stem; });

// ---------------------------------------------------------------------------------------------
// Contact-closure drivers: no readings and no communications to lose, two contacts on CTS and
// DCD that mean "on battery" and "battery low" in the driver's mode.

struct ContactDriver {
  const char* stem;
  const char* mode;    // in the hello answer
  bool ctsOnBattery;   // the CTS state that means "on battery"
  bool dcdLow;         // the DCD state that means "battery low"
};

void PrintTo(const ContactDriver& driver, std::ostream* out) { *out << driver.stem; }

// The cable as the server reads it through the test setting: a file naming the inputs that are
// on, replaced whole so that the server never reads half of it.
class ContactCable {
 public:
  ContactCable(std::string path, const ContactDriver& driver) : m_path(std::move(path)), m_driver(driver) {}
  void Set(bool onBattery, bool batteryLow) const {
    std::string text;
    if (onBattery == m_driver.ctsOnBattery) text += "CTS ";
    if (batteryLow == m_driver.dcdLow) text += "DCD";
    const std::string next = m_path + ".next";
    std::ofstream(next, std::ios::trunc) << text << "\n";
    std::filesystem::rename(next, m_path);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  ContactDriver m_driver;
};

class ContactDriverRun : public ::testing::TestWithParam<ContactDriver> {
 protected:
  TestInstallation m_install;
  gw::test::PseudoTerminal m_pty;
};

TEST_P(ContactDriverRun, EventsFollowTheContacts) {
  const ContactDriver& driver = GetParam();
  ContactCable cable(m_install.File("modem-lines"), driver);
  cable.Set(false, false);
  gw::test::ScopedEnv lines(kTestModemLinesVariable, cable.Path());
  m_install.AddShippedDriver(driver.stem);
  m_install.WriteSettings(driver.stem, m_pty.Path(), 100);
  ServerProcess server(m_install.ServerDirectory());
  const int port = gw::test::ClientPort(server);
  ASSERT_GT(port, 0) << server.Output();
  EXPECT_NE(server.Output().find(std::string("Test setting ") + kTestModemLinesVariable), std::string::npos);
  MonitorClient monitor(port);
  ASSERT_TRUE(monitor.Connected());
  EXPECT_EQ(monitor.Hello(), std::string("101,10,1,") + driver.mode);
  // The contacts show "NA" until the first poll has read them: the steps start from what it read.
  const auto firstRead = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto shown = ShownVariables(monitor.Ask("205", "204,"));
    if (shown.count("Battery Condition") == 1 && shown.at("Battery Condition").value == "0") break;
    ASSERT_LT(std::chrono::steady_clock::now(), firstRead) << "the contacts were never read";
    monitor.WaitForNext("201,", std::chrono::seconds(1));
  }

  struct Step {
    bool onBattery;
    bool batteryLow;
    std::string event;   // notice 402
    std::string change;  // notice 201: variable, state, colour
    std::string status;  // notice 301
  };
  const Step steps[] = {
      {true, false, "402,0,1", "201,0,1,1", "301,0,1,0,NA"},
      {true, true, "402,1,1", "201,1,1,1", "301,0,1,1,NA"},
      {false, true, "402,0,0", "201,0,0,3", "301,0,0,1,NA"},
      {false, false, "402,1,0", "201,1,0,3", "301,0,0,0,NA"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.event);
    monitor.Mark();
    cable.Set(step.onBattery, step.batteryLow);
    EXPECT_EQ(monitor.WaitFor("402,"), step.event);
    EXPECT_EQ(monitor.WaitFor("201,"), step.change);
    EXPECT_EQ(monitor.WaitFor("301,"), step.status);
    const auto shown = ShownVariables(monitor.Ask("205", "204,"));
    ASSERT_EQ(shown.count("Power Source"), 1u);
    ASSERT_EQ(shown.count("Battery Condition"), 1u);
    EXPECT_EQ(shown.at("Power Source").value, step.onBattery ? "1" : "0");
    EXPECT_EQ(shown.at("Battery Condition").value, step.batteryLow ? "1" : "0");
  }

  EXPECT_EQ(server.Stop(), 0) << server.Output();
  ExpectGroupsInOrder(m_install.EventLog(driver.stem), {{",2,1.0,1,On Battery\r\n"},
                                                        {",1,1.0,1,Battery Low\r\n"},
                                                        {",2,0.0,3,On Utility Power\r\n"},
                                                        {",1,0.0,3,Battery Low Cleared\r\n"}});
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
}

// The adapter plugged only after the server started: its start says it opens the port as soon
// as it can, and so it does: the first steps after the device is there read the contacts, and a
// power failure reaches the client and the event log.
TEST_P(ContactDriverRun, AnAdapterPluggedAfterTheStartIsRead) {
  const ContactDriver& driver = GetParam();
  ContactCable cable(m_install.File("modem-lines"), driver);
  cable.Set(false, false);
  gw::test::ScopedEnv lines(kTestModemLinesVariable, cable.Path());
  m_install.AddShippedDriver(driver.stem);
  const std::string adapter = m_install.File("ttyUSB-UPS");
  m_install.WriteSettings(driver.stem, adapter, 100);
  ServerProcess server(m_install.ServerDirectory());
  const int port = gw::test::ClientPort(server);
  ASSERT_GT(port, 0) << server.Output();
  EXPECT_NE(server.Output().find("opens it as soon as it can"), std::string::npos) << server.Output();
  MonitorClient monitor(port);
  ASSERT_TRUE(monitor.Connected());
  EXPECT_EQ(monitor.Hello(), std::string("101,10,1,") + driver.mode);

  monitor.Mark();
  std::filesystem::create_symlink(m_pty.Path(), adapter);
  cable.Set(true, false);
  EXPECT_EQ(monitor.WaitFor("402,0,"), "402,0,1");
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  EXPECT_NE(m_install.EventLog(driver.stem).find(",2,1.0,1,On Battery\r\n"), std::string::npos)
      << m_install.EventLog(driver.stem);
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
}

// The modes as the drivers' own comments describe their contacts.
INSTANTIATE_TEST_SUITE_P(ShippedDrivers, ContactDriverRun,
                         ::testing::Values(ContactDriver{"ccnono", "1", false, false},
                                           ContactDriver{"ccnonc", "2", false, true},
                                           ContactDriver{"ccncno", "3", true, false},
                                           ContactDriver{"ccncnc", "4", true, true}),
                         [](const ::testing::TestParamInfo<ContactDriver>& info) { return info.param.stem; });

}  // namespace
