#include "WindowServer.h"

#include "ServerWindow.h"
#include "WindowPosition.h"

#include "platform/SingleInstance.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "server/engine/InstallLayout.h"
#include "server/app/core/ServerApp.h"
#include "server/app/program/window/ServerEnding.h"
#include "server/app/program/ServerInstance.h"
#include "server/app/program/ServerStartup.h"
#include "server/app/program/ServerStrings.h"
#include "server/app/program/StopSignals.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

int RunWindowServer(int argc, char** argv) {
  // A stop signal (systemd, the end of a session, kill) ends the program as its Exit does:
  // the clients are told and the event log says so. First, so a stop during the start is kept.
  CStopSignals stopSignals;
  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("gwserver", &error)) {
    std::fprintf(stderr, "gwserver: cannot load its resources: %s\n", error.c_str());
    return EXIT_SERVER_FAILED;
  }
  SelectUtilityCopy(UtilityCopy::Server);

  // The window objects outlive the server, whose threads write to them until it is gone.
  CWindowLog log;
  CWindowStatus status;
  CServerMessages messages;
  CServerApp app;

  // A folder that is no server's gets no lock; it is told as a failed start is, where the
  // program was started from.
  if (const std::string missing = MissingSettingsReason(); !missing.empty()) {
    std::fprintf(stderr, "%s%s\n", kCannotStartPrefix, missing.c_str());
    return EXIT_SERVER_FAILED;
  }
  gw::SingleInstanceLock instance;  // held until the program ends
  std::string why;
  const gw::SingleInstanceLock::Result acquired = AcquireServerInstance(instance, why);
  if (acquired == gw::SingleInstanceLock::Result::HeldByAnother) {
    // The box, and the same words where the program was started from.
    const std::string text = SecondCopyMessage(
        gw::ProgramResources().String(STRING_SECOND_COPY).value_or(kSecondCopyText), why);
    std::fprintf(stderr, "%s\n", text.c_str());
    DisplayMessages(0, text.c_str(), MESSAGE_STYLE_ERROR);
    return EXIT_SERVER_FAILED;
  }
  if (acquired != gw::SingleInstanceLock::Result::Acquired) {
    // Not a second copy: say what failed, here and where the program was started from.
    std::fprintf(stderr, "%s\n", why.c_str());
    messages.DisplayMessage(why, MESSAGE_STYLE_ERROR);
    return EXIT_SERVER_FAILED;
  }
  const CServerWindow window = CreateServerWindow();
  if (window.frame == nullptr) return EXIT_SERVER_FAILED;
  log.Attach(window.log);
  status.Attach(window.client);

  if (!RestoreWindowPosition(window.frame)) gw::SetWindowPos(window.frame, {}, gw::SWP_SHOW);
  gw::SetWindowPos(window.frame, {}, gw::SWP_ACTIVATE);

  CServer& server = app.Server();
  server.SetLog(&log);
  server.SetMessageDisplay(&messages);
  server.SetStatusDisplay(&status);
  // The system's service has come for the UPS: the program ends as on its Exit, and says why.
  CServerEnding ending;
  server.SetUpsGivenUpHandler([&ending](const std::string& why) {
    ending.UpsGivenUp(why);
    CStopSignals::AskStop();
  });
  std::atomic<bool> started{false};
  std::atomic<bool> running{false};
  std::thread worker([&] {
    if (app.Run() == 1) {
      running = true;
      // Only a server that runs shares the network-alert directory and clears the shutdown
      // mark: one that cannot start leaves the running one's as they are.
      ShowShutdownLogAndShare(log, messages, NetworkAlertDirectory(InstallDirectory()));
    } else {
      // Said where the program was started from, and in a box the operator answers before the
      // window goes: a server started from a menu or at login has no terminal to say it on.
      std::fprintf(stderr, "%s\n", server.StartFailure().c_str());
      messages.DisplayMessage(server.StartFailure(), MESSAGE_STYLE_ERROR);
      gw::PostMsg(window.client, WM_SERVER_FAILED, EXIT_SERVER_FAILED);
    }
    started = true;
  });

  std::unique_ptr<QSocketNotifier> stopWatch;
  if (stopSignals.Installed()) {
    stopWatch = std::make_unique<QSocketNotifier>(stopSignals.Descriptor(), QSocketNotifier::Read);
    QObject::connect(stopWatch.get(), &QSocketNotifier::activated, [&] {
      const int signal = stopSignals.Take();
      if (signal <= 0) return;
      ending.Signal(signal);
      if (signal == SIGHUP) {
        // The terminal it was started from closed, or a hangup was sent: the window and the
        // server go on.
        log.AppendLogText(HangupLine(false));
        return;
      }
      log.AppendLogText(StopSignalLine(signal));
      gw::PostMsg(window.client, gw::WM_QUIT, 0);
    });
  }

  const int code = gw::RunMessageLoop();
  stopWatch.reset();
  gw::DestroyWindow(window.frame);
  // A start that waits for the operator (a message box) needs the GUI thread to finish.
  while (!started) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  worker.join();
  // The operator's Exit or a stop signal: the clients hear the server go (rather than keep its
  // last values until their keep-alive gives up) and the event log says it stopped.
  if (running) app.Stop();
  // Only now, with the UPS port closed for the service to take: the box waits for the operator.
  if (const std::string notice = ending.Notice(); !notice.empty()) {
    std::fprintf(stderr, "%s\n", notice.c_str());
    messages.DisplayMessage(notice, MESSAGE_STYLE_WARNING);
  }
  return code;
}
