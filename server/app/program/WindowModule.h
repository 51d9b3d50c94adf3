// The window mode of gwserver lives in a module of its own, libgwserverwindow.so (window/), so
// that the service mode never maps the window system. The program loads the module by name
// only when it runs with a display (the program's run path puts its own folder first) and
// hands it the command line. The module takes the server, the platform layer and the engine
// from the program that loaded it, and leaves them out of its own image: one copy of each,
// whichever mode runs.
#pragma once

#include <string>

inline constexpr const char* kWindowModuleName = "libgwserverwindow.so";
inline constexpr const char* kWindowModuleEntry = "GwServerWindowMain";

// The module's entry point: runs the program with its main window (window/WindowServer.h) and
// returns the exit code.
extern "C" int GwServerWindowMain(int argc, char** argv);

// Loads the module and runs its entry point on the calling (first) thread. When the module
// cannot be loaded or has no entry point, a line on standard error says why and the result is
// EXIT_SERVER_FAILED. The module is never unloaded.
int RunWindowModule(int argc, char** argv, const std::string& moduleName = kWindowModuleName);
