#include "QtTestApp.h"

#include <QApplication>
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

}  // namespace gw::test
