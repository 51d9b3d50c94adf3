// Starting programs, signalling processes and shutting the machine down.
// Every signal to another process, the operating-system shutdown and every call of the
// service manager go through one replaceable `SystemActions` object, so tests install a recorder and never touch anything
// they did not start. Programs are started with an argument vector through posix_spawn,
// never through a shell string.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gw {

// Starts `program` with `args` (not including argv[0], which is `program`) in `workingDirectory`
// (unchanged when empty). Returns the child's pid, or -1 when it could not be started.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDirectory = {});

// Splits a command text at blanks and tabs into an argument vector; nothing else is special
// (no quoting, no shell): "sh -c 'x'" gives {"sh", "-c", "'x'"}.
std::vector<std::string> SplitCommandWords(const std::string& text);

// Waits for a child started by SpawnProgram; returns its exit status (or 128 + signal), -1 on error.
int WaitForProgram(pid_t pid);

// Runs `program` with `args` and returns what it wrote on its standard output once it has ended
// with status 0; nothing when it could not be started, ended otherwise, or had not ended after
// `timeoutMs` milliseconds (it is then killed).
std::optional<std::string> ReadProgramOutput(const std::string& program, const std::vector<std::string>& args,
                                             int timeoutMs);

// Where `program` would be run from: itself when it names a folder, else the first executable of
// that name on PATH; "" when there is none.
std::string FindProgram(const std::string& program);

// The login manager's answer to CanPowerOff (or CanReboot, CanHalt) as busctl prints it
// ("s \"challenge\""), read as a refusal: "" for "yes", else why the shutdown would be refused.
std::string LoginManagerRefusal(const std::string& busctlOutput, const std::string& question);

class SystemActions {
 public:
  virtual ~SystemActions() = default;
  // kill(pid, signal); returns 0 on success, else the errno value.
  [[nodiscard]] virtual int SendSignal(pid_t pid, int signal) = 0;
  // Runs the configured operating-system shutdown command and waits for its answer: 0 when it
  // took the shutdown, EPERM when it ended in failure (refused it: "Access denied" of a user the
  // system does not let shut the machine down), ETIMEDOUT when it gave no answer in the time it
  // is waited for, another errno value when it could not be run.
  [[nodiscard]] virtual int ShutdownSystem() = 0;
  // Why the shutdown command would not shut the machine down for this process, asked of the
  // system without shutting anything down: "" when it would, and when that cannot be told (the
  // shutdown is then taken to hold). By default "" (stand-ins that do not say otherwise).
  [[nodiscard]] virtual std::string ShutdownRefusal() { return {}; }
  // Runs the service manager (`systemctl` with `arguments`) and waits for it: its exit status,
  // or -1 when it could not be started. The installer registers and starts the server's unit
  // through it.
  [[nodiscard]] virtual int ControlService(const std::vector<std::string>& arguments) = 0;
  // The argument vector with which a process that outlives this one calls the service manager
  // with `arguments` (the installer's guard runs it when the installer dies). Empty where no such
  // call may be made: a stand-in that does not say otherwise never reaches the real manager.
  [[nodiscard]] virtual std::vector<std::string> DetachedServiceCommand(const std::vector<std::string>& arguments) {
    (void)arguments;
    return {};
  }
};

// How long the shutdown command's answer is waited for. A power-off the system takes answers
// within a second or two; the unit's TimeoutStopSec leaves room for the shutdown program's wait,
// this one and the UPS's shutdown after them.
inline constexpr std::chrono::milliseconds kShutdownAnswerWait{15000};

// The real actions. The shutdown command is an argument vector, by default
// {"systemctl", "poweroff"}; programs set it from their settings.
//
// The shutdown command's answer is the only thing that tells whether the system took the
// shutdown, and the command itself starts the stop of the services, the caller's own among them:
// - the command runs with SIGTERM, SIGHUP and SIGINT ignored, so the stop it brings (which the
//   service manager sends to every process of the caller's service) does not end it before it
//   has answered;
// - its exit status is its answer: 0 taken, any other refused;
// - ended by a signal a stop sends (SIGTERM, SIGHUP, SIGINT, SIGKILL), it gave no refusal: a
//   stop reaches a shutdown command only as the system goes down, and the UPS's shutdown must
//   then follow. Ended by any other signal it crashed: not run;
// - no answer within the wait (kShutdownAnswerWait unless set): ETIMEDOUT, the command is ended
//   (SIGKILL, it is the caller's own child), and the caller decides from what it knows itself.
class RealSystemActions : public SystemActions {
 public:
  explicit RealSystemActions(std::vector<std::string> shutdownCommand = {"systemctl", "poweroff"});
  // The wait for the shutdown command's answer, and where the run says what it waits for and how
  // the command ended (a line each; null: said nowhere).
  void SetShutdownAnswerWait(std::chrono::milliseconds wait, std::function<void(const std::string&)> note);
  int SendSignal(pid_t pid, int signal) override;
  int ShutdownSystem() override;
  // A command that cannot be found is refused. Root may shut the machine down; another user's
  // "systemctl poweroff" (or halt, reboot) is asked of the login manager (its CanPowerOff and the
  // like, through busctl), which answers "yes" only where the user may do it without a password.
  std::string ShutdownRefusal() override;
  int ControlService(const std::vector<std::string>& arguments) override;
  std::vector<std::string> DetachedServiceCommand(const std::vector<std::string>& arguments) override;
 private:
  std::vector<std::string> m_shutdownCommand;
  std::chrono::milliseconds m_answerWait = kShutdownAnswerWait;
  std::function<void(const std::string&)> m_note;
};

// The process-wide instance; RealSystemActions until replaced. Replace it before any thread
// uses it (tests do so in their main). Returns the previous one.
SystemActions& CurrentSystemActions();
std::unique_ptr<SystemActions> ReplaceSystemActions(std::unique_ptr<SystemActions> actions);

}  // namespace gw
