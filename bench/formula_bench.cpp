// Evaluations per second of the formula language, as the poll engine drives it under the
// server lock: (a) a simple numeric formula, (b) a Table( look-up, (c) a driver's full table
// of 40 variable and 20 event formulas against one response. Each benchmark also reports
// allocs/iter, the heap allocations per iteration once the buffers have grown.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "server/model/CFormula.h"
#include "server/model/DriverTables.h"
#include "server/model/ReferenceResolution.h"

// Counts every heap allocation of the program. The replacements pair malloc with free,
// which GCC cannot see through and warns about.
namespace {
std::atomic<long long> g_allocations{0};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// A line-interactive UPS's answer to its status request.
constexpr const char* kResponse = "(208.4 140.0 208.4 034 59.9 2.05 35.0 00110000";

struct VariableSpec {
  const char* name;
  int type;  // also the evaluation mode
  const char* formula;
};

// Written with names, resolved once as the [Variables] reader does.
const VariableSpec kVariables[] = {
    {"Input Voltage", 1, "SS([X],1,5)"},
    {"Input Fault Voltage", 1, "SS([X],7,5)"},
    {"Output Voltage", 1, "SS([X],13,5)"},
    {"Output Load", 0, "SS([X],19,3)"},
    {"Input Frequency", 1, "SS([X],23,4)"},
    {"Battery Voltage", 1, "SS([X],28,4)"},
    {"Temperature", 1, "SS([X],33,4)"},
    {"Utility Fail", 0, "SS([X],38,1)"},
    {"Battery Low", 0, "SS([X],39,1)"},
    {"AVR Active", 0, "SS([X],40,1)"},
    {"UPS Failed", 0, "SS([X],41,1)"},
    {"Standby Model", 0, "SS([X],42,1)"},
    {"Test Running", 0, "SS([X],43,1)"},
    {"Shutdown Active", 0, "SS([X],44,1)"},
    {"Beeper On", 0, "SS([X],45,1)"},
    {"Status Byte", 0,
     "SS([X],38,1)*128+SS([X],39,1)*64+SS([X],40,1)*32+SS([X],41,1)*16+SS([X],42,1)*8+"
     "SS([X],43,1)*4+SS([X],44,1)*2+SS([X],45,1)"},
    {"Power Source", 3, "Table([Utility Fail],1,1,Utility,Battery)"},
    {"Load Band", 3, "Table([Output Load],3,50,80,100,Normal,High,Very high,Overload)"},
    {"Battery Charge", 1, "([Battery Voltage]-1.75)/(2.25-1.75)*100"},
    {"Battery Level", 3, "Table2([Battery Charge],4,0,25,50,75,Empty,Low,Half,Good)"},
    {"Voltage Deviation", 1, "ABS([Input Voltage]-230)"},
    {"Output VA", 1, "[Output Load]*1500/100"},
    {"Output Watts", 1, "[Output VA]*0.8"},
    {"Temperature F", 1, "[Temperature]*9/5+32"},
    {"Frequency OK", 0, "([Input Frequency]>=47)*([Input Frequency]<=63)"},
    {"Mean Voltage", 1, "AVG([Input Voltage],[Output Voltage])"},
    {"Vector Voltage", 1, "SQRT([Input Voltage]*[Input Voltage]+[Output Voltage]*[Output Voltage])"},
    {"Status Hex", 3, "HEX2([Status Byte])"},
    {"Status Decimal", 3, "INT([Status Byte],3)"},
    {"Poll Date", 4, "[Date]"},
    {"Poll Time", 3, "[Time]"},
    {"Days In Service", 0, "DAYS([Date]-20200101)"},
    {"Beeper Text", 3, "Table3([Beeper On],2,0,1,Beeper off,Beeper on,Unknown)"},
    {"Raw Status", 3, "[X]"},
    {"AVR Bit", 0, "([Status Byte]<<2)>>7"},
    {"Test Bit", 0, "([Status Byte]>>2)-([Status Byte]>>3)*2"},
    {"Input Voltage Text", 3, "[*Input Voltage] V"},
    {"Load Tenths", 1, "[Output Load]/10"},
    {"Low Battery Flag", 0, "[Battery Low]"},
    {"Input Present", 0, "[Input Voltage]>100"},
};
static_assert(std::size(kVariables) == 40);

// Written with names; the engine resolves a copy before each evaluation.
const char* const kEvents[][2] = {
    {"On Battery", "[Utility Fail]==1"},
    {"Battery Low", "[Battery Low]==1"},
    {"Overload", "[Output Load]>100"},
    {"High Load", "[Output Load]>=80"},
    {"Over Temperature", "[Temperature]>40"},
    {"Low Input", "[Input Voltage]<180"},
    {"High Input", "[Input Voltage]>260"},
    {"Frequency Fault", "[Frequency OK]==0"},
    {"UPS Fault", "[UPS Failed]==1"},
    {"Self Test", "[Test Running]==1"},
    {"Shutdown Pending", "[Shutdown Active]==1"},
    {"AVR Engaged", "[AVR Active]==1"},
    {"Low Charge", "[Battery Charge]<30"},
    {"Weak Battery", "([Battery Voltage]<1.9)*([Utility Fail]==0)"},
    {"Output Off", "[Output Voltage]<10"},
    {"Deviation", "[Voltage Deviation]>20"},
    {"Hot And Loaded", "([Temperature]>35)*([Output Load]>50)"},
    {"Critical", "[On Battery]*[Battery Low]"},
    {"Standby Unit", "[Standby Model]==1"},
    {"Beeper", "[Beeper On]!=0"},
};
static_assert(std::size(kEvents) == 20);

void LoadTables() {
  ResetDriverTables();
  for (int i = 0; i < 40; ++i) {
    CUpsVariable& v = DriverTables.Variables[static_cast<std::size_t>(i)];
    DriverTables.VariableCount = i + 1;  // the reader resolves against what it has read so far
    v.SetStartValues(kVariables[i].name, kVariables[i].name, i + 1);
    v.Type = kVariables[i].type;
    v.Formula = kVariables[i].formula;
    ResolveReferences(v.Formula);
  }
  DriverTables.EventCount = 20;
  for (int i = 0; i < 20; ++i) {
    CUpsEvent& e = DriverTables.Events[static_cast<std::size_t>(i)];
    e.SetStartValues(kEvents[i][0]);
    e.Formula = kEvents[i][1];
  }
}

template <typename Body>
void CountAllocations(benchmark::State& state, Body&& body) {
  body();  // let the buffers grow before measuring
  long long iterations = 0;
  const long long before = g_allocations.load();
  for (auto _ : state) {
    body();
    ++iterations;
  }
  state.counters["allocs/iter"] =
      iterations ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(iterations) : 0.0;
}

void BM_SimpleNumericFormula(benchmark::State& state) {
  LoadTables();
  std::string result;
  CountAllocations(state, [&] {
    CFormula().Evaluate("[X]*2", "230.5", 1, result);
    benchmark::DoNotOptimize(result.data());
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimpleNumericFormula);

void BM_TableLookup(benchmark::State& state) {
  LoadTables();
  std::string result;
  CountAllocations(state, [&] {
    CFormula().Evaluate("Table([X],3,50,80,100,Normal,High,Very high,Overload)", "85", 3, result);
    benchmark::DoNotOptimize(result.data());
  });
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableLookup);

// One response through every variable (its value stored as the poll engine stores it) and
// every event (a copy of its formula resolved, then evaluated and read as a whole number).
void BM_FullDriverTable(benchmark::State& state) {
  LoadTables();
  std::string eventFormula;
  std::string eventResult;
  CountAllocations(state, [&] {
    for (int i = 0; i < 40; ++i) {
      CUpsVariable& v = DriverTables.Variables[static_cast<std::size_t>(i)];
      CFormula().Evaluate(v.Formula, kResponse, v.Type, v.Value);
      v.NewValue.assign(v.Value);
    }
    for (int i = 0; i < 20; ++i) {
      CUpsEvent& e = DriverTables.Events[static_cast<std::size_t>(i)];
      eventFormula.assign(e.Formula);
      ResolveReferences(eventFormula);
      CFormula().Evaluate(eventFormula, kResponse, 0, eventResult);
      e.State = eventResult != "0" ? 1 : 0;
    }
    benchmark::ClobberMemory();
  });
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_FullDriverTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
