#include "ServerEnding.h"

#include "server/app/program/StopSignals.h"

#include <csignal>

void CServerEnding::UpsGivenUp(const std::string& why) {
  std::lock_guard lock(m_mutex);
  if (m_givenUp.empty()) m_givenUp = why;
}

void CServerEnding::Signal(int signal) {
  // A hangup ends nothing, and the program's own ask is the giving up's.
  if (signal <= 0 || signal == SIGHUP || signal == CStopSignals::kStopAsked) return;
  std::lock_guard lock(m_mutex);
  m_stoppedFromOutside = true;
}

std::string CServerEnding::Notice() const {
  std::lock_guard lock(m_mutex);
  if (m_givenUp.empty() || m_stoppedFromOutside) return {};
  return "Gridwarden Server stops: " + m_givenUp;
}
