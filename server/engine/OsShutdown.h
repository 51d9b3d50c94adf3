// The operating-system shutdown that ends a shutdown countdown. On a thread of its own, without
// the server lock: in contact-closure mode it raises RTS (the UPS's off signal), writes the
// shutdown notice with the list of running processes (APPLOG.TXT), marks the shutdown in the
// user profile ("DirtyShutdown" = "1", so the client refuses to start until the server has run
// again) and in the world-readable state file for the clients of other users
// (platform/DirtyShutdownState.h), and starts the shutdown program "<InstallDirectory>/SERVER/gwsd" with the argument
// "SHUTDOWN", which ends the sessions and shuts the system down.
//
// When the shutdown program cannot be started, the machine must still go down before the
// battery is empty: the system's shutdown command is then run at once through the platform's
// system actions (gw::CurrentSystemActions()), and both failures are reported in the log window.
//
// A server that cannot shut the machine down (its shutdown command cannot be found, or the
// system does not let its user shut down: a plain user's "systemctl poweroff" is refused) must
// not switch the UPS off under a machine that keeps running. The system is asked ahead, without
// shutting anything down (CheckAhead, when a countdown starts), and again when the shutdown
// begins: refused, nothing of the shutdown is done (no RTS, no notice, no marks, no shutdown
// program). A shutdown program that reports the shutdown command's refusal, or a shutdown
// command of the fallback that fails, is a refusal too. Each refusal is logged ("The machine
// could not be shut down: ...") and handed to `machineStaysUp`.
//
// A shutdown command that gives no answer in the time it is waited for (the shutdown program's
// exit kShutdownUnansweredExit, or ETIMEDOUT of the fallback's command) says nothing of the
// shutdown: what decides then is whether the system stopped this server meanwhile
// (ServerStops). A system that goes down stops its services, and a stop that comes while the
// shutdown is under way is taken as that: the shutdown is taken, and the UPS's shutdown goes out
// on the server's way out. Without a stop the machine evidently runs on: it stays up.
//
// Every run ends in one of the two outcomes: `machineStaysUp`, or `machineGoingDown` once the
// system has taken the shutdown (the shutdown program ended well, having run the shutdown
// command, or the fallback's command did). Only the latter lets the UPS's own shutdown go out.
// A run is started once; Rearm lets the next countdown start another after it has told its
// outcome.
//
// Every step that touches the machine is a replaceable function, so tests record them.
// Threads: Start from any thread (the countdown calls it under the server lock); the steps run
// on the shutdown thread. The destructor waits for the thread.
#pragma once

#include "LogWindow.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

struct COsShutdownSteps {
  // Raises RTS on the UPS port; null when the UPS is not a contact-closure model.
  std::function<void()> raiseRts;
  // Writes the shutdown notice with the process list (PitLogProcessInfo of the process-
  // information library); 0 on success.
  std::function<unsigned long(const char* fileName)> logProcesses;
  // Starts a program with blank-separated parameters; its process id, 0 or less on failure.
  // By default StartChildProgram (StartProgram.h), waited for with waitProgram.
  std::function<pid_t(const std::string& program, const std::string& parameters)> startProgram;
  // Waits for the started program to end; its exit status (128 + signal when a signal ended
  // it), -1 when unknown. Null: not waited for. By default gw::WaitForProgram.
  std::function<int(pid_t pid)> waitProgram = nullptr;
  // Why this process could not shut the machine down, asked without shutting anything down; ""
  // when it can (or when that cannot be told). Null: gw::CurrentSystemActions().ShutdownRefusal().
  std::function<std::string()> shutdownRefusal = nullptr;
  // Called on the shutdown thread when the machine stays up (the shutdown could not run or was
  // refused), with the reason. May be null.
  std::function<void(const std::string& why)> machineStaysUp = nullptr;
  // Called on the shutdown thread when the system took the shutdown. May be null.
  std::function<void()> machineGoingDown = nullptr;
};

// The shutdown notice's file in the network-alert folder.
inline constexpr const char* SHUTDOWN_NOTICE_FILE = "APPLOG.TXT";

// The shutdown program of an installation: "<installDirectory>/SERVER/gwsd", found in any
// letter case.
std::string ShutdownProgramPath(const std::string& installDirectory);

// "Error Writing Profile Information to <the profile file's path>.": the log line and message
// when the profile (gw::ProfilePath) could not be rewritten.
std::string ProfileWriteErrorText();

class COsShutdown {
 public:
  // `log` may be null; it must outlive this object. A null startProgram starts the real program.
  COsShutdown(COsShutdownSteps steps, CLogWindow* log);
  ~COsShutdown();
  COsShutdown(const COsShutdown&) = delete;
  COsShutdown& operator=(const COsShutdown&) = delete;

  // Starts the shutdown thread; a second call does nothing until Rearm. False when the thread
  // could not be created (the steps then run on the calling thread, since the machine must go
  // down).
  bool Start();
  // Whether a run was started since the last Rearm.
  bool Started() const;
  // Lets the next Start begin another run, once the last one has told its outcome (the machine
  // stayed up, or the system took a shutdown that has not come). False while a run has not
  // told it yet.
  bool Rearm();

  // Blocks until the shutdown thread has done its steps (at once when it was never started).
  // The server's stop waits so for the outcome.
  void WaitFinished() const;
  // The system stops this server (any thread; before WaitFinished on the way out).
  void ServerStops();

  // Asks the system, on a thread of its own, whether this process could shut the machine down;
  // a call while a question is open does nothing. Any thread (the countdown calls it under the
  // server lock).
  void CheckAhead();
  // The last answer of CheckAhead: the refusal ("" when the shutdown would be taken); nothing
  // while none has come.
  std::optional<std::string> KnownRefusal() const;
  // Blocks until the open question of CheckAhead has its answer. For tests.
  void WaitChecked() const;

 private:
  void Run(std::uint64_t run);
  // Run `run` has done its steps.
  void Finished(std::uint64_t run);
  // Logs `why` and runs the shutdown command through the system-action seam; false when it
  // could not be run or refused the shutdown (the machine stays up, and that is reported).
  bool ShutDownWithoutTheProgram(const std::string& why);
  // The machine stays up: logged, and told through machineStaysUp.
  void MachineStaysUp(const std::string& why);
  // The system took the shutdown: told through machineGoingDown.
  void MachineGoingDown();
  // The run has told its outcome (called before the outcome's callback, which may rearm).
  void OutcomeTold();
  // The shutdown command gave no answer (`what` says whose): decided by whether the server stops.
  void Unanswered(const std::string& what);
  std::string Refusal() const;

  COsShutdownSteps m_steps;
  CLogWindow* m_log;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_done;
  bool m_started = false;
  bool m_running = false;          // a run has not told its outcome yet
  std::uint64_t m_run = 0;         // the number of the last run started
  std::uint64_t m_finishedRun = 0;  // the number of the last run that has done its steps
  std::thread m_thread;             // the last run's; it joins the one before it first
  mutable std::condition_variable m_checked;
  bool m_checking = false;
  bool m_serverStops = false;
  std::optional<std::string> m_refusal;
  std::thread m_checkThread;
};
