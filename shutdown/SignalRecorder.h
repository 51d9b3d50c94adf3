// System actions that write each signal to a file instead of sending it, and hand the
// shutdown to other actions. The shutdown program runs under it when a test asks
// (GWSD_TEST_SIGNAL_LOG). A recorded signal reports EPERM: it was not delivered, so nobody
// waits for its process to end. Single-threaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace gw {

class SignalRecorder : public SystemActions {
 public:
  SignalRecorder(std::string logPath, std::unique_ptr<SystemActions> shutdownActions);
  int SendSignal(pid_t pid, int signal) override;
  int ShutdownSystem() override;
  int ControlService(const std::vector<std::string>& arguments) override;

 private:
  std::string m_logPath;
  std::unique_ptr<SystemActions> m_shutdownActions;
};

}  // namespace gw
