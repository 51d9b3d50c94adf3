// Helpers for running the shipped driver files through the poll cycle: loading a driver into
// the tables, a line to the simulated UPS's protocol engine, and an event feed that evaluates
// the drivers' event conditions and records what set and cleared.
#pragma once

#include "PollFakes.h"
#include "UpsSimulator.h"
#include "server/engine/EventFeed.h"
#include "server/engine/UpsLine.h"
#include "server/engine/VariableUpdate.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/model/ServerRecords.h"
#include "server/model/CFormula.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ReferenceResolution.h"
#include "server/model/UpsSection.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace drivertest {

inline std::string DriverPath(const std::string& stem) {
  return std::string(GW_RESOURCES_DIR) + "/Drivers/" + stem + ".drv";
}

// Reads the shipped driver `stem` into the tables as the server's start does, with `update`
// giving each variable its default. Returns the UPS mode of its [UPS] section, -1 when the
// file cannot be read.
inline int LoadShippedDriver(const std::string& stem, CVariableUpdate& update) {
  ResetDriverTables();
  std::string manufacturer, model, version, date;
  int mode = 0;
  if (!ReadUpsSection(DriverPath(stem), manufacturer, model, version, date, mode)) return -1;
  if (!LoadDriverTables(DriverPath(stem),
                        [&update](int index, const std::string& raw) {
                          update.UpdateVariable(index, raw);
                        })) {
    return -1;
  }
  return mode;
}

inline int VariableNamed(const std::string& name) {
  for (int i = 0; i < DriverTables.VariableCount; ++i) {
    if (DriverTables.Variables[static_cast<std::size_t>(i)].Name == name) return i;
  }
  return -1;
}
inline int EventNamed(const std::string& nameSet) {
  for (int i = 0; i < DriverTables.EventCount; ++i) {
    if (DriverTables.Events[static_cast<std::size_t>(i)].NameSet == nameSet) return i;
  }
  return -1;
}
inline int ControlNamed(const std::string& name) {
  for (int i = 0; i < DriverTables.UserControlCount; ++i) {
    if (DriverTables.UserControls[static_cast<std::size_t>(i)].Name == name) return i;
  }
  return -1;
}
inline const CUpsVariable& Variable(const std::string& name) {
  static const CUpsVariable kMissing;
  const int index = VariableNamed(name);
  return index < 0 ? kMissing : DriverTables.Variables[static_cast<std::size_t>(index)];
}
inline std::int32_t EventState(const std::string& nameSet) {
  const int index = EventNamed(nameSet);
  return index < 0 ? -1 : DriverTables.Events[static_cast<std::size_t>(index)].State;
}

// Evaluates each fed event's condition the way the driver files expect (the names of a copy of
// the formula resolved, evaluated as a number with the answer as "[X]", above 1 counting as 1,
// an empty answer as 0) and records every set and clear.
class ConditionEventFeed : public CEventFeed {
 public:
  struct Change {
    std::string name;
    int state;
    bool operator==(const Change&) const = default;
  };

  void EvaluateEvents(const std::string& response, int recordIndex, int commandType, int passedOver = -1) override {
    std::string list;
    if (commandType == 6) list = "0";
    if (commandType == 7) list = "1";
    if (const CUpsCommand* command = CommandRecord(commandType, recordIndex)) list = command->EventList;
    std::size_t start = 0;
    while (!list.empty() && start <= list.size()) {
      const std::size_t comma = list.find(',', start);
      const int index = LenientInt(list.substr(start, comma - start));
      if (index >= 0 && index < DriverTables.EventCount && index != passedOver) {
        CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(index)];
        const std::int32_t previous = event.State;
        event.State = Condition(response, event.Formula);
        SetEventState(index, previous);
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  void SetEventState(int eventIndex, std::int32_t previousState) override {
    const CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(eventIndex)];
    if (event.State == 1 && previousState != 1) changes.push_back({event.NameSet, 1});
    if (event.State != 1 && previousState == 1) changes.push_back({event.NameSet, 0});
    if (onChange && (event.State == 1) != (previousState == 1)) onChange(event.NameSet, event.State == 1 ? 1 : 0);
  }

  static std::int32_t Condition(const std::string& response, const std::string& formula) {
    if (response.empty()) return 0;
    std::string resolved = formula;
    ResolveReferences(resolved);
    return std::min<std::int32_t>(LenientInt(CFormula().Evaluate(resolved, response, 0)), 1);
  }

  bool Saw(const std::string& name, int state) const {
    return std::find(changes.begin(), changes.end(), Change{name, state}) != changes.end();
  }

  std::vector<Change> changes;
  // Told of each set and clear, as the event's actions would be (may be empty).
  std::function<void(const std::string& name, int state)> onChange;
};

// The serial line to a simulated UPS: written bytes go to its protocol engine, a read takes
// what it has sent (at most `size` bytes; the rest stays for the next read, unless the input
// is flushed first).
class SimulatorLine : public CUpsLine {
 public:
  explicit SimulatorLine(UpsSimulator& simulator) : m_simulator(&simulator) {}
  // Another unit on the port: what the first one sent and was not read is gone with it.
  void Plug(UpsSimulator& simulator) {
    m_simulator = &simulator;
    m_pending.clear();
  }

  std::int32_t Write(const char* text, std::int32_t length, std::int32_t) override {
    written.emplace_back(text, static_cast<std::size_t>(length));
    m_simulator->Receive(std::string_view(text, static_cast<std::size_t>(length)));
    return length;
  }
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t) override {
    m_pending += m_simulator->TakeOutput();
    const std::size_t count = std::min(m_pending.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, m_pending.data(), count);
    buffer[count] = '\0';
    m_pending.erase(0, count);
    return static_cast<std::int32_t>(count);
  }
  // What the UPS sent and was not read is dropped, as a serial port's flush does.
  void FlushInput() override {
    m_simulator->TakeOutput();
    m_pending.clear();
  }
  std::int32_t QueryModemInputs(std::int32_t&, std::int32_t&) override { return 0; }

  std::vector<std::string> written;

 private:
  UpsSimulator* m_simulator;
  std::string m_pending;
};

// What a test of a shipped driver runs the variable update with: the server lock, the status,
// recorders of notices and event-log lines, the drivers' event feed and a recording host.
struct DriverRunState {
  CRecursiveLock lock;
  CUpsStatus status;
  polltest::RecordingNotices notices;
  polltest::RecordingEventLog eventLog;
  ConditionEventFeed events;
  polltest::RecordingHost host;
  CVariableUpdate variables{status, notices, eventLog};
};

}  // namespace drivertest
