// The one symbol libgwserverwindow.so offers its program.
#include "WindowServer.h"

#include "server/app/program/WindowModule.h"

extern "C" __attribute__((visibility("default"))) int GwServerWindowMain(int argc, char** argv) {
  return RunWindowServer(argc, argv);
}
