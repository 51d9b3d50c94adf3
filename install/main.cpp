// install: the installation program. With --batch it installs without windows (see
// BatchInstall.h); otherwise it opens the installation window.
#include "install/BatchInstall.h"
#include "install/Finishing.h"
#include "install/window/InstallWindow.h"
#include "platform/gui/Resources.h"
#include "procinfo/ProcessQueries.h"
#include "winutil/shcommon.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // args leaves out argv[0], so an empty args means the plain start of the windowed installer.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The installer's guard, once the installer was killed: the client's file follows its server.
  if (args.size() == 3 && args[0] == "--follow-server") return gw::install::FollowServerFromGuard(args[1], args[2]);
  // Help is answered before RegisterInstallerProgram and before any window is made, so "install
  // --help" needs no display.
  if (const auto help = gw::install::HelpText(args)) {
    std::fputs(help->c_str(), stdout);
    return 0;
  }
  gw::install::RegisterInstallerProgram();
  if (gw::install::WantsBatch(args)) {
    std::string error;
    const auto options = gw::install::ParseBatchArguments(args, error);
    if (!options) {
      // A batch command line that does not parse prints the reason and the usage, then ends with
      // 1.
      std::fprintf(stderr, "install: %s\n%s\n", error.c_str(), gw::install::kBatchUsage);
      return 1;
    }
    gw::install::BatchEnvironment environment;
    environment.procRoot = gw::ProcessTableRoot();
    environment.self = ::getpid();
    return gw::install::RunBatchInstall(*options, environment);
  }
  // Any argument outside the batch mode is refused here, before QApplication is made, so the
  // windowed installer starts only without arguments.
  if (!args.empty()) {
    std::fprintf(stderr, "install: unknown argument \"%s\"\n%s\n", args.front().c_str(), gw::install::kBatchUsage);
    return 1;
  }

  // main makes QApplication only on this path; the batch path above returns without it.
  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("install", &error)) {
    std::fprintf(stderr, "install: cannot load its resources: %s\n", error.c_str());
    return 1;
  }
  SelectUtilityCopy(UtilityCopy::Installer);
  InstallerStart start;
  start.procRoot = gw::ProcessTableRoot();
  start.self = ::getpid();
  start.finishing.emplace();
  return RunInstaller(start);
}
