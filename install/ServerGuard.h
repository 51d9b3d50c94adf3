// While a server that the installer ended is down, nothing that ends the installer may leave it
// down. Armed just before the server is ended, disarmed once it runs again:
//
// - A guard process, started in a session of its own so that a closing terminal or a Ctrl+C to
//   the installer's process group does not reach it, waits on a pipe from the installer. When
//   the installer disarms it, it ends; when the pipe closes without that (the installer was
//   killed or crashed), it runs the command that starts the server again.
// - SIGHUP, SIGTERM and SIGINT are caught: a thread of the guard starts the server again, says
//   so on standard error, and ends the installer as the signal would have. An installer ending
//   set (SetInstallerEnding) takes the place of the start: it starts the server too.
// - An installer that ends through exit() meanwhile (the window system gone: the display's loss
//   ends a windowed program with exit(1)) starts the server again from an exit handler and says so.
//
// One guard for the process: the handlers are process-wide. Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gw::install {

struct ServerGuardArming {
  // Starts the server again from inside the installer; true when it runs.
  std::function<bool()> restart;
  // What the guard process runs when the installer is gone (an argument vector, the program
  // first, looked up in PATH when it has no "/"), and in which folder ("" for the current one).
  std::vector<std::string> command;
  std::string folder;
  // How the server is started by hand, for the line said when it could not be started again.
  std::string howToStart;
};

// What ends the installer once its finishing steps have begun (the server ended for the copying,
// or the first steps after it): SIGHUP, SIGTERM, SIGINT or exit() call `ending` before the
// installer ends, whether or not the guard is armed, so that it leaves the installation and its
// server as it would have left them itself. `ending` gets the signal (0: exit()) and returns
// whether the server runs and the line to say on standard error ("" for none). It runs on the
// guard's thread or in the exit handler, never at the same time as ClearInstallerEnding returns.
struct InstallerEndingResult {
  bool serverRuns = true;
  std::string line;
};
void SetInstallerEnding(std::function<InstallerEndingResult(int signal)> ending);
// No ending left to run; waits for one that runs.
void ClearInstallerEnding();

// Arms the guard; a guard armed already is disarmed first. False when the guard process could
// not be started (the signal and exit handlers are armed still).
bool ArmServerGuard(ServerGuardArming arming);
// The server runs again, or the installer has told the user that it does not: the guard
// process ends without starting anything and the handlers are put back as they were.
void DisarmServerGuard();
bool ServerGuardArmed();
// The guard process of the armed guard (0 when none), for tests.
int ServerGuardProcess();

// Why the installer ends, for the lines it says then: `signal` 0 when it ends through exit().
std::string InstallerEndingCause(int signal);

// The line said on standard error when the server was started again after `signal` (0: the
// installer ended through exit()); `started` false: the server could not be started.
std::string ServerGuardLine(int signal, bool started, const std::string& howToStart);

}  // namespace gw::install
