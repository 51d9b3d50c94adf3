#include "OsShutdown.h"

#include "common/StartProgram.h"
#include "platform/DirtyShutdownState.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "shutdown/ShutdownProgram.h"

#include <cerrno>
#include <cstring>
#include <memory>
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
  if (m_checkThread.joinable()) m_checkThread.join();
}

std::string COsShutdown::Refusal() const {
  return m_steps.shutdownRefusal ? m_steps.shutdownRefusal() : gw::CurrentSystemActions().ShutdownRefusal();
}

void COsShutdown::CheckAhead() {
  std::thread previous;
  {
    std::lock_guard lock(m_mutex);
    if (m_checking) return;
    m_checking = true;
    // The answer to the question before belongs to another countdown: until this one's comes,
    // nothing is known, and the shutdown is taken to hold.
    m_refusal.reset();
    previous = std::move(m_checkThread);
  }
  if (previous.joinable()) previous.join();  // it has given its answer: it ends at once
  auto check = [this] {
    std::string refusal = Refusal();
    {
      std::lock_guard lock(m_mutex);
      m_refusal = std::move(refusal);
      m_checking = false;
    }
    m_checked.notify_all();
  };
  try {
    std::thread thread(check);
    std::lock_guard lock(m_mutex);
    m_checkThread = std::move(thread);
  } catch (const std::system_error&) {
    std::lock_guard lock(m_mutex);
    m_checking = false;  // no answer: the shutdown is taken to hold
  }
}

std::optional<std::string> COsShutdown::KnownRefusal() const {
  std::lock_guard lock(m_mutex);
  return m_refusal;
}

void COsShutdown::WaitChecked() const {
  std::unique_lock lock(m_mutex);
  m_checked.wait(lock, [&] { return !m_checking; });
}

void COsShutdown::OutcomeTold() {
  std::lock_guard lock(m_mutex);
  m_running = false;
}

void COsShutdown::MachineStaysUp(const std::string& why) {
  if (m_log) m_log->AppendLogText("The machine could not be shut down: " + why + ".");
  OutcomeTold();
  if (m_steps.machineStaysUp) m_steps.machineStaysUp(why);
}

void COsShutdown::MachineGoingDown() {
  OutcomeTold();
  if (m_steps.machineGoingDown) m_steps.machineGoingDown();
}

bool COsShutdown::Start() {
  std::thread previous;
  std::uint64_t run = 0;
  {
    std::lock_guard lock(m_mutex);
    if (m_started) return true;
    m_started = true;
    m_running = true;
    run = ++m_run;
    previous = std::move(m_thread);
  }
  // The run before may still be leaving (its outcome told, its last lines to go): the new run
  // waits for it, so that only one thread is ever kept.
  auto before = std::make_shared<std::thread>(std::move(previous));
  try {
    std::thread thread([this, run, before] {
      if (before->joinable()) before->join();
      Run(run);
    });
    std::lock_guard lock(m_mutex);
    m_thread = std::move(thread);
    return true;
  } catch (const std::system_error&) {
    if (before->joinable()) before->detach();  // it has told its outcome: nothing waits for it
    Run(run);
    return false;
  }
}

bool COsShutdown::Rearm() {
  std::lock_guard lock(m_mutex);
  if (m_running) return false;
  m_started = false;
  return true;
}

bool COsShutdown::Started() const {
  std::lock_guard lock(m_mutex);
  return m_started;
}

void COsShutdown::WaitFinished() const {
  std::unique_lock lock(m_mutex);
  m_done.wait(lock, [&] { return m_finishedRun == m_run; });
}

void COsShutdown::ServerStops() {
  std::lock_guard lock(m_mutex);
  m_serverStops = true;
}

void COsShutdown::Unanswered(const std::string& what) {
  bool stops = false;
  {
    std::lock_guard lock(m_mutex);
    stops = m_serverStops;
  }
  if (!stops) {
    MachineStaysUp(what + " gave no answer, and the system has not stopped the server");
    return;
  }
  if (m_log) m_log->AppendLogText(what + " gave no answer; the system stops the server meanwhile: the shutdown is taken.");
  MachineGoingDown();
}

bool COsShutdown::ShutDownWithoutTheProgram(const std::string& why) {
  if (m_log) m_log->AppendLogText(why + "; the system is shut down with the shutdown command.");
  const int error = gw::CurrentSystemActions().ShutdownSystem();
  if (error == 0) {
    MachineGoingDown();
    return true;
  }
  if (error == ETIMEDOUT) {
    Unanswered("the shutdown command");
    return false;
  }
  MachineStaysUp(error == EPERM ? std::string("the shutdown command refused the shutdown")
                                : std::string("the shutdown command could not be started (") + std::strerror(error) + ")");
  return false;
}

std::string ProfileWriteErrorText() {
  const std::string path = gw::ProfilePath();
  return "Error Writing Profile Information to " + (path.empty() ? std::string("the profile file") : path) + ".";
}

void COsShutdown::Finished(std::uint64_t run) {
  {
    std::lock_guard lock(m_mutex);
    m_finishedRun = run;
  }
  m_done.notify_all();
}

void COsShutdown::Run(std::uint64_t run) {
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    // Nothing of the shutdown is done: the machine keeps running, and so must its UPS.
    {
      std::lock_guard lock(m_mutex);
      m_refusal = refusal;
    }
    MachineStaysUp(refusal);
    Finished(run);
    return;
  }
  if (m_steps.raiseRts) m_steps.raiseRts();
  if (m_steps.logProcesses) m_steps.logProcesses(SHUTDOWN_NOTICE_FILE);
  if (!gw::ProfileWriteString(kProfileApp, "DirtyShutdown", "1") && m_log) {
    m_log->AppendLogText(ProfileWriteErrorText());
  }
  gw::MarkDirtyShutdownState(true, [this](const std::string& line) { if (m_log) m_log->AppendLogText(line); });
  const std::string program = ShutdownProgramPath(gw::ProfileReadString(kProfileApp, "InstallDirectory").value_or(""));
  const pid_t pid = m_steps.startProgram(program, "SHUTDOWN");
  if (pid <= 0) {
    ShutDownWithoutTheProgram("The shutdown program " + program + " could not be started");
  } else if (!m_steps.waitProgram) {
    // Not waited for: its start is all that can be known of the shutdown.
    MachineGoingDown();
  } else {
    // The program ends by itself once its shutdown command has taken the shutdown. One that
    // ends in failure otherwise (it could not load its libraries, or crashed, or its end is
    // not known) has not: the machine must still go down before the battery is empty.
    if (const int status = m_steps.waitProgram(pid); status == 0) {
      MachineGoingDown();
    } else if (status == gw::kShutdownUnansweredExit) {
      Unanswered("the shutdown command of the shutdown program " + program);
    } else if (status == gw::kShutdownFailedExit) {
      // It ran the shutdown command, which could not run or refused: running it again here
      // would meet the same answer.
      MachineStaysUp("the shutdown program " + program + " reports that the shutdown command could not be run or "
                     "refused the shutdown");
    } else {
      ShutDownWithoutTheProgram("The shutdown program " + program + " ended with status " + std::to_string(status));
    }
  }
  Finished(run);
}
