#include "install/ServerGuard.h"

#include "common/StartProgram.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace gw::install {
namespace {

constexpr int kCaught[] = {SIGHUP, SIGTERM, SIGINT};

// Reads one word from the installer; anything but "disarm" (the installer gone: end of input)
// starts the server again. The command comes as the script's arguments, never inside it.
constexpr const char* kGuardScript = "IFS= read -r word; [ \"$word\" = disarm ] && exit 0; exec \"$@\"";

std::mutex g_mutex;
bool g_armed = false;
ServerGuardArming g_arming;
int g_guardSocket = -1;
pid_t g_guardPid = 0;
struct sigaction g_previous[std::size(kCaught)];
bool g_caught[std::size(kCaught)] = {};
int g_signalPipe[2] = {-1, -1};
bool g_started = false;  // the signal thread and the exit handler exist
// The installer's ending; g_endingMutex is held while it runs, so that it is never cleared then.
std::mutex g_endingMutex;
std::function<InstallerEndingResult(int)> g_ending;
bool g_endingHandlers = false;  // the signal handlers are set for the ending

const char* SignalName(int signal) {
  switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (::write(g_signalPipe[1], &byte, 1) < 0) {
    // Nothing more can be done in a handler.
  }
  errno = saved;
}

pid_t StartGuardProcess(const ServerGuardArming& arming, int& socket) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  if (!arming.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, arming.folder.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A session of its own: the terminal's hangup and the group's Ctrl+C are the installer's alone.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> store = {"/bin/sh", "-c", kGuardScript, "gwinstall-guard"};
  store.insert(store.end(), arming.command.begin(), arming.command.end());
  std::vector<char*> argv;
  for (std::string& word : store) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (error != 0) {
    ::close(ends[1]);
    return 0;
  }
  socket = ends[1];
  return pid;
}

// Ends the guard process; `startServer` lets it start the server (it closes without the word).
void EndGuardProcess(bool startServer) {
  if (g_guardSocket < 0) return;
  if (!startServer) {
    static constexpr char kWord[] = "disarm\n";
    if (::send(g_guardSocket, kWord, sizeof kWord - 1, MSG_NOSIGNAL) < 0) {
      // The guard is gone already.
    }
  }
  ::close(g_guardSocket);
  g_guardSocket = -1;
  CollectWhenEnded(g_guardPid);
  g_guardPid = 0;
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    if (g_caught[i]) ::sigaction(kCaught[i], &g_previous[i], nullptr);
    g_caught[i] = false;
  }
}

// Starts the server again (with g_mutex held) and says so; false when it could not.
bool RestartNow(int signal) {
  const bool started = g_arming.restart ? g_arming.restart() : false;
  std::fprintf(stderr, "%s\n", ServerGuardLine(signal, started, g_arming.howToStart).c_str());
  std::fflush(stderr);
  // Started: the guard has nothing left to do. Not: it tries once more when the installer is gone.
  EndGuardProcess(!started);
  g_armed = false;
  return started;
}

void SetHandlers() {
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    if (g_caught[i]) continue;
    struct sigaction previous {};
    if (::sigaction(kCaught[i], nullptr, &previous) != 0) continue;
    // A signal the installer was told to ignore (nohup) does not end it: it stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(kCaught[i], &action, &g_previous[i]) == 0) g_caught[i] = true;
  }
}

// Handlers are wanted while the guard is armed or an ending is set (g_mutex held).
void RestoreHandlersUnlessWanted() {
  if (!g_armed && !g_endingHandlers) RestoreHandlers();
}

// Runs the installer's ending for `signal` when one is set; false when none is. The guard
// process is told whether the server runs.
bool RunEnding(int signal) {
  std::lock_guard ending(g_endingMutex);
  if (!g_ending) return false;
  const InstallerEndingResult result = g_ending(signal);
  if (!result.line.empty()) {
    std::fprintf(stderr, "%s\n", result.line.c_str());
    std::fflush(stderr);
  }
  std::lock_guard lock(g_mutex);
  if (g_armed) {
    EndGuardProcess(!result.serverRuns);
    g_armed = false;
  }
  return true;
}

void WatchSignals() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const int signal = byte;
    const bool ended = RunEnding(signal);
    struct sigaction previous {};
    bool known = false;
    {
      std::lock_guard lock(g_mutex);
      if (!ended && g_armed) RestartNow(signal);
      for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        if (kCaught[i] != signal) continue;
        if (g_caught[i]) {
          previous = g_previous[i];
          known = true;
        }
      }
      RestoreHandlers();
    }
    // The installer ends as the signal would have ended it.
    if (!known) {
      previous = {};
      previous.sa_handler = SIG_DFL;
    }
    ::sigaction(signal, &previous, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), signal);
  }
}

void OnExit() {
  const bool ended = RunEnding(0);
  std::lock_guard lock(g_mutex);
  if (!ended && g_armed) RestartNow(0);
  RestoreHandlers();
}

// A child forked from the installer (a test's stand-in of it) has neither the signal thread nor
// the guard process: it starts its own when it arms a guard, and a signal to it is its own, never
// passed through the pipe to the thread of the process it was forked from.
void BeforeFork() { g_mutex.lock(); }
void AfterForkInParent() { g_mutex.unlock(); }
void AfterForkInChild() {
  g_mutex.unlock();
  RestoreHandlers();
  for (int& end : g_signalPipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  if (g_guardSocket >= 0) ::close(g_guardSocket);
  g_guardSocket = -1;
  g_guardPid = 0;
  g_armed = false;
  g_arming = {};
  g_endingHandlers = false;
  g_ending = nullptr;
  g_started = false;
}

bool StartOnce() {
  if (g_started) return true;
  static const bool forkHandled = ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;
  (void)forkHandled;
  if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return false;
  // The handler never waits, whatever comes in at once.
  ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
  try {
    std::thread(WatchSignals).detach();
  } catch (const std::system_error&) {
    return false;
  }
  std::atexit(OnExit);
  g_started = true;
  return true;
}

}  // namespace

std::string InstallerEndingCause(int signal) {
  return signal == 0 ? std::string("the installation program is ending")
                     : std::string("the installation program was ended by ") + SignalName(signal);
}

std::string ServerGuardLine(int signal, bool started, const std::string& howToStart) {
  const std::string why = InstallerEndingCause(signal);
  if (started) return "install: " + why + "; the Gridwarden Server, which it had stopped, is started again.";
  return "install: " + why + "; the Gridwarden Server, which it had stopped, could not be started again: the UPS is "
         "not watched. Start it with " + howToStart + ".";
}

bool ArmServerGuard(ServerGuardArming arming) {
  std::lock_guard lock(g_mutex);
  if (g_armed) EndGuardProcess(false);
  g_arming = std::move(arming);
  g_armed = true;
  if (StartOnce()) SetHandlers();
  g_guardPid = StartGuardProcess(g_arming, g_guardSocket);
  return g_guardPid > 0;
}

void DisarmServerGuard() {
  std::lock_guard lock(g_mutex);
  if (!g_armed) return;
  EndGuardProcess(false);
  g_armed = false;
  g_arming = {};
  RestoreHandlersUnlessWanted();
}

void SetInstallerEnding(std::function<InstallerEndingResult(int signal)> ending) {
  {
    std::lock_guard endingLock(g_endingMutex);
    g_ending = std::move(ending);
  }
  std::lock_guard lock(g_mutex);
  g_endingHandlers = true;
  if (StartOnce()) SetHandlers();
}

void ClearInstallerEnding() {
  {
    std::lock_guard endingLock(g_endingMutex);
    g_ending = nullptr;
  }
  std::lock_guard lock(g_mutex);
  g_endingHandlers = false;
  RestoreHandlersUnlessWanted();
}

bool ServerGuardArmed() {
  std::lock_guard lock(g_mutex);
  return g_armed;
}

int ServerGuardProcess() {
  std::lock_guard lock(g_mutex);
  return g_guardPid;
}

}  // namespace gw::install
