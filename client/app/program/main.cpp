// gward, the client: registers the window framework's control classes, loads the program's
// resources and runs the application object.
#include "client/app/Application.h"
#include "client/config/ClientIni.h"
#include "client/framework/Chart.h"
#include "client/framework/Gauge.h"
#include "client/framework/MonthCalendar.h"
#include "client/framework/StatusBar.h"
#include "common/ProgramHelp.h"
#include "common/TranslateText.h"
#include "platform/gui/Resources.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
  // Help is answered before the QApplication exists, so the usage text is printed and the program
  // exits with status 0 without any window being set up.
  if (gw::AsksForHelp(argc, argv)) {
    std::printf(
        "usage: gward [/SYSTEM=name] [/PORT=number] [/DEMO]\n\n"
        "The Gridwarden client: shows the UPS of a Gridwarden server in a window.\n"
        "  /SYSTEM=name   the server system to connect to (from client.ini when not given)\n"
        "  /PORT=number   the server's TCP port\n"
        "  /DEMO          the local link to a server on this machine, not TCP\n"
        "Each may also begin with \"-\" instead of \"/\".\n");
    return 0;
  }
  QApplication qt(argc, argv);
  RegisterGaugeClass();
  // Both results are discarded, so a failed registration does not stop the program here.
  static_cast<void>(RegisterStatusBarClasses());
  RegisterChartClass();
  static_cast<void>(RegisterCalendarClasses());
  std::string error;
  // A failed resource load ends the program with status 1 and the reason on stderr, before any
  // application object is made.
  if (!gw::LoadProgramResources("gward", &error)) {
    std::fprintf(stderr, "gward: %s\n", error.c_str());
    return 1;
  }
  // The language files lie beside the program.
  SetTranslationFolder(gw::ProgramFolder());
  CApplication app;
  // Run gets the full argument list as well, so the /SYSTEM, /PORT and /DEMO options in the usage
  // text are left to it; its result becomes the exit status.
  return app.Run(argc, argv);
}
