// The Graph Variables dialog on a full week: seven days of one-minute data-log lines
// (10,080 lines) in a week file of the demo server's data folder, four variables plotted
// (4 x 10,080 points, the chart's limit). Timed: from Apply to the chart's first paint of the
// result: the file list (380), the transfer over the connection back (801, 803), the graph
// data parser, the points into the chart, and one synchronous repaint of the chart window
// (offscreen). Five rounds after one warm-up; target under 3 s.
#include "DemoServer.h"
#include "client/app/Application.h"
#include "client/app/program/ClientProgram.h"
#include "client/framework/Chart.h"
#include "client/framework/Dialog.h"
#include "client/views/GraphDlg.h"
#include "common/UpsRecords.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The client's main window: it receives the link's notifications and hands its timers on.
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
  while (!done()) {
    if (limit.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// The week of 6 to 12 April 1998, one line a minute with `values` fields each.
void WriteWeek(const std::string& path, int values) {
  std::ofstream out(path, std::ios::binary);
  char line[64];
  for (int minute = 0; minute < 7 * 1440; ++minute) {
    std::snprintf(line, sizeof line, "1998,04,%02d,%02d:%02d:00", 6 + minute / 1440, minute / 60 % 24, minute % 60);
    out << line;
    for (int v = 1; v <= values; ++v) {
      std::snprintf(line, sizeof line, ",%.1f", 100.0 * v + (minute % 97) * 0.5);
      out << line;
    }
    out << "\r\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("gward", &error)) {
    std::fprintf(stderr, "graph_retrieval: %s\n", error.c_str());
    return 1;
  }
  RegisterChartClass();
  int boxes = 0;
  gw::SetMessageBoxSink([&boxes](const gw::MessageBoxRequest& box) {
    std::fprintf(stderr, "message: %s\n", box.text.c_str());
    ++boxes;
    return int(gw::MBID_OK);
  });

  gw::bench::DemoServer server;
  if (!server.Start(1000)) return 1;
  const std::string data = server.Folder() + "/Server/q1line/Data";
  std::filesystem::create_directories(data);
  ::setenv("XDG_CACHE_HOME", (server.Folder() + "/cache").c_str(), 1);

  MainWindow main;
  std::vector<double> rounds;
  std::vector<double> paints;
  int points = 0;
  {
    CApplication app;
    app.SetMainDialog(&main);
    app.m_bTcpMode = true;
    app.Tables().settingsFile = server.Folder() + "/client.ini";
    std::ofstream(app.Tables().settingsFile) << "[Application]\r\n";
    gw::ConnectLinkHooks(app);
    if (!app.Connect("127.0.0.1", server.Port()) ||
        !PumpUntil([&] { return app.Tables().variables.Count > 0; }, 20000)) {
      std::fprintf(stderr, "graph_retrieval: no registration with the demo server\n");
      return 1;
    }
    int values = 0;
    for (int i = 0; i < app.Tables().variables.Count; ++i) {
      values = std::max(values, app.Tables().variables.Variables[static_cast<std::size_t>(i)].DisplayPosition);
    }
    WriteWeek(data + "/19980406.DAT", values);

    CGraphDlg graph(main.Handle());
    QWidget* g = graph.Handle();
    const auto idle = [&] { return graph.RunningRetrieval() == nullptr; };
    if (!g || !PumpUntil(idle, 60000)) return 1;
    g->show();  // a hidden chart would not paint
    // Four variables: the default one and the next three of the list.
    QWidget* list = gw::WindowFromId(g, 203);
    for (int item = 0; item < gw::ListItemCount(list) && graph.Model().UsedSeries() < 4; ++item) {
      gw::ListSelectItem(list, item);
      graph.AddSelectedVariable();
      if (!PumpUntil(idle, 60000)) return 1;
    }
    gw::SetWindowText(gw::WindowFromId(g, 509), "04/06/1998");
    gw::SetWindowText(gw::WindowFromId(g, 512), "04/12/1998");
    for (int round = 0; round < 6; ++round) {
      const auto start = Clock::now();
      graph.ValidateDates();
      if (!PumpUntil(idle, 120000)) return 1;
      const auto painting = Clock::now();
      graph.Chart().Window()->repaint();
      const auto end = Clock::now();
      if (round > 0) {
        rounds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        paints.push_back(std::chrono::duration<double, std::milli>(end - painting).count());
      }
    }
    for (int c = 0; c < 4; ++c) points += graph.Chart().data.Count(c);
    graph.EndDialog(1);
  }
  server.Stop();

  std::sort(rounds.begin(), rounds.end());
  std::sort(paints.begin(), paints.end());
  std::printf("graph_retrieval: a week of one-minute lines, 4 variables, %d points, %d message(s)\n", points, boxes);
  std::printf("  Apply to first paint: median %8.1f ms  min %8.1f ms  max %8.1f ms  (target 3000 ms)\n",
              rounds[rounds.size() / 2], rounds.front(), rounds.back());
  std::printf("  of which the chart's paint: median %8.1f ms\n", paints[paints.size() / 2]);
  return points == 4 * 10080 && boxes == 0 ? 0 : 1;
}
