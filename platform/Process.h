// Starting programs, signalling processes and shutting the machine down.
// Every signal to another process, the operating-system shutdown and every call of the
// service manager go through one replaceable `SystemActions` object, so tests install a recorder and never touch anything
// they did not start. Programs are started with an argument vector through posix_spawn,
// never through a shell string.
#pragma once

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
  // system does not let shut the machine down), another errno value when it could not be run.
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

// The real actions. The shutdown command is an argument vector, by default
// {"systemctl", "poweroff"}; programs set it from their settings.
class RealSystemActions : public SystemActions {
 public:
  explicit RealSystemActions(std::vector<std::string> shutdownCommand = {"systemctl", "poweroff"});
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
};

// The process-wide instance; RealSystemActions until replaced. Replace it before any thread
// uses it (tests do so in their main). Returns the previous one.
SystemActions& CurrentSystemActions();
std::unique_ptr<SystemActions> ReplaceSystemActions(std::unique_ptr<SystemActions> actions);

}  // namespace gw
