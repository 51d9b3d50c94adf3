// CPU cost of one poll step with a shipped driver, the serial line replaced by the simulated
// UPS's protocol engine (so no time is spent waiting for the line): the command selection, the
// answer matched, every fed variable updated and every fed event's condition evaluated, as the
// server does once per poll interval. Divide by the poll interval for the share of one core
// that polling takes, e.g. 50 us per step at 1000 ms is 0.005 %.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "UpsSimulator.h"
#include "server/engine/EventFeed.h"
#include "server/engine/EventLogWriter.h"
#include "server/engine/PollCycle.h"
#include "server/engine/PollHost.h"
#include "server/interfaces/RecursiveLock.h"
#include "server/engine/UpsLine.h"
#include "server/engine/VariableUpdate.h"
#include "server/model/CFormula.h"
#include "server/model/DriverLoad.h"
#include "server/model/DriverTables.h"
#include "server/model/IniSectionReader.h"
#include "server/model/ReferenceResolution.h"
#include "server/model/ServerRecords.h"
#include "server/interfaces/ClientNotifier.h"

namespace {

class QuietNotifier : public ClientNotifier {
 public:
  void NotifyClients(const std::string&, int, int) override {}
  void NotifyAsker(std::uint64_t, const std::string&, int) override {}
};

class QuietEventLog : public CEventLogWriter {
 public:
  std::int32_t WriteEventLog(const std::string&, std::int32_t, float, std::int32_t) override {
    return 1;
  }
};

class QuietHost : public CPollHost {
 public:
  bool TcpMode() const override { return true; }
  void ServeLocalRequests() override {}
  std::string BuildStatusSummary() override { return "0"; }
  void WriteDataRecord() override {}
};

// The event conditions as the event machinery evaluates them: the names of a copy of the
// formula resolved, then a number.
class ConditionEvents : public CEventFeed {
 public:
  void EvaluateEvents(const std::string& response, int recordIndex, int commandType, int) override {
    const CUpsCommand* command = CommandRecord(commandType, recordIndex);
    if (command == nullptr || command->EventList.empty()) return;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = command->EventList.find(',', start);
      const int index = LenientInt(std::string_view(command->EventList).substr(start, comma - start));
      if (index >= 0 && index < DriverTables.EventCount) {
        CUpsEvent& event = DriverTables.Events[static_cast<std::size_t>(index)];
        m_formula = event.Formula;
        ResolveReferences(m_formula);
        CFormula().Evaluate(m_formula, response, 0, m_result);
        event.State = std::min(LenientInt(m_result), 1);
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  void SetEventState(int, std::int32_t) override {}

 private:
  std::string m_formula;
  std::string m_result;
};

class SimulatorLine : public CUpsLine {
 public:
  explicit SimulatorLine(UpsSimulator& simulator) : m_simulator(simulator) {}
  std::int32_t Write(const char* text, std::int32_t length, std::int32_t) override {
    m_simulator.Receive(std::string_view(text, static_cast<std::size_t>(length)));
    return length;
  }
  std::int32_t Read(char* buffer, std::int32_t size, std::int32_t) override {
    const std::string output = m_simulator.TakeOutput();
    const std::size_t count = std::min(output.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, output.data(), count);
    buffer[count] = '\0';
    return static_cast<std::int32_t>(count);
  }
  std::int32_t QueryModemInputs(std::int32_t&, std::int32_t&) override { return 0; }

 private:
  UpsSimulator& m_simulator;
};

void PollSteps(benchmark::State& state, const char* driver, UpsProtocol protocol) {
  CRecursiveLock lock;
  CUpsStatus status;
  QuietNotifier notifier;
  QuietEventLog eventLog;
  ConditionEvents events;
  QuietHost host;
  CVariableUpdate variables(status, notifier, eventLog);
  ResetDriverTables();
  const std::string path = std::string(GW_RESOURCES_DIR) + "/Drivers/" + driver + ".drv";
  if (!LoadDriverTables(path, [&](int i, const std::string& raw) { variables.UpdateVariable(i, raw); })) {
    state.SkipWithError("driver file not readable");
    return;
  }
  UpsSimulator simulator(protocol, 1);
  SimulatorLine line(simulator);
  CPollCycle poll({lock, &line, variables, events, notifier, host, status});
  for (auto _ : state) {
    benchmark::DoNotOptimize(poll.PollStep());
    state.PauseTiming();
    simulator.Advance(1.0);
    state.ResumeTiming();
  }
  state.counters["variables"] = static_cast<double>(DriverTables.VariableCount);
  if (status.CommunicationsLost) state.SkipWithError("the simulated UPS was lost");
}

void BM_PollStepQ1(benchmark::State& state) { PollSteps(state, "q1line", UpsProtocol::Q1); }
void BM_PollStepSmart(benchmark::State& state) { PollSteps(state, "smartsig", UpsProtocol::Smart); }

BENCHMARK(BM_PollStepQ1);
BENCHMARK(BM_PollStepSmart);

}  // namespace

BENCHMARK_MAIN();
