// Costs the poll pays for an event, and the scheduler's date work: one event-log line (synced to
// the disk before it returns: the power may fail in the next second), one data-log line (written
// through, not synced), one network-copy line handed to its writer thread (the poll never waits
// for the share), and the due time of a monthly action written long ago.
// The log folders lie in a temporary folder of TMPDIR's file system, whose sync cost they show.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/engine/CalendarClock.h"
#include "server/engine/LogFiles.h"
#include "server/engine/NetworkCopy.h"
#include "server/engine/Scheduler.h"

namespace {

class BenchLogs {
 public:
  BenchLogs() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gw-event-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_root = pattern;
    std::filesystem::create_directories(m_root + "/BENCH/Data");
    std::filesystem::create_directories(m_root + "/BENCH/Event");
    std::filesystem::create_directories(m_root + "/net/gatherer/GWARDNC");
    m_settings.NetworkServerName = "gatherer";
    m_copy = std::make_unique<CNetworkCopy>(m_root + "/net", "", nullptr);
    m_logs = std::make_unique<CLogFiles>(m_root, "BENCH", m_settings, std::make_shared<CSystemCalendarClock>(), nullptr,
                                         m_copy.get(), [] { return std::optional<std::string>("benchhost"); });
  }
  ~BenchLogs() {
    m_copy->WaitIdle();
    m_logs.reset();
    m_copy.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  CLogFiles& Logs() { return *m_logs; }
  CNetworkCopy& Copy() { return *m_copy; }

 private:
  std::string m_root;
  CNetworkLogSettings m_settings;
  std::unique_ptr<CNetworkCopy> m_copy;
  std::unique_ptr<CLogFiles> m_logs;
};

BenchLogs& Shared() {
  static BenchLogs logs;
  return logs;
}

void EventLogLineSynced(benchmark::State& state) {
  for (auto _ : state) Shared().Logs().WriteEventLog("On battery", 1, 1.0f, 2);
}
BENCHMARK(EventLogLineSynced)->Unit(benchmark::kMicrosecond);

void DataLogLine(benchmark::State& state) {
  const std::string record = "230.5,229.8,50.0,27,100,13.6,35.0,1";
  for (auto _ : state) Shared().Logs().WriteDataLog(record);
}
BENCHMARK(DataLogLine)->Unit(benchmark::kMicrosecond);

// What the caller pays for a network-copy line; the writer thread does the file work.
void NetworkCopyLineHandedOver(benchmark::State& state) {
  for (auto _ : state) {
    Shared().Logs().WriteNetworkEventLog("On battery", 1, 1.0f, 2);
    if (Shared().Copy().PendingLines() > 1000) {
      state.PauseTiming();
      Shared().Copy().WaitIdle();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(NetworkCopyLineHandedOver)->Unit(benchmark::kMicrosecond);

void MonthlyDueTimeOfAnOldAction(benchmark::State& state) {
  const CDateTime now(1998, 4, 8, 14, 3, 9);
  for (auto _ : state) benchmark::DoNotOptimize(ScheduledActionDueTime(now, "01/29/1900", "08:00", 3));
}
BENCHMARK(MonthlyDueTimeOfAnOldAction)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
