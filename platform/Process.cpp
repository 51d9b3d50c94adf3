/*
 * Starts and waits for child programs, and carries out the process's actions on the system.
 * SpawnProgram and ReadProgramOutput start children through posix_spawn with a reset signal state;
 * ReadProgramOutput also collects stdout through a pipe under a deadline. ShutdownSystem resolves
 * its command with FindProgram, starts it with fork and execv so that stop signals are ignored,
 * then waits for it with a bounded poll and kills it when the wait runs out. ShutdownRefusal asks
 * the login manager through busctl. One SystemActions object is shared process-wide behind a mutex
 * and made on first use.
 */
#include "Process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, handed unchanged to every spawned child.
extern char** environ;

namespace gw {

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDirectory) {
  // argv points into these strings, so argvStore must live until the spawn call returns.
  std::vector<std::string> argvStore;
  argvStore.reserve(args.size() + 1);
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (!workingDirectory.empty() &&
      posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // The child starts with no signal blocked and with the default action for every signal the
  // caller may have set aside (a server ignores SIGPIPE and may block others on its threads);
  // otherwise the started program would inherit them and, say, not end on SIGTERM.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // A bare name is searched on PATH by posix_spawnp; a name with a slash is run exactly as given.
  const bool searchPath = program.find('/') == std::string::npos;
  const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn reports its failure as a return value rather than through errno; here any failure
  // becomes -1.
  return rc == 0 ? pid : -1;
}

std::vector<std::string> SplitCommandWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto start = text.find_first_not_of(" \t", pos);
    if (start == std::string::npos) break;
    const auto end = text.find_first_of(" \t", start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    pos = end == std::string::npos ? text.size() : end;
  }
  return words;
}

// Retries after EINTR so a signal handler in the caller cannot lose the child's status. A child
// killed by SIGKILL (9) gives 128 + 9 = 137.
int WaitForProgram(pid_t pid) {
  int status = 0;
  pid_t rc;
  do {
    rc = waitpid(pid, &status, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::optional<std::string> ReadProgramOutput(const std::string& program, const std::vector<std::string>& args,
                                             int timeoutMs) {
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the child except through the dup2 to stdout, which makes
  // a descriptor without close-on-exec.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<std::string> store{program};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  // Every signal returns to its default in the child, and none is blocked.
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string text;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  for (;;) {
    // The wait left is worked out again on each turn, so poll never waits past the deadline set at
    // the start.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{out[0], POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means end of file: the child closed stdout, normally by exiting.
    if (n <= 0) {
      ended = true;
      break;
    }
    // Output past 65536 bytes is read and dropped rather than left unread, so a talkative child is
    // not stuck on a full pipe.
    if (text.size() < 65536) text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  if (!ended) ::kill(pid, SIGKILL);  // our own child, by its id
  // Output is returned only when end of file came before the deadline and the child exited with
  // status 0.
  return WaitForProgram(pid) == 0 && ended ? std::optional<std::string>(text) : std::nullopt;
}

std::string FindProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  // With PATH unset, /usr/bin and /bin are searched.
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  // The <= bound lets a trailing colon give one last empty entry. An empty entry means the current
  // folder: for "/bin:", "/bin/x" is tried first, then "./x".
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::string LoginManagerRefusal(const std::string& busctlOutput, const std::string& question) {
  // Takes the text between the first two double quotes: 's "challenge"' gives "challenge", which
  // is not "yes" and so becomes a refusal naming the question.
  const auto open = busctlOutput.find('"');
  const auto close = open == std::string::npos ? open : busctlOutput.find('"', open + 1);
  if (close == std::string::npos) return {};  // an answer it cannot read: taken to hold
  const std::string answer = busctlOutput.substr(open + 1, close - open - 1);
  if (answer == "yes") return {};
  return "the login manager does not let this user (uid " + std::to_string(::geteuid()) +
         ") shut the machine down (" + question + ": " + answer + ")";
}

RealSystemActions::RealSystemActions(std::vector<std::string> shutdownCommand)
    : m_shutdownCommand(std::move(shutdownCommand)) {}

int RealSystemActions::SendSignal(pid_t pid, int signal) {
  if (pid <= 0) return EINVAL;  // never a process group or "everyone"
  return ::kill(pid, signal) == 0 ? 0 : errno;
}

namespace {

// Starts `program` (a path) with `argv` and SIGTERM, SIGHUP and SIGINT ignored, every other
// signal at its default and none blocked. Only async-signal-safe calls after the fork: the
// caller may have threads. -1 when it could not be started.
pid_t SpawnIgnoringStops(const std::string& program, std::vector<std::string> words) {
  // Everything the child uses is built before the fork, so the child allocates nothing between
  // fork and exec.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int ready[2];  // closed by the exec; a byte on it says the exec failed
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SIGKILL and SIGSTOP are skipped because their action cannot be changed.
    for (int signal = 1; signal < NSIG; ++signal) {
      if (signal == SIGKILL || signal == SIGSTOP) continue;
      action.sa_handler = signal == SIGTERM || signal == SIGHUP || signal == SIGINT ? SIG_IGN : SIG_DFL;
      ::sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when the exec failed: one byte tells the parent, then the child exits 127.
    const char failed = 1;
    static_cast<void>(::write(ready[1], &failed, 1));
    ::_exit(127);
  }
  ::close(ready[1]);
  // On a failed fork no child holds the pipe, so both ends are closed here.
  if (pid < 0) {
    ::close(ready[0]);
    return -1;
  }
  char failed = 0;
  ssize_t got;
  // Zero bytes means the exec succeeded: close-on-exec shut the child's write end, and the parent
  // closed its own copy above. One byte means the exec failed.
  do {
    got = ::read(ready[0], &failed, 1);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  if (got == 1) {
    // Reaps the child that exited 127 before the failure is reported.
    WaitForProgram(pid);
    return -1;
  }
  return pid;
}

// The child's end as waitpid reports it, or nothing once `wait` has passed.
std::optional<int> WaitForProgramWithin(pid_t pid, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child runs; the loop checks again every 20 ms until the
    // deadline.
    const pid_t rc = ::waitpid(pid, &status, WNOHANG);
    if (rc == pid) return status;
    if (rc < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    ::usleep(20000);
  }
}

}  // namespace

void RealSystemActions::SetShutdownAnswerWait(std::chrono::milliseconds wait,
                                              std::function<void(const std::string&)> note) {
  m_answerWait = wait;
  m_note = std::move(note);
}

int RealSystemActions::ShutdownSystem() {
  if (m_shutdownCommand.empty()) return EINVAL;
  // The command is resolved to a path because SpawnIgnoringStops runs it with execv.
  const std::string program = FindProgram(m_shutdownCommand.front());
  const pid_t pid = program.empty() ? -1 : SpawnIgnoringStops(program, m_shutdownCommand);
  if (pid <= 0) return ECHILD;
  std::string command;
  for (const std::string& word : m_shutdownCommand) command += (command.empty() ? "" : " ") + word;
  // Rounds up to whole seconds: 15000 ms gives "15 s", and 1500 ms gives "2 s".
  const std::string waited = std::to_string((m_answerWait.count() + 999) / 1000) + " s";
  if (m_note) m_note("the shutdown command " + command + " runs; its answer is waited for up to " + waited);
  const std::optional<int> status = WaitForProgramWithin(pid, m_answerWait);
  if (!status) {
    ::kill(pid, SIGKILL);  // our own child, by its id
    WaitForProgram(pid);
    if (m_note) m_note("the shutdown command gave no answer within " + waited + "; it was ended");
    return ETIMEDOUT;
  }
  // Any nonzero exit status is read as a refusal and becomes EPERM.
  if (WIFEXITED(*status)) return WEXITSTATUS(*status) == 0 ? 0 : EPERM;
  const int signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  if (signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGKILL) {
    if (m_note) {
      m_note("the shutdown command was ended by signal " + std::to_string(signal) +
             " before its answer, as the system's stop ends it: the shutdown is taken");
    }
    return 0;
  }
  if (m_note) m_note("the shutdown command ended by signal " + std::to_string(signal));
  // A child stopped rather than ended leaves signal at 0 and also ends up here.
  return ECHILD;
}

std::string RealSystemActions::ShutdownRefusal() {
  if (m_shutdownCommand.empty()) return "no shutdown command is set";
  const std::string& program = m_shutdownCommand.front();
  if (FindProgram(program).empty()) return "the shutdown command " + program + " cannot be found";
  if (::geteuid() == 0) return {};
  // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole word is kept.
  const std::string name = program.substr(program.rfind('/') + 1);
  if (name != "systemctl" || m_shutdownCommand.size() < 2) return {};
  const std::string& verb = m_shutdownCommand[1];
  const char* question = verb == "poweroff" ? "CanPowerOff" : verb == "reboot" ? "CanReboot" : verb == "halt" ? "CanHalt" : nullptr;
  if (question == nullptr) return {};
  // The busctl query gets 5 seconds. No output (not started, failed or too slow) gives "", so the
  // shutdown is taken to hold.
  const auto answer = ReadProgramOutput("busctl", {"--system", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
                                                   "org.freedesktop.login1.Manager", question},
                                        5000);
  return answer ? LoginManagerRefusal(*answer, question) : std::string();
}

int RealSystemActions::ControlService(const std::vector<std::string>& arguments) {
  // A bare "systemctl" is searched on PATH by SpawnProgram.
  const pid_t pid = SpawnProgram("systemctl", arguments);
  return pid > 0 ? WaitForProgram(pid) : -1;
}

std::vector<std::string> RealSystemActions::DetachedServiceCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"systemctl"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

namespace {
std::mutex g_actionsMutex;
std::unique_ptr<SystemActions> g_actions;
}  // namespace

// The instance is made under the mutex on first use, with the default command {"systemctl",
// "poweroff"}.
SystemActions& CurrentSystemActions() {
  std::lock_guard lock(g_actionsMutex);
  if (!g_actions) g_actions = std::make_unique<RealSystemActions>();
  return *g_actions;
}

// Swaps under the mutex and hands back the previous instance. Passing null makes the next
// CurrentSystemActions build a fresh RealSystemActions.
std::unique_ptr<SystemActions> ReplaceSystemActions(std::unique_ptr<SystemActions> actions) {
  std::lock_guard lock(g_actionsMutex);
  std::swap(g_actions, actions);
  return actions;
}

}  // namespace gw
