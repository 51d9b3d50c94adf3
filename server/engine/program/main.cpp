// gwserver: the UPS server program. With a display it shows its main window; without one, or
// with --headless, it runs as a service (HeadlessServer.h).
#include "HeadlessServer.h"
#include "ServerStrings.h"

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  // A client or log reader that goes away must not end the server: writes then fail instead.
  std::signal(SIGPIPE, SIG_IGN);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") != 0) {
      std::fprintf(stderr, "usage: %s [--headless]\n", argv[0]);
      return EXIT_SERVER_FAILED;
    }
  }
  return RunHeadlessServer();
}
