#include "QtTestApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <cstdlib>

namespace gw::test {

QApplication& EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "gwtest";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);  // lives until the process ends
  }();
  return *app;
}

bool PumpUntil(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

std::string CentreMismatch(const QWidget* window, const QWidget* owner) {
  if (window == nullptr || owner == nullptr) return "no window";
  const QRect inner = window->geometry();
  const QRect around = owner->window()->geometry();
  const QPoint gap = inner.center() - around.center();
  if (std::abs(gap.x()) <= 1 && std::abs(gap.y()) <= 1) return {};
  const auto text = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  return "the window at " + text(inner) + ", its owner at " + text(around);
}

}  // namespace gw::test

// Fontconfig keeps a few caches for the life of the process, which the leak checker would
// report at exit of every test that draws text. They are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
