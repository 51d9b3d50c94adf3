// gwserver: the UPS server program. With a display it shows its main window, from the window
// module it loads then (WindowModule.h); without one, or with --headless, it runs as a service
// (HeadlessServer.h).
#include "HeadlessServer.h"
#include "ServerFolder.h"
#include "ServerStrings.h"
#include "WindowModule.h"

#include "common/TranslateText.h"
#include "platform/Process.h"
#include "shutdown/ShutdownSettings.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <climits>
#include <unistd.h>

namespace {

bool HasDisplay() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Started by a relative path ("./gwserver") or by its name alone: run anew under its full path,
  // so that its command line names it whole to whoever reads it (a plain user's server refused
  // the UPS port reads nothing else of a root server's). The first thing done: nothing is held yet.
  if (argc > 0 && argv[0] != nullptr && argv[0][0] != '/') {
    char program[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0 && program[0] == '/') {
      program[length] = '\0';
      argv[0] = program;
      ::execv(program, argv);  // returns only when it failed: the program runs on as it was started
    }
  }
  // Every connection thread would otherwise get a malloc arena of its own, up to eight per core,
  // each keeping what it once held: with 1,000 clients, after a load, two arenas leave the
  // server 1.8 MB smaller at no measurable cost per reply (bench/peer_compare).
  mallopt(M_ARENA_MAX, 2);
  // A client or log reader that goes away must not end the server: writes then fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  // Nor may a file-size limit: a write past it then fails (EFBIG), and the writer reports it.
  std::signal(SIGXFSZ, SIG_IGN);
  bool headless = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: %s [--headless]\n\n%s", argv[0], kServerHelpText);
      return 0;
    } else {
      std::fprintf(stderr, "usage: %s [--headless]\n", argv[0]);
      return EXIT_SERVER_FAILED;
    }
  }
  EnterServerFolder();
  // The language files lie in the server's folder, its working directory.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (!error) SetTranslationFolder(folder.string());
  // When the shutdown program cannot be started at the end of a countdown, the machine is shut
  // down with the same command the shutdown program would use.
  gw::ReplaceSystemActions(std::make_unique<gw::RealSystemActions>(gw::ShutdownCommandFromProfile()));
  if (headless || !HasDisplay()) return RunHeadlessServer();
  return RunWindowModule(argc, argv);
}
