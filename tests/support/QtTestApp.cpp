#include "QtTestApp.h"

#include <QApplication>
#include <QDeadlineTimer>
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

}  // namespace gw::test

// Fontconfig keeps a few caches for the life of the process, which the leak checker would
// report at exit of every test that draws text. They are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
