// The client's log parsers on the largest log a server writes: a month of data log at the
// fastest interval, 15 s (172,800 lines of 20 values). Measured: CDataLogParser over the whole
// month (every line a row of 23 cells), CGraphDataParser over the same file (it stops at the
// chart's 10,080 points per series, 42 hours of 15-second lines) and over a week of one-minute
// lines that fills four series exactly. Targets: a month in under 2 s; no allocation per point
// (allocs/line counts the heap allocations of an analysis divided by its lines).
//
// Where the server is built, RetrievalFromServer times the month's whole retrieval from a
// headless gwserver on the simulated UPS over the loopback address: the client's application
// object connected over TCP, request 380, the transfer over the connection back, the report,
// and CDataLogParser, from Start to the end message (offscreen windows).

#include <benchmark/benchmark.h>

#include "client/app/DataLogParser.h"
#include "client/app/GraphDataParser.h"
#include "client/framework/Dialog.h"

#ifdef GW_SERVER_PATH
#include "DemoServer.h"
#include "client/app/Application.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"

#include <QApplication>
#include <QDeadlineTimer>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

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

// A data log of `days` days from 1 April 1998 with one line every `step` seconds and 20 values
// as the server writes them (CR LF); its path and line count.
struct LogFile {
  std::string path;
  long lines = 0;
};

LogFile WriteLog(const std::string& name, int days, int step) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/log_parse_bench.XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  LogFile log;
  log.path = folder + "/" + name;
  std::ofstream out(log.path, std::ios::binary);
  char line[256];
  for (int day = 0; day < days; ++day) {
    for (int second = 0; second < 86400; second += step) {
      const int n = std::snprintf(line, sizeof line,
                                  "1998,04,%02d,%02d:%02d:%02d,%.1f,%d,%d,%.1f,%.1f,%d,%.2f,%d,%d,%.1f,"
                                  "%.1f,%d,%d,%.1f,%d,%d,%.1f,%d,%.1f,%d\r\n",
                                  day + 1, second / 3600, second / 60 % 60, second % 60, 118.0 + second % 7 * 0.3,
                                  second % 3, 40 + second % 50, 27.5, 60.0, 100, 2.25, 0, 1, 230.4, 229.8, 35, 99,
                                  49.9, 12, 0, 13.6, 5, 118.2, 1);
      out.write(line, n);
      ++log.lines;
    }
  }
  return log;
}

const LogFile& Month() {
  static const LogFile log = WriteLog("19980401.DAT", 30, 15);
  return log;
}

const LogFile& WeekOfMinutes() {
  static const LogFile log = WriteLog("19980401-week.DAT", 7, 60);
  return log;
}

void Report(benchmark::State& state, long lines, long long allocations) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["allocs/line"] = static_cast<double>(allocations) / runs / static_cast<double>(lines);
}

void DataLogMonth(benchmark::State& state) {
  const LogFile& log = Month();
  CDialog viewer;
  long long allocations = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    CDataLogParser parser(0, &viewer);
    DataLogView view;
    view.variableColumns = 20;
    view.valueNames.resize(20);
    view.valueNames[1] = {true, {"Online", "Bypass", "On Battery"}};
    parser.SetView(view);
    parser.m_nFirstDate = 19980401;
    parser.m_nLastDate = 19980430;
    const long long before = g_allocations.load();
    if (!parser.Analyze(log.path)) state.SkipWithError("not read");
    allocations += g_allocations.load() - before;
    rows = parser.Rows().RowCount();
    state.PauseTiming();
    parser.TakeRows();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(rows);
  Report(state, log.lines, allocations);
}
BENCHMARK(DataLogMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

// A graph of four variables over `log`, within the range.
void Graph(benchmark::State& state, const LogFile& log, std::int32_t first, std::int32_t last) {
  CDialog graph;
  long long allocations = 0;
  long points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CGraphDataParser parser(&graph);
    GraphView view;
    for (int i = 0; i < 4; ++i) {
      view.series.emplace_back("", 1, i);
      view.entries[static_cast<std::size_t>(i)].displayPosition = 1 + i * 3;
      view.series[static_cast<std::size_t>(i)].SetName("v");
      view.series[static_cast<std::size_t>(i)].SetVariable(i);
    }
    view.usedSeries = 4;
    view.beginDate = "04/01/1998";
    view.endDate = "04/30/1998";
    parser.SetView(view);
    parser.m_nFirstDate = first;
    parser.m_nLastDate = last;
    state.ResumeTiming();
    const long long before = g_allocations.load();
    parser.Analyze(log.path);
    allocations += g_allocations.load() - before;
    points = 0;
    for (int s = 0; s < 4; ++s) points += parser.PointCount(s);
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["allocs/point"] = static_cast<double>(allocations) / static_cast<double>(state.iterations()) /
                                   static_cast<double>(points ? points : 1);
}

void GraphMonthUpToTheLimit(benchmark::State& state) { Graph(state, Month(), 19980401, 19980430); }
BENCHMARK(GraphMonthUpToTheLimit)->Unit(benchmark::kMillisecond)->Iterations(5);

void GraphWeekOfMinutes(benchmark::State& state) { Graph(state, WeekOfMinutes(), 19980401, 19980407); }
BENCHMARK(GraphWeekOfMinutes)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef GW_SERVER_PATH

// The client's main window: it receives the link's notifications.
class MainWindow : public CDialog {
 public:
  MainWindow() { Create(106, nullptr, nullptr); }
};

// A data-log viewer: it ends its job and counts the rows.
class Viewer : public CDialog {
 public:
  gw::MResult OnTransferDone(CTransferJob* job) override {
    status = job->m_nStatus;
    rows = static_cast<CDataLogParser*>(job)->Rows().RowCount();
    delete job;
    this->job = nullptr;
    done = true;
    return 0;
  }
  CTransferJob* job = nullptr;
  bool done = false;
  std::int32_t status = -1;
  std::size_t rows = 0;
};

void RetrievalFromServer(benchmark::State& state) {
  gw::bench::DemoServer server;
  if (!server.Start(1000)) {
    state.SkipWithError("the demo server did not start");
    return;
  }
  // In place once the server runs (a first start sets the data logs there aside).
  std::filesystem::create_directories(server.Folder() + "/Server/q1line/Data");
  std::filesystem::copy_file(Month().path, server.Folder() + "/Server/q1line/Data/19980401.DAT",
                             std::filesystem::copy_options::overwrite_existing);
  ::setenv("XDG_CACHE_HOME", (server.Folder() + "/cache").c_str(), 1);
  gw::SetMessageBoxSink([](const gw::MessageBoxRequest& box) {
    std::fprintf(stderr, "message: %s\n", box.text.c_str());
    return gw::MBID_OK;
  });
  MainWindow main;
  Viewer viewer;
  {
    CApplication app;
    app.SetMainDialog(&main);
    app.m_bTcpMode = true;
    app.Tables().settingsFile = server.Folder() + "/client.ini";
    std::ofstream(app.Tables().settingsFile) << "[Application]\r\n";
    app.LinkHooks().toDialog = [&](int slot, int code, std::string_view body) {
      if (slot != 30 || code != 381 || !viewer.job) return false;
      viewer.job->OnFileList(body);
      return true;
    };
    app.LinkHooks().transferStatus = [&](std::string_view body) {
      if (viewer.job) viewer.job->OnTransferReport(body);
    };
    if (!app.Connect("127.0.0.1", server.Port())) {
      state.SkipWithError("no connection to the demo server");
      return;
    }
    for (auto _ : state) {
      auto* parser = new CDataLogParser(0, &viewer);
      DataLogView view;
      view.variableColumns = 20;
      parser->SetView(view);
      viewer.job = parser;
      viewer.done = false;
      parser->SetDateRange("04/01/1998", "04/30/1998", 0);
      parser->Start();
      QDeadlineTimer limit(120000);
      while (!viewer.done && !limit.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
      }
      if (!viewer.done || viewer.status != 0) state.SkipWithError("the retrieval failed");
    }
    state.counters["rows"] = static_cast<double>(viewer.rows);
    app.Disconnect(false);
    app.SetMainDialog(nullptr);
  }
  server.Stop();
}
BENCHMARK(RetrievalFromServer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef GW_SERVER_PATH
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("gward", &error)) std::fprintf(stderr, "%s\n", error.c_str());
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
