#include "HeadlessServer.h"

#include "ConsoleLog.h"
#include "ServerInstance.h"
#include "ServerStartup.h"
#include "ServerStrings.h"
#include "StartRefusals.h"
#include "StopSignals.h"

#include "platform/SingleInstance.h"
#include "server/engine/InstallLayout.h"
#include "server/engine/MessageDisplay.h"
#include "server/app/core/ServerApp.h"
#include "server/app/core/SystemService.h"
#include "server/model/ServerSettings.h"
#include "server/service/ClientService.h"

#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <poll.h>
#include <unistd.h>

std::string RunningLine(CServer& server) {
  std::lock_guard lock(server.ServerLock());
  std::string clients = "clients through shared memory";
  if (CClientService* service = server.ClientService(); service != nullptr && service->TcpMode()) {
    clients = "clients on TCP port " + std::to_string(service->ListeningPort());
  }
  return "Gridwarden Server running (driver " + server.Model.DriverFile + ", UPS port " + server.PortName +
         ", " + clients + ").";
}

namespace {

// Between two tries of a UPS port another holds: true after the pause, false once a stop signal
// came (its number in `stopSignal`). A hangup reopens the log file, as it does while the server runs.
bool PauseForPort(CStopSignals& stopSignals, CConsoleLog& log, int& stopSignal) {
  constexpr int kPortRetryMilliseconds = 500;
  pollfd signals{stopSignals.Descriptor(), POLLIN, 0};
  const int ready = ::poll(&signals, 1, kPortRetryMilliseconds);
  if (ready <= 0) return true;
  const int signal = stopSignals.Take();
  if (signal == SIGHUP) {
    log.AppendLogText(HangupLine(log.ReopenFile()));
    return true;
  }
  if (signal == 0) return true;
  stopSignal = signal;
  return false;
}

}  // namespace

int RunHeadlessServer(const std::string& logFile) {
  CStopSignals stopSignals;  // first, so a stop asked for during the start is kept
  // A folder that is no server's gets neither lock nor log.
  // The service manager starts it again every few seconds: its reason is said once, then rarely.
  const std::string runtimeRefusals = RuntimeStartRefusalsPath();
  if (const std::string missing = MissingSettingsReason(); !missing.empty()) {
    const std::string line = kCannotStartPrefix + missing;
    const std::optional<std::string> said =
        runtimeRefusals.empty() ? std::optional<std::string>(line) : CStartRefusals(runtimeRefusals).Refused(line);
    if (said) CConsoleLog(STDOUT_FILENO, "", {}, 0).AppendLogText(*said);
    return EXIT_SERVER_FAILED;
  }
  gw::SingleInstanceLock instance;  // held until the very end
  std::string why;
  if (const auto acquired = AcquireServerInstance(instance, why); acquired != gw::SingleInstanceLock::Result::Acquired) {
    // The log file is the running copy's: a copy that may not run says why on its output alone.
    CConsoleLog output(STDOUT_FILENO, "", {}, 0);
    if (acquired == gw::SingleInstanceLock::Result::HeldByAnother) {
      CLoggedMessageDisplay(output).DisplayMessage(SecondCopyMessage(kSecondCopyText, why), MESSAGE_STYLE_ERROR);
    } else {
      output.AppendLogText(why);
    }
    return EXIT_SERVER_FAILED;
  }
  CServerLimits limits;
  ReadServerLimits(SERVER_SETTINGS_FILE, limits);
  CConsoleLog log(STDOUT_FILENO, logFile, {}, static_cast<std::uint64_t>(limits.serverLogSizeKiB) * 1024);
  // Every message box becomes a log line and takes its default answer.
  CLoggedMessageDisplay messages(log);
  CServerApp app;  // ends before the log it writes to

  if (!stopSignals.Installed()) {
    log.AppendLogText("Gridwarden Server cannot start: the stop signals cannot be caught.");
    return EXIT_SERVER_FAILED;
  }

  app.Server().SetLog(&log);
  app.Server().SetMessageDisplay(&messages);
  // The service manager starts a refused server again every few seconds: its reason is said
  // once, then rarely.
  CStartRefusals refusals(StartRefusalsPath());
  app.Server().SetStartRefusalFilter([&refusals](const std::string& line) { return refusals.Refused(line); });
  // The system's service has come for the UPS: the server stops as on SIGTERM.
  app.Server().SetUpsGivenUpHandler([](const std::string&) { CStopSignals::AskStop(); });
  // Root's server that the service manager runs is the system's service: it records itself in
  // the runtime folder the manager gives it, and waits for a UPS port that another holds.
  int stopWhileWaiting = 0;
  if (const std::string folder = ManagerRuntimeFolder(); !folder.empty() && ::geteuid() == 0) {
    app.Server().SetServiceRecord(folder, [&] { return PauseForPort(stopSignals, log, stopWhileWaiting); });
  }
  if (app.Run() != 1) {
    if (stopWhileWaiting == 0) return EXIT_SERVER_FAILED;  // the server has logged why, or said it before
    log.AppendLogText(StopSignalLine(stopWhileWaiting));
    return 0;
  }
  refusals.Started();
  if (!runtimeRefusals.empty()) CStartRefusals(runtimeRefusals).Started();
  // Only a server that runs shares the network-alert directory and clears the shutdown mark:
  // one that cannot start (another holds the UPS port) leaves the running one's as they are.
  ShowShutdownLogAndShare(log, messages, NetworkAlertDirectory(InstallDirectory()));
  log.AppendLogText(RunningLine(app.Server()));

  // A hangup (a log rotation, an administrator) reopens the log file and ends nothing.
  log.AppendLogText(StopSignalLine(stopSignals.Wait([&log] { log.AppendLogText(HangupLine(log.ReopenFile())); })));
  app.Stop();
  return 0;
}
