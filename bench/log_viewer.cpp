// The Data Log and Event Log viewers on the largest logs a user asks them for, end to end: a
// headless gwserver on the simulated UPS (Q1 driver) whose folders hold a month of one-minute
// data log (44,640 lines, one value per variable the Q1 driver lists, as the client's tables
// have them from the server) and a month of 20,000 event-log lines, and the client's
// application object connected over TCP (offscreen windows). Measured: from the Apply of the
// month (request 380) to the rows sorted and shown in the viewer's container, one paint
// included. Targets: the data log under 3 s, the event log under 1 s.

#include <benchmark/benchmark.h>

#include "DemoServer.h"
#include "client/app/Application.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Dialog.h"
#include "client/views/DataLogDlg.h"
#include "client/views/EventLogDlg.h"
#include "common/UpsRecords.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr int kMonthDays = 31;
constexpr long kEventLines = 20000;

// The main window: it hands the link's timers to the application.
class MainWindow : public CDialog {
 public:
  MainWindow() { Create(106, nullptr, nullptr); }
  gw::MResult OnTimer(std::uint16_t timerId, gw::MParam mp2) override {
    if (CApplication* app = CApplication::Instance(); app && app->OnMainTimer(timerId)) return 0;
    return CDialog::OnTimer(timerId, mp2);
  }
};

bool PumpUntil(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer limit(limitMs);
  while (!done() && !limit.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

// March 1998, one line a minute: the date, the time, one value per listed variable (an
// enumerated variable's index, a number otherwise).
long WriteDataMonth(const std::string& path, const gw::VariableTable& table) {
  std::ofstream out(path, std::ios::binary);
  long lines = 0;
  char head[32];
  for (int day = 1; day <= kMonthDays; ++day) {
    for (int minute = 0; minute < 24 * 60; ++minute, ++lines) {
      std::snprintf(head, sizeof head, "1998,03,%02d,%02d:%02d:00", day, minute / 60, minute % 60);
      std::string line = head;
      for (int position = 1; position <= table.ListedCount; ++position) {
        int type = VALUE_TYPE_FLOAT;
        for (int i = 0; i < table.Count; ++i) {
          if (table.Variables[static_cast<std::size_t>(i)].DisplayPosition == position) {
            type = table.Variables[static_cast<std::size_t>(i)].Type;
          }
        }
        line += type == VALUE_TYPE_ENUM ? "," + std::to_string(minute % 2) : "," + std::to_string(200 + minute % 50) + ".5";
      }
      out << line << "\r\n";
    }
  }
  return lines;
}

// March 1998, 20,000 events spread over the month in the four categories.
void WriteEventMonth(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  char line[160];
  for (long i = 0; i < kEventLines; ++i) {
    const long second = i * (kMonthDays * 86400L / kEventLines);
    const int category = static_cast<int>(i % 4);
    std::snprintf(line, sizeof line, "1998,03,%02ld,%02ld:%02ld:%02ld,%d,%.1f,%d,%s\r\n", second / 86400 + 1,
                  second / 3600 % 24, second / 60 % 60, second % 60, category, 120.0 + static_cast<double>(i % 10),
                  category == 3 ? 4 : 2, category == 3 ? "Input Voltage = High" : "Utility Power Failure");
    out << line;
  }
}

// Applies March 1998 in an open viewer and waits until its rows are shown; false on a timeout.
template <class Viewer>
bool ShowMonth(Viewer& viewer) {
  QWidget* dialog = viewer.Handle();
  gw::SetWindowText(gw::WindowFromId(dialog, 475), "03/01/1998");
  gw::SetWindowText(gw::WindowFromId(dialog, 476), "03/31/1998");
  gw::SendMsg(dialog, gw::WM_COMMAND, gw::MpFrom2Short(448, 0), gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
  if (!PumpUntil([&] { return viewer.RunningJob() == nullptr; }, 120000)) return false;
  viewer.List().Window()->repaint();
  return true;
}

template <class Viewer>
void ViewerMonth(benchmark::State& state, gw::bench::DemoServer& server, CApplication& app) {
  Viewer viewer(app.MainWindow());
  viewer.Handle()->show();
  if (!PumpUntil([&] { return viewer.RunningJob() == nullptr; }, 60000)) {
    state.SkipWithError("the opening retrieval did not end");
    return;
  }
  for (auto _ : state) {
    if (!ShowMonth(viewer)) state.SkipWithError("the retrieval did not end");
  }
  state.counters["rows"] = viewer.List().GetRecordCount();
  state.counters["columns"] = viewer.List().GetColumnCount();
  static_cast<void>(server);
}

struct Setup {
  gw::bench::DemoServer server;
  MainWindow main;
  CApplication app;
  bool ready = false;
};

Setup* g_setup = nullptr;

// Made by the first benchmark that runs, ended by main.
Setup& Shared() {
  if (g_setup) return *g_setup;
  g_setup = [] {
    auto* s = new Setup;
    if (!s->server.Start(1000)) return s;
    ::setenv("XDG_CACHE_HOME", (s->server.Folder() + "/cache").c_str(), 1);
    gw::SetMessageBoxSink([](const gw::MessageBoxRequest& box) {
      std::fprintf(stderr, "message: %s\n", box.text.c_str());
      return gw::MBID_OK;
    });
    s->app.SetMainDialog(&s->main);
    s->app.m_bTcpMode = true;
    s->app.Tables().settingsFile = s->server.Folder() + "/client.ini";
    std::ofstream(s->app.Tables().settingsFile) << "[Application]\r\n";
    gw::ConnectLinkHooks(s->app);
    if (!s->app.Connect("127.0.0.1", s->server.Port())) return s;
    // The Q1 driver's variables as the server lists them.
    if (!PumpUntil([&] { return s->app.Tables().variables.Count > 0; }, 30000)) return s;
    // In place once the server runs (a first start sets the data logs there aside).
    const std::string server = s->server.Folder() + "/Server/q1line";
    std::filesystem::create_directories(server + "/Data");
    std::filesystem::create_directories(server + "/Event");
    const long lines = WriteDataMonth(server + "/Data/19980301.DAT", s->app.Tables().variables);
    WriteEventMonth(server + "/Event/19980301.EVT");
    std::fprintf(stderr, "data log: %ld lines of %d values; event log: %ld lines\n", lines,
                 s->app.Tables().variables.ListedCount, kEventLines);
    s->ready = true;
    return s;
  }();
  return *g_setup;
}

void DataLogMonth(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) {
    state.SkipWithError("the demo server or the connection failed");
    return;
  }
  ViewerMonth<CDataLogDlg>(state, s.server, s.app);
}
BENCHMARK(DataLogMonth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void EventLogMonth(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) {
    state.SkipWithError("the demo server or the connection failed");
    return;
  }
  ViewerMonth<CEventLogDlg>(state, s.server, s.app);
}
BENCHMARK(EventLogMonth)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("gward", &error)) std::fprintf(stderr, "%s\n", error.c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_setup) {
    gw::DisconnectProgram(g_setup->app);
    g_setup->app.Disconnect(false);
    g_setup->app.SetMainDialog(nullptr);
    g_setup->server.Stop();
    delete g_setup;
  }
  return 0;
}
