#include "OsShutdown.h"

#include "common/StartProgram.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <cstring>
#include <system_error>

namespace {

constexpr const char* kProfileApp = "Gridwarden";

}  // namespace

std::string ShutdownProgramPath(const std::string& installDirectory) {
  return gw::ResolvePath(installDirectory + "/SERVER/gwsd");
}

COsShutdown::COsShutdown(COsShutdownSteps steps, CLogWindow* log) : m_steps(std::move(steps)), m_log(log) {
  if (!m_steps.startProgram) {
    m_steps.startProgram = [](const std::string& program, const std::string& parameters) {
      return StartChildProgram(program, parameters);
    };
    if (!m_steps.waitProgram) m_steps.waitProgram = [](pid_t pid) { return gw::WaitForProgram(pid); };
  }
}

COsShutdown::~COsShutdown() {
  if (m_thread.joinable()) m_thread.join();
}

bool COsShutdown::Start() {
  {
    std::lock_guard lock(m_mutex);
    if (m_started) return true;
    m_started = true;
  }
  try {
    m_thread = std::thread(&COsShutdown::Run, this);
    return true;
  } catch (const std::system_error&) {
    Run();
    return false;
  }
}

bool COsShutdown::Started() const {
  std::lock_guard lock(m_mutex);
  return m_started;
}

void COsShutdown::WaitFinished() const {
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [&] { return !m_started || m_finished; });
}

void COsShutdown::ShutDownWithoutTheProgram(const std::string& why) {
  if (m_log) m_log->AppendLogText(why + "; the system is shut down with the shutdown command.");
  if (const int error = gw::CurrentSystemActions().ShutdownSystem(); error != 0 && m_log) {
    m_log->AppendLogText(std::string("The shutdown command could not be started (") + std::strerror(error) + ").");
  }
}

void COsShutdown::Run() {
  if (m_steps.raiseRts) m_steps.raiseRts();
  if (m_steps.logProcesses) m_steps.logProcesses(SHUTDOWN_NOTICE_FILE);
  if (!gw::ProfileWriteString(kProfileApp, "DirtyShutdown", "1") && m_log) {
    m_log->AppendLogText("Error Writing Profile Information to OS2.INI.");
  }
  const std::string program = ShutdownProgramPath(gw::ProfileReadString(kProfileApp, "InstallDirectory").value_or(""));
  const pid_t pid = m_steps.startProgram(program, "SHUTDOWN");
  if (pid <= 0) {
    ShutDownWithoutTheProgram("The shutdown program " + program + " could not be started");
  } else if (m_steps.waitProgram) {
    // The program ends by itself once it has started the shutdown command. One that ends in
    // failure (it could not load its libraries, or crashed) has not: the machine must still
    // go down before the UPS turns off.
    if (const int status = m_steps.waitProgram(pid); status > 0) {
      ShutDownWithoutTheProgram("The shutdown program " + program + " ended with status " + std::to_string(status));
    }
  }
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_done.notify_all();
}
