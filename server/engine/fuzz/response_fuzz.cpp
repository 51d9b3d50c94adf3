// libFuzzer target of what a UPS answer goes through: response matching, then the update of the
// variables the command feeds, driven as one poll step. Input: one byte of length choice
// (its value modulo 64, minus 1: -1 any, else the exact length), then the expected response,
// the mask and the answer, separated by NUL bytes (missing parts are empty; the answer may hold
// NUL bytes of its own, and everything after the second separator is the answer).
//
// Checks the bounds every step keeps: a capture never outgrows the answer, a fitting capture
// has the asked length, no notice field holds the message terminator, and the failure count
// never exceeds the tolerated run.

#include <mutex>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "server/engine/EventFeed.h"
#include "server/engine/EventLogWriter.h"
#include "server/engine/PollCycle.h"
#include "server/engine/PollHost.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/ResponseMatch.h"
#include "server/engine/UpsLine.h"
#include "server/engine/VariableUpdate.h"
#include "server/model/DriverTables.h"
#include "server/model/ServerRecords.h"
#include "server/interfaces/ClientNotifier.h"

namespace {

std::string_view NextPart(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

class CheckingNotifier : public ClientNotifier {
 public:
  void NotifyClients(const std::string& text, int, int) override {
    if (text.find("||") != std::string::npos) __builtin_trap();
  }
  void NotifyAsker(std::uint64_t, const std::string& text, int) override {
    if (text.find("||") != std::string::npos) __builtin_trap();
  }
};

class QuietEventLog : public CEventLogWriter {
 public:
  std::int32_t WriteEventLog(const std::string&, std::int32_t, float, std::int32_t) override {
    return 1;
  }
};

class QuietEvents : public CEventFeed {
 public:
  void EvaluateEvents(const std::string&, int, int, int) override {}
  void SetEventState(int, std::int32_t) override {}
};

class QuietHost : public CPollHost {
 public:
  bool TcpMode() const override { return true; }
  void ServeLocalRequests() override {}
  std::string BuildStatusSummary() override { return "status"; }
  void WriteDataRecord() override {}
};

// Answers every read with the fuzzed bytes, at most as many as asked for.
class AnsweringLine : public CUpsLine {
 public:
  explicit AnsweringLine(std::string_view answer) : m_answer(answer) {}
  std::int32_t Write(const char*, std::int32_t length, std::int32_t) override { return length; }
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t) override {
    const std::size_t count = std::min(m_answer.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, m_answer.data(), count);
    buffer[count] = '\0';
    return static_cast<std::int32_t>(count);
  }
  std::int32_t QueryModemInputs(std::int32_t&, std::int32_t&) override { return 0; }

 private:
  std::string_view m_answer;
};

void AddVariable(const char* name, int type, const char* formula, const char* units,
                 const char* colours, std::initializer_list<float> thresholds) {
  auto& t = DriverTables;
  const int index = t.VariableCount++;
  CUpsVariable& v = t.Variables[static_cast<std::size_t>(index)];
  v.SetStartValues(name, name, ++t.ListedVariableCount);
  v.Type = type;
  v.Formula = formula;
  v.Units = units;
  v.MeterColors = colours;
  std::size_t i = 0;
  for (const float threshold : thresholds) v.Thresholds[i++] = threshold;
  v.Status = index % 3;
  std::string& list = t.DataCommands[0].VariableList;
  if (!list.empty()) list += ',';
  list += std::to_string(index);
}

void LoadTables(std::string_view expected, std::int32_t length, std::string_view mask) {
  ResetDriverTables();
  auto& t = DriverTables;
  t.DataCommands[0].SetStartValues("Q1\r", 1);
  t.DataCommands[0].Response.assign(expected);
  t.DataCommands[0].Length = length;
  t.DataCommands[0].Mask.assign(mask);
  t.DataCommandCount = 1;
  t.DataPendingCount = 1;
  AddVariable("Input Voltage", VALUE_TYPE_FLOAT, "SS([X],0,5)", "V", "1232123", {10, 200, 250, 300});
  AddVariable("Load", VALUE_TYPE_INTEGER, "[X]*2", "%", "313", {80, 100});
  AddVariable("Flags", VALUE_TYPE_ENUM, "HEX1([X])>>4", "A,B,C", "1x3", {-1});
  AddVariable("Text", VALUE_TYPE_TEXT, "[X]", "", "", {-1});
  AddVariable("Date", VALUE_TYPE_DATE, "DAYS([X])", "", "", {-1});
  AddVariable("Wide", VALUE_TYPE_FLOAT, "[X]", "", "12", {0});
  DriverTables.Variables[5].Digits = 15;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t length = static_cast<std::int32_t>(data[0] % 64) - 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view expected = NextPart(rest);
  const std::string_view mask = NextPart(rest);
  const std::string_view answer = rest;

  std::string capture(answer);
  const int fits = MatchResponse(capture, expected, length, mask);
  if (capture.size() > answer.size()) __builtin_trap();
  if (fits && length != -1 && capture.size() != static_cast<std::size_t>(length)) __builtin_trap();

  LoadTables(expected, length, mask);
  CRecursiveLock lock;
  CUpsStatus status;
  CheckingNotifier notifier;
  QuietEventLog eventLog;
  QuietEvents events;
  QuietHost host;
  AnsweringLine line(answer);
  CVariableUpdate variables(status, notifier, eventLog);
  CPollCycle poll({lock, &line, variables, events, notifier, host, status});
  for (int step = 0; step < 3; ++step) {
    std::lock_guard<CRecursiveLock> guard(lock);  // as the poll step holds it
    CCommandSelection selection;
    poll.PollUps(selection);
    if (poll.FailureCount() > CPollCycle::kFailuresTolerated) __builtin_trap();
    if (variables.ChangeText().find("||") != std::string::npos) __builtin_trap();
  }
  // The same values once more through the update alone, bands and colours now known.
  variables.UpdateCommandVariables(std::string(capture), 0, COMMAND_TYPE_DATA);
  return 0;
}
