#include "Process.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gw {

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDirectory) {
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
  const bool searchPath = program.find('/') == std::string::npos;
  const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                            : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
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

RealSystemActions::RealSystemActions(std::vector<std::string> shutdownCommand)
    : m_shutdownCommand(std::move(shutdownCommand)) {}

int RealSystemActions::SendSignal(pid_t pid, int signal) {
  if (pid <= 0) return EINVAL;  // never a process group or "everyone"
  return ::kill(pid, signal) == 0 ? 0 : errno;
}

int RealSystemActions::ShutdownSystem() {
  if (m_shutdownCommand.empty()) return EINVAL;
  const std::vector<std::string> args(m_shutdownCommand.begin() + 1, m_shutdownCommand.end());
  return SpawnProgram(m_shutdownCommand.front(), args) > 0 ? 0 : ECHILD;
}

int RealSystemActions::ControlService(const std::vector<std::string>& arguments) {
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

SystemActions& CurrentSystemActions() {
  std::lock_guard lock(g_actionsMutex);
  if (!g_actions) g_actions = std::make_unique<RealSystemActions>();
  return *g_actions;
}

std::unique_ptr<SystemActions> ReplaceSystemActions(std::unique_ptr<SystemActions> actions) {
  std::lock_guard lock(g_actionsMutex);
  std::swap(g_actions, actions);
  return actions;
}

}  // namespace gw
