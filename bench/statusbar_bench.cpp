// What the main window's status bar and the month calendar cost on the GUI thread, their
// repaints included (offscreen windows):
// - a status refresh that moves the battery gauge to another icon (one icon hidden, one shown,
//   the panels after them moved), one that changes nothing, and a layout-only refresh; the
//   counters give the paint events per refresh, bar and panels together;
// - a month change of the calendar with the repaint of its 50 windows.

#include <benchmark/benchmark.h>

#include "client/framework/ClientState.h"
#include "client/framework/MonitorStatusBar.h"
#include "client/framework/MonthCalendar.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// Counts the paint events of one window and its children.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* root) : m_root(root) { QApplication::instance()->installEventFilter(this); }
  ~PaintCounter() override { QApplication::instance()->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget && (widget == m_root || m_root->isAncestorOf(widget))) ++paints;
    }
    return false;
  }

 private:
  QWidget* m_root;
};

enum class Change { Battery, Nothing, LayoutOnly };

void MonitorRefresh(benchmark::State& state, Change change) {
  RegisterStatusBarClasses();
  QWidget* window = gw::CreateWindow(nullptr, nullptr, "CStatusBar1", 261, "", {0, 0, 826, 38});
  if (!window) {
    state.SkipWithError("no status bar window");
    return;
  }
  window->show();
  auto bar = std::make_unique<CMonitorStatusBar>();
  bar->Attach(window);
  StatusRecord().bLinkDown = 0;
  StatusRecord().bLoggedIn = 1;
  StatusRecord().bNewAlarms = 1;
  StatusRecord().bOnBattery = 1;
  StatusRecord().nBattery = 60;
  StatusRecord().strSystemName = "ALPHA";
  StatusRecord().strShutdownTime = "00:04:30";
  bar->Refresh(0);
  QApplication::processEvents();

  PaintCounter counter(window);
  for (auto _ : state) {
    if (change == Change::Battery) StatusRecord().nBattery = StatusRecord().nBattery == 60 ? 40 : 60;
    bar->Refresh(change == Change::LayoutOnly ? 1 : 0);
    QApplication::processEvents();
  }
  state.counters["paints/refresh"] = benchmark::Counter(static_cast<double>(counter.paints) / state.iterations());
  bar.reset();
}
BENCHMARK_CAPTURE(MonitorRefresh, battery_icon_changes, Change::Battery)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MonitorRefresh, nothing_changes, Change::Nothing)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MonitorRefresh, layout_only, Change::LayoutOnly)->Unit(benchmark::kMicrosecond);

void CalendarMonthChange(benchmark::State& state) {
  RegisterCalendarClasses();
  QWidget* window = gw::CreateWindow(nullptr, nullptr, "VLMonth", 300, "", {0, 0, 315, 276});
  if (!window) {
    state.SkipWithError("no calendar window");
    return;
  }
  window->show();
  auto calendar = std::make_unique<CMonthCalendar>();
  calendar->Attach(window);
  for (int i = 1; i <= 31; i += 3) calendar->GetDay(i)->SetStyleKey("E");
  calendar->GetStyleTable()->Add("E*");
  QApplication::processEvents();

  PaintCounter counter(window);
  int month = 1;
  for (auto _ : state) {
    month = month % 12 + 1;
    char date[16];
    std::snprintf(date, sizeof date, "%02d/01/2000", month);
    calendar->SetDate(date);
    QApplication::processEvents();
  }
  state.counters["paints/change"] = benchmark::Counter(static_cast<double>(counter.paints) / state.iterations());
  calendar.reset();
}
BENCHMARK(CalendarMonthChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("gward", &error)) std::fprintf(stderr, "%s\n", error.c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
