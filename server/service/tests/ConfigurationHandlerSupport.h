// Test support of the request handlers: a small driver configuration with variables, events,
// user controls and scheduled actions, doubles for the server object (configuration path and
// log), the notifier and the scheduler, and a fixture that loads the tables from a copy of the
// configuration and drives the handlers through the real dispatcher with raw protocol text.
#pragma once

#include "TestSupport.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverTables.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/RequestDispatcher.h"
#include "server/service/RequestHandlerChain.h"
#include "server/service/handlers/DriverConfigurationHost.h"
#include "server/service/handlers/EventRequests.h"
#include "server/service/handlers/ScheduleEntries.h"
#include "server/service/handlers/ScheduleRequests.h"
#include "server/service/handlers/VariableRequests.h"
#include "ServiceTestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gw::test {

// Variables 0 to 5, events 0 to 4, user controls 0 to 3, two scheduled actions.
inline constexpr char kHandlerDriverConfiguration[] =
    "[UPS]\r\n"
    "Manufacturer=Ferrowind\r\n"
    "Model=FW Line 600\r\n"
    "Driver=fwline\r\n"
    "Version=1.3\r\n"
    "Date=03/14/2024\r\n"
    "\r\n"
    "[ControlCommands]\r\n"
    "Command=T[X][CR]\r\n"
    "Response=T[CR]\r\n"
    "Formula=INT([X],2)\r\n"
    "Command=C[CR]\r\n"
    "Response=C[CR]\r\n"
    "\r\n"
    "[DataCommands]\r\n"
    "Command=V[CR]\r\n"
    "Response=V[X][CR]\r\n"
    "Command=L[CR]\r\n"
    "Response=L[X][CR]\r\n"
    "Command=P[CR]\r\n"
    "Response=P[X][CR]\r\n"
    "Command=M[CR]\r\n"
    "Response=M[X][CR]\r\n"
    "\r\n"
    "[UserControls]\r\n"
    "Name=Battery Test\r\n"
    "CommandType1=C\r\n"
    "Command1=T[X][CR]\r\n"
    "Data1=1\r\n"
    "Name=Cancel Shutdown\r\n"
    "CommandType1=C\r\n"
    "Command1=C[CR]\r\n"
    "Name=Alarm On\r\n"
    "CommandType1=C\r\n"
    "Command1=C[CR]\r\n"
    "Name=Alarm Off\r\n"
    "CommandType1=C\r\n"
    "Command1=C[CR]\r\n"
    "\r\n"
    "[Variables]\r\n"
    "Name=Input Voltage\r\n"
    "Command=V[CR]\r\n"
    "Units=V\r\n"
    "Type=F1\r\n"
    "Scale=160,280\r\n"
    "Thresholds=184,207,253,264\r\n"
    "MeterColors=21112\r\n"
    "Name=Output Load\r\n"
    "Command=L[CR]\r\n"
    "Units=%\r\n"
    "Type=I\r\n"
    "Scale=0,120\r\n"
    "Thresholds=80,100\r\n"
    "MeterColors=112\r\n"
    "Name=Power Source\r\n"
    "Command=P[CR]\r\n"
    "Units=Utility,Battery\r\n"
    "Type=E\r\n"
    "Default=1\r\n"
    "Name=Threshold Level\r\n"
    "DisplayMask=01000000\r\n"
    "Type=I\r\n"
    "Formula=100\r\n"
    "Default=100\r\n"
    "Name=Temperature\r\n"
    "Command=M[CR]\r\n"
    "Units=Deg C,F\r\n"
    "Type=F1\r\n"
    "Scale=0,150\r\n"
    "Thresholds=90,110\r\n"
    "Formula=[X]+0*[Threshold Level]\r\n"
    "MeterColors=313\r\n"
    "; Thresholds and MeterColors of the sensor are set by the clients\r\n"
    "Default=25\r\n"
    "\r\n"
    "Name=Model Text\r\n"
    "CommandType=I\r\n"
    "Command=ID[CR]\r\n"
    "Type=S\r\n"
    "Default=FW\r\n"
    "\r\n"
    "[Events]\r\n"
    "NameSet=On Battery\r\n"
    "NameClear=Utility Power Restored\r\n"
    "Command=P[CR]\r\n"
    "Formula=[Power Source]==1\r\n"
    "ActionMask=10011100\r\n"
    "BroadcastDelay=5\r\n"
    "CommandFileSet=onbatt.sh\r\n"
    "OSDelay=300\r\n"
    "Category=1\r\n"
    "ColorSet=2\r\n"
    "ColorClear=3\r\n"
    "Type=1\r\n"
    "TransferCauseCommand=G[CR]\r\n"
    "SelfTestCause=S\r\n"
    "LineCommand=L[CR]\r\n"
    "LineMinimum=80.5\r\n"
    "LowTransferCommand=l[CR]\r\n"
    "SelfTestLength=25\r\n"
    "LongestTest=900\r\n"
    "NominalVoltages=120,230\r\n"
    "FrequencyTolerance=2.5\r\n"
    "HighTransferRange=104,120\r\n"
    "NameSet=Overload\r\n"
    "NameClear=Load Normal\r\n"
    "Command=L[CR]\r\n"
    "Formula=[Output Load]>100\r\n"
    "ActionMask=1001\r\n"
    "Category=2\r\n"
    "Type=2\r\n"
    "BatteryLowEvent=1\r\n"
    "NameSet=Overheated\r\n"
    "NameClear=Temperature Normal\r\n"
    "Command=M[CR]\r\n"
    "Formula=[Temperature]>110\r\n"
    "ShutdownActiveEvent=1\r\n"
    "PageRecipient=Night Shift\r\n"
    "\r\n"
    "NameSet=Communication Lost\r\n"
    "NameClear=Communication Restored\r\n"
    "Command=V[CR]\r\n"
    "Formula=0\r\n"
    "UPSCommEvent=1\r\n"
    "NameSet=Battery Test Failed\r\n"
    "NameClear=Battery Test Passed\r\n"
    "CommandType=C\r\n"
    "Command=T[X][CR]\r\n"
    "Formula=[X]==1\r\n"
    "SelfTestEvent=1\r\n"
    "ColorSet=1\r\n"
    "\r\n"
    "[ScheduledActions]\r\n"
    "Date=01/05/2026\r\n"
    "Time=08:00\r\n"
    "Frequency=2\r\n"
    "Action=0\r\n"
    "\r\n"
    "Date=12/24/2025\r\n"
    "Time=23:30\r\n"
    "Frequency=0\r\n"
    "Action=-1\r\n"
    "\r\n"
    "[Display]\r\n"
    "Meter1=Input Voltage\r\n";

class FakeConfigurationHost : public DriverConfigurationHost {
 public:
  std::string DriverConfigurationPath() override { return path; }
  void LogLine(const std::string& text) override { log.push_back(text); }
  std::string path;
  std::vector<std::string> log;
};

// Records each notice as "{code},{text}" with its key.
class RecordingNotifier : public ClientNotifier {
 public:
  struct Notice {
    std::string text;
    int key;
    bool operator==(const Notice&) const = default;
  };
  void NotifyClients(const std::string& text, int code, int key) override {
    notices.push_back({std::to_string(code) + "," + text, key});
  }
  // One client's notice is recorded under key -1.
  void NotifyAsker(std::uint64_t, const std::string& text, int code) override {
    notices.push_back({std::to_string(code) + "," + text, -1});
  }
  std::vector<Notice> notices;
};

// Counts the restarts; the moments it takes as passed are those of `passed` ("{date} {time}"),
// and it records each question as "{date} {time} {frequency}".
class CountingScheduler : public SchedulerControl {
 public:
  void RestartScheduler() override { ++restarts; }
  bool HasPassed(std::string_view date, std::string_view time, std::int32_t frequency) const override {
    const std::string moment = std::string(date) + " " + std::string(time);
    asked.push_back(moment + " " + std::to_string(frequency));
    return std::find(passed.begin(), passed.end(), moment) != passed.end();
  }
  int restarts = 0;
  std::vector<std::string> passed;
  mutable std::vector<std::string> asked;
};

// The copy of the configuration is loaded into the tables before each test; `Send` dispatches
// raw protocol text from a logged-in TCP asker (or the local client) and returns what it was
// sent in reply.
class ConfigurationHandlerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverTables();
    configuration.path = dir.Write("fwline/fwline.DRC", kHandlerDriverConfiguration);
    ASSERT_TRUE(LoadDriverTables(configuration.path));
    asker.Session().loggedIn = 1;
    asker.Session().userName = "alice";
    local.Session().loggedIn = 1;
    local.Session().userName = "alice";
    local.attached = true;
    chain.Add(variables);
    chain.Add(events);
    chain.Add(schedules);
    dispatcher.SetRequestHandler(&chain);
  }
  void TearDown() override { ResetDriverTables(); }

  std::string Send(const std::string& buffer) { return SendFrom(asker, buffer); }
  std::string SendLocal(const std::string& buffer) { return SendFrom(local, buffer); }
  std::string SendFrom(FakeAsker& from, const std::string& buffer) {
    const std::size_t before = from.wire.size();
    dispatcher.ProcessRequests(from, buffer.data(), buffer.size());
    return from.wire.substr(before);
  }
  // The notices sent since the last call, as "{code},{text}" (all to the monitoring clients).
  std::vector<std::string> TakeNotices() {
    std::vector<std::string> texts;
    for (const auto& notice : notifier.notices) {
      EXPECT_EQ(notice.key, CLIENT_CLASS_MONITOR) << notice.text;
      texts.push_back(notice.text);
    }
    notifier.notices.clear();
    return texts;
  }
  std::string Configuration() { return dir.Read("fwline/fwline.DRC"); }

  TempDir dir;
  FakeHost host;
  FakeConfigurationHost configuration;
  RecordingNotifier notifier;
  CountingScheduler scheduler;
  VariableRequests variables{configuration, notifier};
  EventRequests events{configuration, notifier};
  ScheduleRequests schedules{configuration, notifier, scheduler};
  RequestHandlerChain chain;
  CRequestDispatcher dispatcher{host, {}};
  FakeAsker asker;
  FakeAsker local{true};
};

// The tables as the readers give them from a configuration: for comparing the tables after a
// rewrite with those read from the rewritten file. Leaves the global tables as they were.
class TablesSnapshot {
 public:
  static CDriverTableBlock Read(const std::string& path) {
    const CDriverTableBlock saved = DriverTables;
    ResetDriverTables();
    LoadDriverTables(path);
    CDriverTableBlock read = DriverTables;
    DriverTables = saved;
    return read;
  }
};

// What a variable keeps in the driver configuration, as `a` and `b` hold it. Unused thresholds
// (beyond the band count) are not compared: the table and the reader fill them differently.
inline void ExpectSameVariables(const CDriverTableBlock& a, const CDriverTableBlock& b) {
  ASSERT_EQ(a.VariableCount, b.VariableCount);
  for (int i = 0; i < a.VariableCount; ++i) {
    const CUpsVariable& x = a.Variables[i];
    const CUpsVariable& y = b.Variables[i];
    SCOPED_TRACE("variable " + std::to_string(i));
    EXPECT_EQ(x.Name, y.Name);
    EXPECT_EQ(x.Type, y.Type);
    EXPECT_EQ(x.Digits, y.Digits);
    EXPECT_EQ(x.Units, y.Units);
    EXPECT_EQ(x.DisplayMask, y.DisplayMask);
    EXPECT_EQ(x.Formula, y.Formula);
    EXPECT_EQ(x.CommandType, y.CommandType);
    EXPECT_EQ(x.Command, y.Command);
    EXPECT_EQ(x.ScaleMin, y.ScaleMin);
    EXPECT_EQ(x.ScaleMax, y.ScaleMax);
    EXPECT_EQ(x.Status, y.Status);
    EXPECT_EQ(x.MeterColors, y.MeterColors);
    EXPECT_EQ(x.Thresholds[0], y.Thresholds[0]);
    if (x.Thresholds[0] == -1.0f) continue;
    for (std::size_t k = 1; k + 1 < x.MeterColors.size() && k < x.Thresholds.size(); ++k) {
      EXPECT_EQ(x.Thresholds[k], y.Thresholds[k]) << "threshold " << k + 1;
    }
  }
  for (int c = 0; c < a.DataCommandCount; ++c) {
    EXPECT_EQ(a.DataCommands[c].VariableList, b.DataCommands[c].VariableList) << "data command " << c;
  }
}

// What an event keeps in the driver configuration, and its links to its command.
inline void ExpectSameEvents(const CDriverTableBlock& a, const CDriverTableBlock& b) {
  ASSERT_EQ(a.EventCount, b.EventCount);
  EXPECT_EQ(a.UpsCommEvent, b.UpsCommEvent);
  EXPECT_EQ(a.SelfTestEvent, b.SelfTestEvent);
  EXPECT_EQ(a.ShutdownActiveEvent, b.ShutdownActiveEvent);
  EXPECT_EQ(a.BatteryLowEvent, b.BatteryLowEvent);
  EXPECT_EQ(a.SelfTestTransfer.Event, b.SelfTestTransfer.Event);
  EXPECT_EQ(a.SelfTestTransfer.CauseCommand, b.SelfTestTransfer.CauseCommand);
  EXPECT_EQ(a.SelfTestTransfer.CauseCommandText, b.SelfTestTransfer.CauseCommandText);
  EXPECT_EQ(a.SelfTestTransfer.SelfTestCause, b.SelfTestTransfer.SelfTestCause);
  EXPECT_EQ(a.SelfTestTransfer.LineCommand, b.SelfTestTransfer.LineCommand);
  EXPECT_EQ(a.SelfTestTransfer.LineMinimum, b.SelfTestTransfer.LineMinimum);
  EXPECT_EQ(a.SelfTestTransfer.LowTransferCommand, b.SelfTestTransfer.LowTransferCommand);
  EXPECT_EQ(a.SelfTestTransfer.LowTransferCommandText, b.SelfTestTransfer.LowTransferCommandText);
  EXPECT_EQ(a.SelfTestTransfer.SelfTestLength, b.SelfTestTransfer.SelfTestLength);
  EXPECT_EQ(a.SelfTestTransfer.LongestTest, b.SelfTestTransfer.LongestTest);
  EXPECT_EQ(a.SelfTestTransfer.NominalVoltages, b.SelfTestTransfer.NominalVoltages);
  EXPECT_EQ(a.SelfTestTransfer.NominalVoltagesText, b.SelfTestTransfer.NominalVoltagesText);
  EXPECT_EQ(a.SelfTestTransfer.FrequencyTolerance, b.SelfTestTransfer.FrequencyTolerance);
  EXPECT_EQ(a.SelfTestTransfer.HighTransferRangeFrom, b.SelfTestTransfer.HighTransferRangeFrom);
  EXPECT_EQ(a.SelfTestTransfer.HighTransferRangeTo, b.SelfTestTransfer.HighTransferRangeTo);
  EXPECT_EQ(a.SelfTestTransfer.HighTransferRangeText, b.SelfTestTransfer.HighTransferRangeText);
  for (int i = 0; i < a.EventCount; ++i) {
    const CUpsEvent& x = a.Events[i];
    const CUpsEvent& y = b.Events[i];
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(x.NameSet, y.NameSet);
    EXPECT_EQ(x.NameClear, y.NameClear);
    EXPECT_EQ(x.Category, y.Category);
    EXPECT_EQ(x.ColorSet, y.ColorSet);
    EXPECT_EQ(x.ColorClear, y.ColorClear);
    EXPECT_EQ(x.Type, y.Type);
    EXPECT_EQ(x.Formula, y.Formula);
    EXPECT_EQ(x.CommandType, y.CommandType);
    EXPECT_EQ(x.CommandText, y.CommandText);
    EXPECT_EQ(x.Command, y.Command);
    EXPECT_EQ(x.ActionMask, y.ActionMask);
    EXPECT_EQ(x.BroadcastDelay, y.BroadcastDelay);
    EXPECT_EQ(x.BroadcastInt, y.BroadcastInt);
    EXPECT_EQ(x.PageDelay, y.PageDelay);
    EXPECT_EQ(x.CommandDelay, y.CommandDelay);
    EXPECT_EQ(x.CommandFileSet, y.CommandFileSet);
    EXPECT_EQ(x.CommandFileClear, y.CommandFileClear);
    EXPECT_EQ(x.OSDelay, y.OSDelay);
    EXPECT_EQ(x.UPSDelay, y.UPSDelay);
    EXPECT_EQ(x.RSCDelay, y.RSCDelay);
    EXPECT_EQ(x.PageRecipient, y.PageRecipient);
  }
  for (int c = 0; c < a.DataCommandCount; ++c) {
    EXPECT_EQ(a.DataCommands[c].EventList, b.DataCommands[c].EventList) << "data command " << c;
  }
  for (int c = 0; c < a.ControlCommandCount; ++c) {
    EXPECT_EQ(a.ControlCommands[c].EventList, b.ControlCommands[c].EventList) << "control command " << c;
  }
}

// The scheduled actions as "{date} {time} {frequency} {action}", sorted: the file keeps the
// newest first while the table appends, so only the set is the same.
inline std::vector<std::string> ScheduledActionSet(const CDriverTableBlock& tables) {
  std::vector<std::string> set;
  for (int i = 0; i < tables.ScheduledActionCount; ++i) {
    const CScheduledAction& a = tables.ScheduledActions[i];
    set.push_back(a.Date + " " + a.Time + " " + std::to_string(a.Frequency) + " " + std::to_string(a.Action));
  }
  std::sort(set.begin(), set.end());
  return set;
}

}  // namespace gw::test
