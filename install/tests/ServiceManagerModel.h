// A stand-in for the service manager that keeps the server's unit in the states the real one
// would, for the unit the installer writes (Type=simple): "start" succeeds once the program is
// started, whether or not the server then stays up; a server that cannot have its UPS port fails
// at once and leaves the unit failed, as a unit that does not start it again would (the shipped
// unit starts it again until it can; the installer must tell a failed unit all the same). "try-restart" restarts a running
// unit only; "is-active" and "is-failed" answer with systemctl's exit statuses. It signals and
// shuts down nothing.
#pragma once

#include "platform/Process.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace gw::install {

class ServiceManagerModel : public SystemActions {
 public:
  enum class State { Inactive, Active, Failed };

  explicit ServiceManagerModel(State state = State::Inactive) : m_state(state) {}

  int SendSignal(pid_t, int) override { return EPERM; }
  int ShutdownSystem() override { return EPERM; }
  int ControlService(const std::vector<std::string>& arguments) override {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(arguments);
    const std::string verb = arguments.empty() ? std::string() : arguments.front();
    if (verb == "start") {
      if (m_state != State::Active) Start();
    } else if (verb == "restart") {
      Start();
    } else if (verb == "try-restart") {
      if (m_state == State::Active) Start();
    } else if (verb == "stop") {
      m_state = State::Inactive;
    } else if (verb == "is-active") {
      return m_state == State::Active ? 0 : 3;
    } else if (verb == "is-failed") {
      return m_state == State::Failed ? 0 : 1;
    } else if (verb == "enable") {
      m_enabled = true;
    } else if (verb != "daemon-reload") {
      return 1;
    }
    return 0;
  }

  State Now() const {
    std::lock_guard lock(m_mutex);
    return m_state;
  }
  // What the administrator does meanwhile ("systemctl stop").
  void StoppedByTheAdministrator() {
    std::lock_guard lock(m_mutex);
    m_state = State::Inactive;
  }
  // Another process holds the UPS port: every start from now on fails.
  void PortHeld(bool held) {
    std::lock_guard lock(m_mutex);
    m_portHeld = held;
  }
  // What the installer's check of the UPS port finds: the active service's server holds it,
  // unless another process does.
  std::string UpsWatchGap() const {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Active) return "the service does not run";
    return m_portHeld ? "the UPS port is held by another process" : "";
  }
  std::vector<std::vector<std::string>> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  int Starts() const {
    std::lock_guard lock(m_mutex);
    return m_starts;
  }

 private:
  void Start() {
    ++m_starts;
    m_state = m_portHeld ? State::Failed : State::Active;
  }

  mutable std::mutex m_mutex;
  State m_state;
  bool m_enabled = false;
  bool m_portHeld = false;
  int m_starts = 0;
  std::vector<std::vector<std::string>> m_calls;
};

}  // namespace gw::install
