/*
 * Writes each signal as a "<pid> <signal>" line in the log and passes shutdown and service control
 * on to the wrapped actions.
 */
#include "SignalRecorder.h"

#include <cerrno>

#include "platform/TextFile.h"

namespace gw {

SignalRecorder::SignalRecorder(std::string logPath, std::unique_ptr<SystemActions> shutdownActions)
    : m_logPath(std::move(logPath)), m_shutdownActions(std::move(shutdownActions)) {}

int SignalRecorder::SendSignal(pid_t pid, int signal) {
  // Whether or not the line could be appended, the signal reports EPERM.
  static_cast<void>(AppendTextLine(m_logPath, std::to_string(pid) + " " + std::to_string(signal), LineEnd::LF, false));
  return EPERM;
}

// Without wrapped actions, the shutdown reports EINVAL and service control reports -1.
int SignalRecorder::ShutdownSystem() { return m_shutdownActions ? m_shutdownActions->ShutdownSystem() : EINVAL; }

int SignalRecorder::ControlService(const std::vector<std::string>& arguments) {
  return m_shutdownActions ? m_shutdownActions->ControlService(arguments) : -1;
}

}  // namespace gw
