// Recording stand-ins for what the poll cycle and the variable update talk to, and helpers that
// fill the driver tables by hand. Header-only; each test file includes what it needs.
#pragma once

#include "server/engine/EventFeed.h"
#include "server/engine/EventLogWriter.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/engine/PollHost.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/UpsLine.h"
#include "server/model/DriverTables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace polltest {

struct Notice {
  int code;
  int key;
  std::string text;
  bool operator==(const Notice&) const = default;
};

// A message to one client.
struct AskerNotice {
  std::uint64_t asker;
  int code;
  std::string text;
  bool operator==(const AskerNotice&) const = default;
};

class RecordingNotices : public ClientNotifier {
 public:
  void NotifyClients(const std::string& text, int code, int key) override {
    sent.push_back({code, key, text});
  }
  void NotifyAsker(std::uint64_t asker, const std::string& text, int code) override {
    toAskers.push_back({asker, code, text});
  }
  std::vector<Notice> OfCode(int code) const {
    std::vector<Notice> found;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(found),
                 [code](const Notice& n) { return n.code == code; });
    return found;
  }
  std::vector<Notice> sent;
  std::vector<AskerNotice> toAskers;
};

struct EventLine {
  std::string text;
  std::int32_t category;
  float value;
  std::int32_t colour;
};

class RecordingEventLog : public CEventLogWriter {
 public:
  std::int32_t WriteEventLog(const std::string& text, std::int32_t category, float value,
                             std::int32_t colour) override {
    lines.push_back({text, category, value, colour});
    return 1;
  }
  std::vector<EventLine> lines;
};

// Records every evaluation and state change; evaluates nothing itself.
class RecordingEventFeed : public CEventFeed {
 public:
  struct Evaluation {
    std::string response;
    int recordIndex;
    int commandType;
    int passedOver = -1;
    bool operator==(const Evaluation&) const = default;
  };
  struct StateChange {
    int eventIndex;
    std::int32_t previous;
    std::int32_t now;
    bool operator==(const StateChange&) const = default;
  };
  void EvaluateEvents(const std::string& response, int recordIndex, int commandType, int passedOver = -1) override {
    evaluations.push_back({response, recordIndex, commandType, passedOver});
  }
  void SetEventState(int eventIndex, std::int32_t previousState) override {
    changes.push_back(
        {eventIndex, previousState, DriverTables.Events[static_cast<std::size_t>(eventIndex)].State});
  }
  std::vector<Evaluation> evaluations;
  std::vector<StateChange> changes;
};

class RecordingHost : public CPollHost {
 public:
  bool TcpMode() const override { return tcpMode; }
  void ServeLocalRequests() override {
    ++localServings;
    if (lock != nullptr && lock->HeldByCurrentThread()) ++servedUnderLock;
  }
  std::string BuildStatusSummary() override { return statusText; }
  void WriteDataRecord() override { ++dataRecords; }

  bool tcpMode = true;
  int localServings = 0;
  int servedUnderLock = 0;
  const CRecursiveLock* lock = nullptr;  // when set: counts servings made while it was held
  int dataRecords = 0;
  std::string statusText = "status";
};

// A UPS line that answers from a script: each read takes the next queued answer (an empty
// queue reads nothing); a queued error makes that read fail. A flush is counted; it drops the
// rest of an answer cut by an earlier read only when `flushDropsLeftovers` is set.
class ScriptedLine : public CUpsLine {
 public:
  static constexpr const char* kReadError = "\x01<read error>";

  std::int32_t Write(const char* text, std::int32_t length, std::int32_t) override {
    if (failWrites) return -98;
    written.emplace_back(text, static_cast<std::size_t>(length));
    return length;
  }
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t) override {
    buffer[0] = '\0';
    ++reads;
    if (answers.empty()) return 0;
    std::string answer = answers.front();
    answers.pop_front();
    if (answer == kReadError) return -98;
    // A longer answer leaves its rest on the line for the next read, as a serial port does.
    if (static_cast<std::int32_t>(answer.size()) > size) {
      answers.push_front(answer.substr(static_cast<std::size_t>(size)));
      answer.resize(static_cast<std::size_t>(size));
      leftover = true;
    }
    std::memcpy(buffer, answer.data(), answer.size());
    buffer[answer.size()] = '\0';
    return static_cast<std::int32_t>(answer.size());
  }
  void ExpectAnswerEnd(int end) override { ends.push_back(end); }
  void FlushInput() override {
    ++flushes;
    if (flushDropsLeftovers && leftover && !answers.empty()) answers.pop_front();
    leftover = false;
  }
  std::int32_t QueryModemInputs(std::int32_t& carrierDetect, std::int32_t& clearToSend) override {
    if (!linesReadable) return 0;
    carrierDetect = dcd ? 0x80 : 0;
    clearToSend = cts ? 0x10 : 0;
    return 1;
  }
  void OnCommunicationsLost() override { ++lostNotices; }

  std::deque<std::string> answers;
  int lostNotices = 0;
  std::vector<std::string> written;
  int reads = 0;
  int flushes = 0;
  std::vector<int> ends;  // the answer end given before each read
  bool flushDropsLeftovers = false;
  bool leftover = false;  // the last read left the rest of its answer queued
  bool failWrites = false;
  bool linesReadable = true;
  bool cts = false;
  bool dcd = false;
};

// Table helpers: records as the readers would leave them.
inline int AddCommand(int type, const std::string& command, const std::string& response,
                      std::int32_t length = -1, const std::string& mask = "") {
  auto fill = [&](CUpsCommand& record, std::int32_t pending) {
    record.SetStartValues(command, pending);
    record.Response = response;
    record.Length = length;
    record.Mask = mask;
  };
  auto& t = DriverTables;
  switch (type) {
    case COMMAND_TYPE_INIT:
      fill(t.InitCommands[static_cast<std::size_t>(t.InitCommandCount)], 1);
      ++t.InitPendingCount;
      return t.InitCommandCount++;
    case COMMAND_TYPE_CONTROL:
      t.ControlCommands[static_cast<std::size_t>(t.ControlCommandCount)].SetStartValues(command);
      t.ControlCommands[static_cast<std::size_t>(t.ControlCommandCount)].Response = response;
      t.ControlCommands[static_cast<std::size_t>(t.ControlCommandCount)].Length = length;
      t.ControlCommands[static_cast<std::size_t>(t.ControlCommandCount)].Mask = mask;
      return t.ControlCommandCount++;
    case COMMAND_TYPE_CONFIG:
      fill(t.ConfigCommands[static_cast<std::size_t>(t.ConfigCommandCount)], 1);
      return t.ConfigCommandCount++;
    default:
      fill(t.DataCommands[static_cast<std::size_t>(t.DataCommandCount)], 1);
      ++t.DataPendingCount;
      return t.DataCommandCount++;
  }
}

// A listed variable of `type`, fed by the command (type, text) when one exists.
inline int AddVariable(const std::string& name, int type, const std::string& formula = "[X]",
                       int commandType = COMMAND_TYPE_DATA, const std::string& command = "") {
  auto& t = DriverTables;
  const int index = t.VariableCount++;
  CUpsVariable& v = t.Variables[static_cast<std::size_t>(index)];
  v.SetStartValues(name, name, ++t.ListedVariableCount);
  v.Type = type;
  v.Formula = formula;
  v.CommandType = commandType;
  v.Command = command;
  const int record = FindCommand(commandType, command);
  if (record >= 0) {
    std::string& list = CommandRecord(commandType, record)->VariableList;
    if (!list.empty()) list += ',';
    list += std::to_string(index);
  }
  return index;
}

inline int AddEvent(const std::string& name) {
  auto& t = DriverTables;
  const int index = t.EventCount++;
  t.Events[static_cast<std::size_t>(index)].SetStartValues(name);
  return index;
}

struct Step {
  int type;
  std::string command;
  std::string data = "";
  std::int32_t dataType = 0;
  std::string enumValues = "";
};

inline int AddUserControl(const std::string& name, const std::vector<Step>& steps) {
  auto& t = DriverTables;
  const int index = t.UserControlCount++;
  CUserControl& c = t.UserControls[static_cast<std::size_t>(index)];
  c.SetStartValues(name);
  c.CommandCount = static_cast<std::int16_t>(steps.size());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    c.CommandType[k] = static_cast<std::int16_t>(steps[k].type);
    c.Command[k] = steps[k].command;
    c.Data[k] = steps[k].data;
    c.DataType[k] = steps[k].dataType;
    c.EnumValues[k] = steps[k].enumValues;
  }
  return index;
}

}  // namespace polltest
