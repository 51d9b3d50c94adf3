// Replies 204, 401, 351, 311 and 321 of a real headless gwserver, for every shipped driver, read
// by the client's parsers: the tables must hold what the driver file says (names, types, units,
// event texts, controls and their parameters, the summary page's meters and readings). The drivers
// with a command protocol run on the simulated UPS (upssim), the contact-closure drivers on a
// pseudo-terminal whose modem inputs come from a file.
#include "client/app/ReplyParsers.h"
#include "client/app/tests/RecordingTarget.h"
#include "common/LenientNumbers.h"
#include "server/engine/ModemLines.h"
#include "EndToEndSupport.h"
#include "SimulatedUpsProcess.h"
#include "server/engine/tests/SerialTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Record = std::map<std::string, std::string>;

// The records of one section of a driver file; a record begins at each `firstKey`.
std::vector<Record> SectionRecords(const std::string& driverText, const std::string& section,
                                   const std::string& firstKey) {
  // Keys seen before the first `firstKey` are dropped; when `firstKey` is empty, the first key
  // opens the only record and every later key joins it. Within one record a repeated key keeps its
  // last value. For example, `NameSet=A`, `ColorSet=2`, `NameSet=B` gives two records.
  std::vector<Record> records;
  std::istringstream lines(driverText);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    // Stripping the carriage return lets CRLF files match the section header exactly and keeps it
    // out of values.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Every bracketed line is a header, so the next section's header ends this one.
      inside = line == "[" + section + "]";
      continue;
    }
    const auto equals = line.find('=');
    // Blank lines, `;` comments and lines without `=` are skipped. The key is the text before the
    // first `=`, so a value may itself contain `=`.
    if (!inside || line.empty() || line[0] == ';' || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    if (key == firstKey || (firstKey.empty() && records.empty())) records.emplace_back();
    if (!records.empty()) records.back()[key] = line.substr(equals + 1);
  }
  return records;
}

int TypeCode(const std::string& letter) {
  switch (letter.empty() ? 'I' : letter[0]) {
    case 'F': return VALUE_TYPE_FLOAT;
    case 'E': return VALUE_TYPE_ENUM;
    case 'S': return VALUE_TYPE_TEXT;
    case 'D': return VALUE_TYPE_DATE;
    default: return VALUE_TYPE_INTEGER;
  }
}

// A missing key yields `otherwise`, so a field absent from the driver file is compared as an empty
// string.
std::string Get(const Record& r, const std::string& key, const std::string& otherwise = "") {
  const auto it = r.find(key);
  return it == r.end() ? otherwise : it->second;
}

struct ShippedDriver {
  const char* stem;
  const char* protocol;  // upssim's protocol; null for a contact-closure driver
};
// gtest prints the driver stem instead of the struct's raw bytes in failure messages.
void PrintTo(const ShippedDriver& d, std::ostream* out) { *out << d.stem; }

class ClientReplies : public ::testing::TestWithParam<ShippedDriver> {};

TEST_P(ClientReplies, TheTablesHoldWhatTheDriverFileSays) {
  const ShippedDriver& driver = GetParam();
  gw::test::TestInstallation install;
  std::unique_ptr<gw::test::SimulatedUpsProcess> ups;
  gw::test::PseudoTerminal pty;
  std::unique_ptr<gw::test::ScopedEnv> lines;
  std::string port;
  // Command-protocol drivers talk to an upssim process on its port. Contact-closure drivers get a
  // pseudo-terminal whose modem inputs are read from a file named in `kTestModemLinesVariable`.
  if (driver.protocol) {
    ups = std::make_unique<gw::test::SimulatedUpsProcess>(driver.protocol);
    port = ups->Port();
  } else {
    const std::string cable = install.File("modem-lines");
    std::ofstream(cable) << "\n";
    lines = std::make_unique<gw::test::ScopedEnv>(kTestModemLinesVariable, cable);
    port = pty.Path();
  }
  // Either branch must yield a port before it is written into the server settings.
  ASSERT_FALSE(port.empty());
  install.AddShippedDriver(driver.stem);
  install.WriteSettings(driver.stem, port, 100);
  gw::test::ServerProcess server(install.ServerDirectory());
  const int clientPort = gw::test::ClientPort(server);
  // On failure the server's own output is shown, since the client port could not be learned from
  // it.
  ASSERT_GT(clientPort, 0) << server.Output();
  gw::test::MonitorClient monitor(clientPort);
  ASSERT_TRUE(monitor.Connected());
  monitor.Hello();

  // Removes the reply code up to the first comma; a reply without a comma gives an empty body.
  const auto body = [](const std::string& reply) {
    const auto comma = reply.find(',');
    return comma == std::string::npos ? std::string() : reply.substr(comma + 1);
  };
  gw::ClientTables tables;
  gw::test::RecordingTarget target;
  // Variables are parsed first because the meter and text slots read at the end index into
  // `tables.variables`.
  gw::ParseVariables(tables, target, body(monitor.Ask("205", "204,")), true);
  gw::ParseEventDefinitions(tables, body(monitor.Ask("400", "401,")));
  gw::OnUserControlsReply(tables, body(monitor.Ask("350", "351,")));
  gw::OnServerInfoReply(tables, target, body(monitor.Ask("310", "311,")));
  target.calls.clear();
  gw::OnDisplayConfigReply(tables, target, body(monitor.Ask("320", "321,")), "ALPHA");

  const std::string text = gw::test::ReadWholeFile(std::string(GW_RESOURCES_DIR) + "/Drivers/" + driver.stem + ".drv");
  EXPECT_EQ(tables.server.driverFile, driver.stem);
  // `mode` is nonzero exactly when the driver has no upssim protocol.
  EXPECT_EQ(tables.server.mode != 0, driver.protocol == nullptr);

  const auto variables = SectionRecords(text, "Variables", "Name");
  // ASSERT rather than EXPECT, so that indexing `Variables[i]` below stays in range.
  ASSERT_EQ(tables.variables.Count, static_cast<int>(variables.size()));
  int listed = 0;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const gw::CVariable& v = tables.variables.Variables[i];
    SCOPED_TRACE(v.Name);
    EXPECT_EQ(v.Name, Get(variables[i], "Name"));
    EXPECT_EQ(v.Type, TypeCode(Get(variables[i], "Type")));
    EXPECT_EQ(v.Units, Get(variables[i], "Units"));
    if (v.Type == VALUE_TYPE_FLOAT) {
      // The decimals are the digits after the type letter, so `F1` expects 1.
      EXPECT_EQ(v.Decimals, LenientInt(Get(variables[i], "Type").substr(1)));
    }
    // -1 marks a variable left off the list. Listed ones must be numbered 1, 2, 3… in file order,
    // so positions -1, 1, -1, 2 pass.
    if (v.DisplayPosition != -1) {
      EXPECT_EQ(v.DisplayPosition, ++listed);
    }
  }
  EXPECT_EQ(tables.variables.ListedCount, listed);

  const auto events = SectionRecords(text, "Events", "NameSet");
  ASSERT_EQ(tables.events.Count, static_cast<int>(events.size()));
  for (std::size_t i = 0; i < events.size(); ++i) {
    const gw::CEventRecord& e = tables.events.Events[i];
    SCOPED_TRACE(e.SetName);
    EXPECT_EQ(e.SetName, Get(events[i], "NameSet"));
    EXPECT_EQ(e.ClearName, Get(events[i], "NameClear"));
    EXPECT_EQ(e.Category, LenientInt(Get(events[i], "Category")));
    EXPECT_EQ(e.SetColour, LenientInt(Get(events[i], "ColorSet")));
    EXPECT_EQ(e.ClearColour, LenientInt(Get(events[i], "ColorClear")));
    // The server's mask may be longer than the file's, so only the file's length of it is
    // compared.
    EXPECT_EQ(e.ActionMask.substr(0, Get(events[i], "ActionMask").size()), Get(events[i], "ActionMask"));
  }

  const auto controls = SectionRecords(text, "UserControls", "Name");
  ASSERT_EQ(tables.controls.Count, static_cast<int>(controls.size()));
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const CUserControl& c = tables.controls.Controls[i];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Name, Get(controls[i], "Name"));
    EXPECT_EQ(c.Schedule, LenientInt(Get(controls[i], "Schedule")));
    // Slots with no description are skipped. Minimum and Maximum are checked only when the file
    // names them.
    for (std::size_t slot = 0; slot < MAX_CONTROL_PARAMETERS; ++slot) {
      const std::string n = std::to_string(slot + 1);
      if (Get(controls[i], "DataDesc" + n).empty()) continue;
      EXPECT_EQ(c.DataDesc[slot], Get(controls[i], "DataDesc" + n));
      EXPECT_EQ(c.DataType[slot], TypeCode(Get(controls[i], "DataType" + n)));
      EXPECT_EQ(c.Data[slot], Get(controls[i], "Data" + n));
      EXPECT_EQ(c.EnumValues[slot], Get(controls[i], "EnumValues" + n));
      if (controls[i].count("Minimum" + n)) {
        EXPECT_EQ(c.Minimum[slot], LenientFloat(Get(controls[i], "Minimum" + n)));
      }
      if (controls[i].count("Maximum" + n)) {
        EXPECT_EQ(c.Maximum[slot], LenientFloat(Get(controls[i], "Maximum" + n)));
      }
      EXPECT_EQ(c.Interval[slot], LenientInt(Get(controls[i], "Interval" + n)));
    }
  }

  // The summary page's meters and readings name the [Display] section's variables.
  const auto display = SectionRecords(text, "Display", "");
  // An unassigned slot (-1) maps to an empty name, matching `Get`'s default for a missing `MeterN`
  // or `TextN` key.
  const auto nameOf = [&](std::int32_t index) {
    return index == -1 ? std::string() : tables.variables.Variables[static_cast<std::size_t>(index)].Name;
  };
  std::vector<std::string> requests;
  // Each of the four meters that names a variable must also have made exactly one `SendRequest
  // 202,<index>` call, in meter order.
  for (int m = 0; m < 4; ++m) {
    const std::string want = display.empty() ? "" : Get(display[0], "Meter" + std::to_string(m + 1));
    EXPECT_EQ(nameOf(tables.meters[static_cast<std::size_t>(m)].m_nVariable), want) << "Meter" << m + 1;
    if (tables.meters[static_cast<std::size_t>(m)].m_nVariable != -1) {
      requests.push_back("SendRequest 202," + std::to_string(tables.meters[static_cast<std::size_t>(m)].m_nVariable));
    }
  }
  // Seven reading slots, checked against `Text1` to `Text7`.
  for (int t = 0; t < 7; ++t) {
    const std::string want = display.empty() ? "" : Get(display[0], "Text" + std::to_string(t + 1));
    EXPECT_EQ(nameOf(tables.textVariables[static_cast<std::size_t>(t)]), want) << "Text" << t + 1;
  }
  // The whole call list must match, so an extra request or a different order fails.
  EXPECT_EQ(target.calls, requests);
}

// Two drivers run on upssim and four on the pseudo-terminal. The test names are the driver stems.
INSTANTIATE_TEST_SUITE_P(ShippedDrivers, ClientReplies,
                         ::testing::Values(ShippedDriver{"q1line", "q1"}, ShippedDriver{"smartsig", "smart"},
                                           ShippedDriver{"ccnono", nullptr}, ShippedDriver{"ccnonc", nullptr},
                                           ShippedDriver{"ccncno", nullptr}, ShippedDriver{"ccncnc", nullptr}),
                         [](const auto& info) { return std::string(info.param.stem); });

}  // namespace
