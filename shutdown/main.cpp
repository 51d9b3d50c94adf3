// gwsd: started by the server with the argument "SHUTDOWN" at the end of a shutdown
// countdown. Writes the shutdown notice with the process list, ends the text-mode programs,
// waits ten seconds and shuts the machine down with the configured command. Without the
// argument it does nothing.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "ShutdownProgram.h"
#include "ShutdownSettings.h"
#include "SignalRecorder.h"
#include "platform/Process.h"
#include "procinfo/gwprinfo.h"

int main(int argc, char** argv) {
  if (gw::HasHelpArgument(argc, argv)) {
    std::fputs(gw::kShutdownUsage, stdout);
    return 0;
  }
  if (!gw::HasShutdownArgument(argc, argv)) return 0;
  gw::KeepRunningThroughStops();

  auto actions = std::make_unique<gw::RealSystemActions>(gw::ShutdownCommandFromProfile());
  actions->SetShutdownAnswerWait(gw::AnswerWaitFromEnvironment(gw::kShutdownAnswerWait), [](const std::string& line) {
    std::fprintf(stderr, "gwsd: %s\n", line.c_str());
  });
  const std::string signalLog = gw::SignalLogFromEnvironment();
  if (signalLog.empty()) {
    gw::ReplaceSystemActions(std::move(actions));
  } else {
    gw::ReplaceSystemActions(std::make_unique<gw::SignalRecorder>(signalLog, std::move(actions)));
  }

  gw::ShutdownSteps steps;
  steps.logProcesses = [](const char* fileName) { return PitLogProcessInfo(fileName); };
  steps.endTextModePrograms = [] { return PitKillVIOWindows(); };
  steps.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
  steps.shutdownSystem = [] { return gw::CurrentSystemActions().ShutdownSystem(); };
  return gw::RunShutdown(steps, gw::ShutdownWaitFromEnvironment(gw::kShutdownWait));
}
