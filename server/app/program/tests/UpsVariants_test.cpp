// Every shipped driver with a command protocol through the whole headless gwserver against the
// simulated UPS answering as real units do (upssim's variant options): late, with pauses inside
// answers, "NA" for readings a model lacks, "@" for fields it cannot measure, three decimals,
// other batteries, commas in its identity, controls acknowledged ("(ACK", "OK") or refused
// ("(NAK", "NA"). For each variant a
// monitoring client sees the readings the variant gives right and those it cannot give as "NA",
// on battery and battery low set and clear, a control go out once (refusals in the event log),
// and the communications lost only when the simulated UPS stops answering.
#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"

#include "server/model/AuthFile.h"
#include "common/Scram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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

// Reply 204's values by variable name (groups of eight fields: index, name, type, display mask,
// digits, units, value, colour).
std::map<std::string, std::string> ShownValues(const std::string& reply) {
  const std::vector<std::string> fields = Fields(reply);
  std::map<std::string, std::string> values;
  for (std::size_t at = 1; at + 8 <= fields.size(); at += 8) values[fields[at + 1]] = fields[at + 6];
  return values;
}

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

struct Variant {
  const char* name;
  const char* driver;
  const char* protocol;
  std::vector<std::string> options;
  // Readings the variant cannot give: shown as "NA".
  std::vector<std::string> unavailable;
  // A reading whose shown value must begin with the text given.
  std::pair<std::string, std::string> shown;
  // The control run: its index among the driver's user controls, and what the event log says
  // of it ("" when the UPS takes it without a word); a refusal also reaches the client that
  // asked, as error reply 902 with the same text.
  int control;
  std::string refusal;
  // Whether the UPS is also silenced (the communications must then be lost, and come back).
  bool silence;
  // The control's parameters as request 600 carries them (",{slot},{value}..."), and readings
  // that show "NA" once it has run.
  std::string parameters = "";
  std::vector<std::string> unavailableAfterControl = {};
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

// q1line's user controls: 5 Toggle Beeper. smartsig's: 0 Self Test, 1 Soft Shutdown.
constexpr int kToggleBeeper = 5;
constexpr int kSelfTest = 0;
constexpr int kSoftShutdown = 1;

const Variant kVariants[] = {
    {"q1_plain", "q1line", "q1", {}, {}, {"UPS Identity", "UPSSIM "}, kToggleBeeper, "", false},
    {"q1_ack", "q1line", "q1", {"--controls", "ack"}, {}, {"Rated Voltage", "230.0"}, kToggleBeeper, "", false},
    {"q1_nak", "q1line", "q1", {"--controls", "nak"}, {}, {"Rated Voltage", "230.0"}, kToggleBeeper,
     "Toggle Beeper refused by the UPS: (NAK", false},
    {"q1_unmeasured", "q1line", "q1", {"--unmeasured"}, {"Temperature", "Input Fault Voltage"},
     {"Rated Voltage", "230.0"}, kToggleBeeper, "", false},
    {"q1_12V", "q1line", "q1", {"--battery", "12"}, {}, {"Rated Battery Voltage", "12.0"}, kToggleBeeper, "", false},
    {"q1_48V", "q1line", "q1", {"--battery", "48"}, {}, {"Rated Battery Voltage", "48.0"}, kToggleBeeper, "", false},
    {"q1_per_cell", "q1line", "q1", {"--battery", "cell"}, {}, {"UPS Type", "0"}, kToggleBeeper, "", false},
    {"q1_identity_commas", "q1line", "q1", {"--identity-commas"}, {}, {"UPS Identity", "UPSSIM; INC.    LI;1000 "},
     kToggleBeeper, "", false},
    {"q1_late", "q1line", "q1", {"--late", "300"}, {}, {"Rated Frequency", "50.0"}, kToggleBeeper, "", true},
    {"q1_pause", "q1line", "q1", {"--pause", "60"}, {}, {"Rated Frequency", "50.0"}, kToggleBeeper, "", false},
    {"smart_plain", "smartsig", "smart", {}, {}, {"Firmware Revision", "1.0"}, kSoftShutdown,
     "Soft Shutdown refused by the UPS: NA", false},
    {"smart_three_decimals", "smartsig", "smart", {"--three-decimals"}, {}, {"Battery Voltage", "27."},
     kSoftShutdown, "Soft Shutdown refused by the UPS: NA", false},
    {"smart_na_readings", "smartsig", "smart", {"--na", "Cj"}, {"Temperature", "Runtime Remaining"},
     {"Firmware Revision", "1.0"}, kSoftShutdown, "Soft Shutdown refused by the UPS: NA", false},
    {"smart_na_self_test", "smartsig", "smart", {"--na", "W"}, {}, {"Firmware Revision", "1.0"}, kSelfTest,
     "Self Test refused by the UPS: NA", false},
    // The test starts, but the model gives no result: no "passed", the result shows "NA".
    {"smart_na_self_test_result", "smartsig", "smart", {"--na", "X"}, {}, {"Firmware Revision", "1.0"}, kSelfTest,
     "Self Test refused by the UPS: NA", false, ",1,12", {"Self-Test Result"}},
    // No battery capacity: "NA" in the readings and in the status's battery field.
    {"smart_na_capacity", "smartsig", "smart", {"--na", "f"}, {"Battery Capacity"}, {"Firmware Revision", "1.0"},
     kSoftShutdown, "Soft Shutdown refused by the UPS: NA", false},
    {"smart_late", "smartsig", "smart", {"--late", "300"}, {}, {"Firmware Revision", "1.0"}, kSoftShutdown,
     "Soft Shutdown refused by the UPS: NA", true},
    {"smart_pause", "smartsig", "smart", {"--pause", "60"}, {}, {"Firmware Revision", "1.0"}, kSoftShutdown,
     "Soft Shutdown refused by the UPS: NA", false},
    // One family's firmware accepts controls with "OK" and refuses them with "NA".
    {"q1_ok", "q1line", "q1", {"--controls", "ok"}, {}, {"Rated Voltage", "230.0"}, kToggleBeeper, "", false},
    {"q1_na", "q1line", "q1", {"--controls", "na"}, {}, {"Rated Voltage", "230.0"}, kToggleBeeper,
     "Toggle Beeper refused by the UPS: NA", false},
};

// A reading the server shows against the simulated UPS's own value of it.
struct Reading {
  const char* variable;
  const char* stateKey;
  double tolerance;  // the field's rounding, the capacity estimate's error and a little wander
};
const Reading kReadings[] = {
    {"Input Voltage", "input", 3.0}, {"Output Load", "load", 3.0}, {"Battery Capacity", "capacity", 5.0}};

class UpsVariantRun : public ::testing::TestWithParam<Variant> {
 protected:
  void Start() {
    const Variant& v = GetParam();
    ASSERT_FALSE(m_ups.Port().empty());
    m_install.AddShippedDriver(v.driver);
    m_install.WriteSettings(v.driver, m_ups.Port(), 100);
    ASSERT_TRUE(gw::WriteAuthFile(m_install.ServerDirectory() + "/AuthFile.dat",
                                  {gw::MakeAuthLine("operator", "battery backup", gw::scram::kMinIterations)}));
    m_server = std::make_unique<ServerProcess>(m_install.ServerDirectory());
    const int port = gw::test::ClientPort(*m_server);
    ASSERT_GT(port, 0) << m_server->Output();
    m_monitor = std::make_unique<MonitorClient>(port);
    ASSERT_TRUE(m_monitor->Connected());
    ASSERT_EQ(m_monitor->Hello(), "101,10,1,0");
  }

  void Command(const std::string& command) { EXPECT_EQ(m_ups.Command(command), "OK") << command; }

  // Waits until the readings the variant gives agree with the simulated UPS's own and those it
  // cannot give show "NA", each try after the next change notice (or two seconds).
  void ExpectReadings(const char* when) {
    SCOPED_TRACE(when);
    const Variant& v = GetParam();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string mismatch;
    do {
      const auto shown = ShownValues(m_monitor->Ask("205", "204,"));
      const auto state = SimulatorState(m_ups.Command("status"));
      mismatch.clear();
      auto value = [&](const std::string& name) {
        const auto at = shown.find(name);
        return at == shown.end() ? std::string("(none)") : at->second;
      };
      const auto lacks = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
      };
      for (const Reading& r : kReadings) {
        if (lacks(v.unavailable, r.variable)) continue;
        const auto simulated = state.find(r.stateKey);
        if (simulated == state.end() || value(r.variable) == "NA" ||
            std::abs(Number(value(r.variable)) - Number(simulated->second)) > r.tolerance) {
          mismatch += std::string(r.variable) + " shown " + value(r.variable) + "; ";
        }
      }
      std::vector<std::string> unavailable = v.unavailable;
      if (m_controlRun) unavailable.insert(unavailable.end(), v.unavailableAfterControl.begin(), v.unavailableAfterControl.end());
      for (const std::string& name : unavailable) {
        if (value(name) != "NA") mismatch += name + " shown " + value(name) + ", not NA; ";
      }
      // The status's battery field is the capacity: "NA" with it, never a stale or zero level.
      const std::vector<std::string> summary = Fields(m_monitor->Ask("300", "301,"));
      const std::string battery = summary.size() > 3 ? summary[3] : "(none)";
      if ((battery == "NA") != lacks(v.unavailable, "Battery Capacity") ||
          (battery != "NA" && battery != value("Battery Capacity"))) {
        mismatch += "status battery field " + battery + "; ";
      }
      if (value(v.shown.first).rfind(v.shown.second, 0) != 0) {
        mismatch += v.shown.first + " shown " + value(v.shown.first) + "; ";
      }
      if (mismatch.empty()) return;
      m_monitor->WaitForNext("201,", std::chrono::seconds(2));
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "the readings never agreed: " << mismatch;
  }

  TestInstallation m_install;
  gw::test::SimulatedUpsProcess m_ups{GetParam().protocol, GetParam().options};
  std::unique_ptr<ServerProcess> m_server;
  std::unique_ptr<MonitorClient> m_monitor;
  bool m_controlRun = false;
};

TEST_P(UpsVariantRun, ReadingsEventsControlsAndCommunications) {
  const Variant& v = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  ExpectReadings("on the utility");

  // On battery and battery low set and clear (On Battery is event 0, Battery Low event 1).
  m_monitor->Mark();
  Command("utility-fail");
  EXPECT_EQ(m_monitor->WaitFor("402,0,"), "402,0,1");
  Command("battery-low on");
  EXPECT_EQ(m_monitor->WaitFor("402,1,"), "402,1,1");
  m_monitor->Mark();
  Command("battery-low off");
  Command("utility-return");
  EXPECT_EQ(m_monitor->WaitFor("402,1,"), "402,1,0");
  EXPECT_EQ(m_monitor->WaitFor("402,0,"), "402,0,0");
  ExpectReadings("on the utility again");

  // A control goes out once: the beeper toggled once stays toggled; a refusal is logged.
  ASSERT_TRUE(m_monitor->LogIn("operator", "battery backup"));
  const std::string beeperBefore = SimulatorState(m_ups.Command("status")).at("beeper");
  m_monitor->Mark();
  m_monitor->Ask("600," + std::to_string(v.control) + v.parameters + "||190", "191");
  m_controlRun = true;
  // A refusal reaches the client that asked.
  if (!v.refusal.empty()) {
    EXPECT_EQ(m_monitor->WaitFor("902,"), "902," + v.refusal) << m_monitor->Transcript();
  }
  // The control has gone out once the beeper toggled, or, refused, once the poll has moved on to
  // the readings again.
  const bool toggles = v.control == kToggleBeeper && v.refusal.empty();
  std::string beeperAfter = beeperBefore;
  for (int read = 0; read < (toggles ? 10 : 2); ++read) {
    m_monitor->WaitForNext("201,", std::chrono::seconds(1));
    beeperAfter = SimulatorState(m_ups.Command("status")).at("beeper");
    if (toggles && beeperAfter != beeperBefore) break;
  }
  if (v.control == kToggleBeeper) {
    EXPECT_EQ(beeperAfter == beeperBefore, !v.refusal.empty()) << "beeper " << beeperBefore << " -> " << beeperAfter;
  }
  ExpectReadings("after the control");
  EXPECT_EQ(SimulatorState(m_ups.Command("status")).at("beeper"), beeperAfter) << "the control went out again";
  EXPECT_EQ(SimulatorState(m_ups.Command("status")).at("shutdown"), "0");
  // The asker is told of a refusal once, and of nothing else.
  EXPECT_EQ(m_monitor->Received("902,").size(), v.refusal.empty() ? 0u : 1u) << m_monitor->Transcript();

  // The UPS answered all along; silenced, it is lost, and found again when it answers.
  if (v.silence) {
    m_monitor->Mark();
    Command("stop-answering");
    EXPECT_EQ(m_monitor->WaitFor("301,1,").rfind("301,1,0,", 0), 0u);
    Command("resume");
    EXPECT_EQ(m_monitor->WaitFor("301,0,").rfind("301,0,0,", 0), 0u);
  }

  EXPECT_EQ(m_server->Stop(), 0) << m_server->Output();
  const std::string events = m_install.EventLog(v.driver);
  const std::size_t lost = events.find("Communications Lost");
  EXPECT_EQ(lost != std::string::npos, v.silence) << events;
  if (!v.refusal.empty()) {
    const std::size_t refused = events.find(v.refusal);
    EXPECT_NE(refused, std::string::npos) << events;
    EXPECT_EQ(events.find(v.refusal, refused + 1), std::string::npos) << "refused once, sent once: " << events;
  } else {
    EXPECT_EQ(events.find("refused by the UPS"), std::string::npos) << events;
  }
  EXPECT_EQ(events.find("Self-Test"), std::string::npos) << "a refused self-test is never reported: " << events;
  EXPECT_EQ(m_install.RecorderLog("gwsd.log"), "");
}

INSTANTIATE_TEST_SUITE_P(ShippedDrivers, UpsVariantRun, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// The forms in which units end and lay out their answers: CR LF in one write, a padded status
// line, F echoed or unanswered, a pause longer than the line's quiet time before the last
// character, numbers with three decimals and no leading zeros.
const Variant kLineFormVariants[] = {
    {"q1_crlf", "q1line", "q1", {"--crlf", "--controls", "ack"}, {}, {"Rated Voltage", "230.0"}, kToggleBeeper, "",
     true},
    {"q1_padded", "q1line", "q1", {"--padded"}, {}, {"UPS Type", "1"}, kToggleBeeper, "", false},
    // Without the nominal voltage a whole battery's voltage tells no capacity.
    {"q1_ratings_echoed", "q1line", "q1", {"--ratings", "echo"},
     {"Battery Capacity", "Rated Battery Voltage", "Rated Voltage", "Rated Frequency"}, {"UPS Identity", "UPSSIM "},
     kToggleBeeper, "", false},
    {"q1_ratings_silent", "q1line", "q1", {"--ratings", "silent", "--battery", "48"},
     {"Battery Capacity", "Rated Battery Voltage", "Rated Voltage", "Rated Frequency"}, {"UPS Identity", "UPSSIM "},
     kToggleBeeper, "", true},
    // A per-cell voltage does.
    {"q1_ratings_silent_per_cell", "q1line", "q1", {"--ratings", "silent", "--battery", "cell"},
     {"Rated Battery Voltage"}, {"UPS Type", "0"}, kToggleBeeper, "", false},
    {"q1_pause_before_end", "q1line", "q1", {"--pause-before-end", "300"}, {}, {"Rated Frequency", "50.0"},
     kToggleBeeper, "", false},
    {"smart_pause_before_end", "smartsig", "smart", {"--pause-before-end", "300"}, {}, {"Firmware Revision", "1.0"},
     kSoftShutdown, "Soft Shutdown refused by the UPS: NA", false},
    {"smart_three_decimals_unpadded", "smartsig", "smart", {"--three-decimals", "--unpadded-numbers"}, {},
     {"Battery Voltage", "27."}, kSoftShutdown, "Soft Shutdown refused by the UPS: NA", false},
};

INSTANTIATE_TEST_SUITE_P(LineForms, UpsVariantRun, ::testing::ValuesIn(kLineFormVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// Until the UPS has answered, a client sees "NA" for what the UPS reports, never a driver
// file's default as if it had been read; the values set in the setup program stay.
TEST(UpsBeforeItsFirstAnswer, ReadingsShowNAUntilTheUpsAnswers) {
  const std::pair<const char*, const char*> drivers[] = {{"q1line", "q1"}, {"smartsig", "smart"}};
  for (const auto& [driver, protocol] : drivers) {
    SCOPED_TRACE(driver);
    gw::test::SimulatedUpsProcess ups(protocol);
    ASSERT_FALSE(ups.Port().empty());
    ASSERT_EQ(ups.Command("stop-answering"), "OK");
    TestInstallation install;
    install.AddShippedDriver(driver);
    install.WriteSettings(driver, ups.Port(), 100);
    ServerProcess server(install.ServerDirectory());
    const int port = gw::test::ClientPort(server);
    ASSERT_GT(port, 0) << server.Output();
    MonitorClient monitor(port);
    ASSERT_TRUE(monitor.Connected());
    ASSERT_EQ(monitor.Hello(), "101,10,1,0");

    auto shown = ShownValues(monitor.Ask("205", "204,"));
    for (const char* name : {"Input Voltage", "Output Load", "Battery Capacity", "Power Source", "Input Frequency"}) {
      EXPECT_EQ(shown[name], "NA") << name;
    }
    EXPECT_NE(shown["Date UPS Installed"], "NA");
    EXPECT_EQ(shown["UPS Location"], "Not set");
    const std::vector<std::string> summary = Fields(monitor.Ask("300", "301,"));
    ASSERT_GT(summary.size(), 3u);
    EXPECT_EQ(summary[2], "NA") << "power source";
    EXPECT_EQ(summary[3], "NA") << "battery";

    ASSERT_EQ(ups.Command("resume"), "OK");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      shown = ShownValues(monitor.Ask("205", "204,"));
      if (shown["Input Voltage"] != "NA" && shown["Power Source"] == "0") break;
      monitor.WaitForNext("201,", std::chrono::seconds(2));
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_NEAR(Number(shown["Input Voltage"]), 230.0, 15.0);
    EXPECT_EQ(shown["Power Source"], "0") << "on the utility";
    EXPECT_EQ(server.Stop(), 0) << server.Output();
  }
}

}  // namespace
