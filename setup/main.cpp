// svconfig: the server setup program. It runs in the server folder (its working directory) and
// writes what the server reads at its next start: Server.ini and the driver configuration.
#include "common/ProgramHelp.h"
#include "common/TranslateText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "setup/window/SetupApp.h"
#include "setup/window/UserListDlg.h"
#include "setup/window/VariableGridDlg.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (gw::AsksForHelp(argc, argv)) {
    std::printf(
        "usage: svconfig\n\n"
        "The Gridwarden server setup program. Run it in the server's folder (the Server folder of the\n"
        "installation): it shows the server's settings in a window and writes Server.ini and the\n"
        "driver's configuration there, which the server reads at its next start.\n");
    return 0;
  }
  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("svconfig", &error)) {
    std::fprintf(stderr, "svconfig: cannot load its resources: %s\n", error.c_str());
    return 1;
  }
  SelectUtilityCopy(UtilityCopy::Setup);
  // Without a screen nobody can answer a box: it goes to standard error and takes its default.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    gw::SetMessageBoxSink([](const gw::MessageBoxRequest& box) {
      std::fprintf(stderr, "svconfig: %s: %s\n", box.caption.c_str(), box.text.c_str());
      return gw::DefaultMessageBoxAnswer(box.style);
    });
  }
  // The language files lie in the server folder and beside it.
  std::error_code cwdError;
  const std::filesystem::path folder = std::filesystem::current_path(cwdError);
  if (!cwdError) SetTranslationFolder(folder.string());

  CVariableGrid grid;
  SetupUsers users;
  SetupPlugins plugins;
  plugins.grid = &grid;
  plugins.users = &users;
  CSetupApp app(plugins);
  const int code = app.Run();
  app.Finish();
  return code;
}
