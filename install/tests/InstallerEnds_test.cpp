// However the installer ends, the UPS stays watched by one server of the installation.
//
// A user's installation on a real terminal (a pseudo-terminal): a stand-in shell, the session's
// leader, runs the installer's finishing steps as its foreground job in a process group of
// their own, as a shell runs a command, and passes the terminal's hangup on to that job as a
// shell does. The installer starts the installed server again after the copying and opens the
// setup program; the programs are shell stand-ins that write down their process ids. Then the
// terminal's Ctrl+C or its hangup ends the installer and the setup program, but never the
// server the installer started: that one runs in a session of its own.
#include "install/Finishing.h"
#include "install/InstallCopy.h"
#include "install/ServerGuard.h"
#include "install/SettingsFiles.h"
#include "platform/LockHolder.h"

#include "TestSupport.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace gw::install {
namespace {

class QuietUser : public FinishingUser {
 public:
  bool AskYesNo(const std::string&) override { return false; }
  void ShowCritical(const std::string&) override {}
  void ShowWarning(const std::string&) override {}
  void Note(const std::string&) override {}
  void ShowClosing() override {}
};

// The fields of /proc/<pid>/stat after the command: state, parent, group, session.
struct ProcessState {
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
};
std::string ProcFile(const std::string& path);
std::optional<ProcessState> StateOf(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::string line = ProcFile("/proc/" + std::to_string(pid) + "/stat");
  if (line.empty()) return std::nullopt;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  ProcessState state;
  rest >> state.state >> state.parent >> state.group >> state.session;
  return state;
}
bool Runs(pid_t pid) {
  const auto state = StateOf(pid);
  return state && state->state != 'Z' && state->state != 'X';
}

// A file of /proc, read with read(2): its process may end while it is read.
std::string ProcFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

pid_t ReadPid(const std::string& path) {
  std::ifstream in(path);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Waits (a hang guard, not a measure) until `done` holds.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds guard = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string StandIn(const std::string& pidFile) {
  return "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 600\n";
}

class InstallerOnATerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_target = fs::weakly_canonical(m_dir.File("gridwarden")).string();
    m_dir.Write("gridwarden/Server/gwserver", StandIn(m_dir.File("server.pid")));
    m_dir.Write("gridwarden/Server/svconfig", StandIn(m_dir.File("setup.pid")));
    for (const char* program : {"Server/gwserver", "Server/svconfig"})
      fs::permissions(m_target + "/" + program, fs::perms::owner_all);
  }
  void TearDown() override {
    for (const char* file : {"server.pid", "setup.pid"}) {
      const pid_t pid = ReadPid(m_dir.File(file));
      if (Runs(pid)) ::kill(pid, SIGKILL);  // a stand-in this test started, by its own id
    }
    for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
  }

  FinishingSetup UserSetup() const {
    FinishingSetup setup;
    setup.locations.forEveryUser = false;
    setup.locations.applications = m_dir.File("system/applications");
    setup.locations.desktopDirectories = m_dir.File("system/desktop-directories");
    setup.locations.mergedMenus = m_dir.File("system/menus");
    setup.locations.autostart = m_dir.File("system/autostart");
    setup.locations.stateDirectory = m_dir.File("system/state/gridwarden");
    setup.computerName = [] { return std::optional<std::string>("WARDEN1"); };
    // The guard's process has nothing to start here: the server is started again at once.
    setup.guardCommand = [](const std::vector<std::string>&) { return std::vector<std::string>{"true"}; };
    return setup;
  }

  // The installer's part, in the job's process: the user's server was ended for the copying;
  // the finishing steps start it again and open the setup program, then wait, as the window
  // waits for the user to leave. Never returns.
  [[noreturn]] void Installer() {
    QuietUser user;
    ComponentSelection selection;
    for (int i = 0; i < kChoosableComponents; ++i) selection.Set(static_cast<Component>(i), i == 1);
    InstallFinisher finisher(UserSetup(), user);
    finisher.ServerEnded(ServerBefore::Program, m_target);
    finisher.CreateObjectsAndRunSetup(m_target, selection);
    // The window stays until the user leaves it; only the terminal's signal ends it here.
    for (;;) ::pause();
  }

  // The terminal's session: a stand-in shell that runs Installer() as its foreground job and
  // sends the job SIGHUP when the terminal hangs up. Exits with 100 + the signal that ended the
  // job (or the job's exit status). Never returns.
  [[noreturn]] void Shell() {
    sigset_t hangup, previous;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, &previous);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      Installer();
    }
    ::setpgid(job, job);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, job);
    // Hangup: passed on to the job's group; the shell itself goes on until the job has ended.
    for (;;) {
      int status = 0;
      const pid_t ended = ::waitpid(job, &status, WNOHANG);
      if (ended == job) ::_exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status));
      const timespec poll{0, 20'000'000};
      if (::sigtimedwait(&hangup, nullptr, &poll) == SIGHUP) ::kill(-job, SIGHUP);
    }
  }

  test::TempDir m_dir;
  std::string m_target;
};

// The user's installation, the setup program open, then the terminal's Ctrl+C (SIGINT to the
// foreground job) or its hangup (SIGHUP, passed on to the job by the shell): the installer and
// the setup program end; the server the installer started runs on, in a session of its own.
TEST_F(InstallerOnATerminalTest, CtrlCOrAHangupWhileTheSetupProgramIsOpenLeavesTheServerRunning) {
  struct Case {
    const char* what;
    int signal;  // what ends the job
  };
  for (const Case& c : {Case{"Ctrl+C", SIGINT}, Case{"hangup", SIGHUP}}) {
    SCOPED_TRACE(c.what);
    fs::remove(m_dir.File("server.pid"));
    fs::remove(m_dir.File("setup.pid"));
    int terminal = -1;
    termios modes{};
    cfmakeraw(&modes);
    modes.c_lflag |= ISIG;  // Ctrl+C is the interrupt character, as on a terminal
    modes.c_cc[VINTR] = 0x03;
    const pid_t session = ::forkpty(&terminal, nullptr, &modes, nullptr);
    ASSERT_GE(session, 0);
    if (session == 0) Shell();
    const std::string serverPid = m_dir.File("server.pid"), setupPid = m_dir.File("setup.pid");
    ASSERT_TRUE(WaitFor([&] { return ReadPid(serverPid) > 0 && ReadPid(setupPid) > 0; }));
    const pid_t server = ReadPid(serverPid), setup = ReadPid(setupPid);
    // The setup program leads a process group of its own: the terminal's Ctrl+C, which goes to
    // the foreground job's group, is the installer's alone (whose ending closes the setup program
    // and says so), never a silent end of the settings being edited.
    const auto setupState = StateOf(setup);
    const auto installerState = setupState ? StateOf(setupState->parent) : std::nullopt;
    ASSERT_TRUE(setupState && installerState);
    EXPECT_EQ(setupState->group, setup);
    EXPECT_NE(setupState->group, installerState->group);
    if (c.signal == SIGINT) {
      ASSERT_EQ(::write(terminal, "\x03", 1), 1);
    } else {
      ::close(terminal);
      terminal = -1;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(session, &status, 0), session);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 100 + c.signal) << "the installer did not end by the terminal's signal";
    // The setup program, in the installer's group, ended with it; the signal reached every
    // process of the group at once.
    EXPECT_TRUE(WaitFor([&] { return !Runs(setup); }));
    EXPECT_TRUE(Runs(server)) << "the server the installer started ended with it";
    const auto state = StateOf(server);
    if (state) {
      EXPECT_EQ(state->session, server) << "the server runs in the installer's session";
    }
    if (terminal >= 0) ::close(terminal);
    if (Runs(server)) ::kill(server, SIGKILL);
  }
}

// ---- The matrix: every point where the installer can end, every way it can end -------------
//
// An upgrade over a running server of the installation, made by the installer's own steps in a
// process of its own (the running programs' end, the copying from media with the finishing
// steps, the setup program, Exit), as the window and the batch mode make them. The programs are
// stand-ins that write down what they are: the server records its process id and the settings
// it started with; the setup program sets another network port at once (its OK) and stays open.
// Root's server is the service of a service manager's stand-in ("systemctl" first on PATH) that
// runs it as systemd runs the unit: started in a session of its own, ended with SIGTERM, a
// restart only when asked, "try-restart" only while it runs. A user's installer runs as the
// foreground job of a terminal (a pseudo-terminal, see above).
//
// At one point the installer ends in one way; once everything it left behind has settled, one
// server of the installation runs, with the settings its Server.ini holds then, and nothing else
// of the test's programs runs (no setup program, no guard, no service manager call).

enum class Way { Hup, Term, Int, Kill, DisplayLoss, CtrlC, Hangup, None };
struct Cell;
void PrintTo(const Cell& cell, std::ostream* out);

const char* WayName(Way way) {
  switch (way) {
    case Way::Hup: return "SIGHUP";
    case Way::Term: return "SIGTERM";
    case Way::Int: return "SIGINT";
    case Way::Kill: return "SIGKILL";
    case Way::DisplayLoss: return "the display's loss";
    case Way::CtrlC: return "the terminal's Ctrl+C";
    case Way::Hangup: return "the terminal's hangup";
    case Way::None: return "not ended";
  }
  return "?";
}

// What else happens around the installer: nothing; a plain user's server takes the UPS port while
// the service restarts (between its stop and its start) and keeps it; the UPS port's device
// appears only once the installer asks whether the service's server holds it (or once the
// installer has ended).
enum class Around { Nothing, UsersServerTakesThePort, DeviceAppearsLate, ClientBehindTheServer };

struct Cell {
  bool root;
  std::string point;
  Way way;
  Around around = Around::Nothing;
  std::string Name() const {
    std::string name = std::string(root ? "root" : "user") + ", " + point + ", " + WayName(way);
    if (around == Around::UsersServerTakesThePort) name += ", a user's server takes the port";
    if (around == Around::DeviceAppearsLate) name += ", the device appears late";
    if (around == Around::ClientBehindTheServer) name += ", client.ini behind Server.ini";
    return name;
  }
};
void PrintTo(const Cell& cell, std::ostream* out) { *out << cell.Name(); }

// Every process whose command line or environment names `folder`: the stand-ins, a service
// manager call, the installer's guard (started with the test's PATH).
std::vector<pid_t> ProcessesNaming(const std::string& folder) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || pid == ::getpid()) continue;
    const std::string words = ProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    const bool ours = words.find(folder) != std::string::npos ||
                      ProcFile("/proc/" + std::to_string(pid) + "/environ").find(folder) != std::string::npos;
    if (ours && Runs(pid)) found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

class InstallerEndsTest : public ::testing::Test {
 protected:
  void Arrange(bool root, Around around = Around::Nothing) {
    m_marks = m_dir.File("marks");
    m_target = m_dir.File("gridwarden");
    m_media = m_dir.File("media");
    m_state = m_dir.File("service");
    m_port = m_dir.File("dev/ttyUPS");
    m_around = around;
    fs::create_directories(m_marks);
    fs::create_directories(m_state);
    fs::create_directories(m_dir.File("dev"));
    if (around != Around::DeviceAppearsLate) std::ofstream(m_port) << "";
    // The server writes down its settings, then itself; it waits for its UPS port's device and
    // holds it (the flock every server takes), or ends at once when another process holds it.
    const std::string server = "#!/bin/bash\ncp '" + m_target + "/Server/Server.ini' '" + m_marks +
                               "/settings.'$$\necho $$ >> '" + m_marks + "/servers'\nwhile [ ! -e '" + m_port +
                               "' ]; do sleep 0.05; done\nexec 8<>'" + m_port + "'\nflock -n 8 || exit 1\necho > '" + m_marks +
                               "/holds.'$$\nexec -a '" +
                               m_marks + "/gwserver-stand-in' sleep 600\n";
    // The setup program's OK comes at once; then it is open (its process id written down). Its
    // write of Server.ini is its own, as the setup program's is: an end asked for meanwhile (the
    // installer closing it) comes once the write is whole, never leaving the write to a child
    // that outlives the program and lands after the installer has judged the settings.
    const std::string setup = "#!/bin/bash\ntrap 'exit 143' TERM\nsed -i 's/^ListeningPort=61640\\r*$/ListeningPort=61641/' '" +
                              m_target + "/Server/Server.ini'\ntrap - TERM\necho $$ > '" + m_marks + "/setup.pid'\nexec -a '" +
                              m_marks + "/svconfig-stand-in' sleep 600\n";
    // A plain user's server: it waits for the port, takes it, then writes its process id down.
    m_dir.Write("users-server", "#!/bin/bash\nexec 8<>'" + m_port + "'\nflock -w 60 8 || exit 1\necho $$ > '" +
                                    m_state + "/intruder.new'\nmv '" + m_state + "/intruder.new' '" + m_state +
                                    "/intruder'\nexec -a '" + m_marks + "/users-server' sleep 600\n");
    fs::permissions(m_dir.File("users-server"), fs::perms::owner_all);
    m_dir.Write("media/Server/gwserver", server);
    m_dir.Write("media/Server/svconfig", setup);
    m_dir.Write("media/Document/README", "readme");
    m_dir.Write("media/Client/gward", "client");
    m_dir.Write("media/INSTALL.PRO", "gwserver /%Server\nsvconfig /%Server\ngward /%Client\nREADME /%Document\n");
    m_dir.Write("gridwarden/Server/gwserver", server);
    std::string settings = ServerIniText("WARDEN1");
    const auto port = settings.find("ListeningPort=63333");
    settings.replace(port, 19, "ListeningPort=61640");
    m_dir.Write("gridwarden/Server/Server.ini", settings);
    // The client's file of the installation as it stands: on the server's port.
    CopyFailure failure;
    fs::create_directories(m_target + "/Client");
    EXPECT_EQ(CreateSettingsFile(m_target, SettingsFile::Client, std::string("WARDEN1"), failure), SettingsWrite::Written);
    // The administrator moved the server to another port since: the client's file still names
    // the old one, and the installation brings it up to date.
    if (around == Around::ClientBehindTheServer) {
      settings.replace(settings.find("ListeningPort=61640"), 19, "ListeningPort=61642");
      m_dir.Write("gridwarden/Server/Server.ini", settings);
    }
    for (const char* file : {"media/Server/gwserver", "media/Server/svconfig", "gridwarden/Server/gwserver"})
      fs::permissions(m_dir.File(file), fs::perms::owner_all);
    // The service manager's stand-in; a process that dies shows as a zombie until it is
    // collected, which counts as gone.
    m_dir.Write("bin/systemctl",
                "#!/bin/sh\nS='" + m_state + "'\nT='" + m_target + "'\n"
                // One call at a time, as the service manager runs one job of a unit at a time.
                "exec 9>\"$S/lock\"; flock 9\necho \"$*\" >> \"$S/calls\"\n"
                "alive() { [ -r /proc/$1/stat ] && ! awk '{exit ($3==\"Z\")?0:1}' /proc/$1/stat; }\n"
                "running() { [ -s \"$S/pid\" ] && alive \"$(cat \"$S/pid\")\"; }\n"
                "start() {\n"
                "  if [ -f \"$S/refuse-start\" ]; then rm -f \"$S/refuse-start\"; return 1; fi\n"
                // A plain user's server takes the port between the stop and the start (the wait
                // for it is a hang guard).
                "  if [ -f \"$S/intrude\" ]; then rm -f \"$S/intrude\"\n"
                "    '" + m_dir.File("users-server") + "' </dev/null >/dev/null 2>&1 9>&- &\n"
                "    n=0; while [ ! -s \"$S/intruder\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done\n"
                "  fi\n"
                "  (cd \"$T/Server\" && exec setsid \"$T/Server/gwserver\" </dev/null >/dev/null 2>&1 9>&-) &\n"
                "  echo $! > \"$S/pid\"\n"
                "}\n"
                "stop() {\n"
                "  if running; then p=$(cat \"$S/pid\"); kill -TERM $p; n=0\n"
                "    while alive $p && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; fi\n"
                "  rm -f \"$S/pid\"\n"
                "}\n"
                "case \"$1\" in\n"
                "  start) running || start; exit $? ;;\n"
                "  stop) stop ;;\n"
                "  restart) stop; start; exit $? ;;\n"
                "  try-restart) if running; then stop; start; exit $?; fi ;;\n"
                "  is-active) running; exit $? ;;\n"
                "  is-failed) exit 1 ;;\n"
                "esac\nexit 0\n");
    fs::permissions(m_dir.File("bin/systemctl"), fs::perms::owner_all);
    m_root = root;
  }

  void TearDown() override {
    for (const pid_t pid : ProcessesNaming(m_dir.Path())) ::kill(pid, SIGKILL);  // the test's own stand-ins
    for (const char* key : {"InstallDirectory", "StateDirectory"}) ProfileDeleteKey("Gridwarden", key);
  }

  SystemLocations Locations() const {
    SystemLocations l;
    l.forEveryUser = m_root;
    l.applications = m_dir.File("system/applications");
    l.desktopDirectories = m_dir.File("system/desktop-directories");
    l.mergedMenus = m_dir.File("system/menus");
    if (m_root) {
      l.systemdUnits = m_dir.File("system/units");
    } else {
      l.autostart = m_dir.File("system/autostart");
      l.stateDirectory = m_dir.File("system/state/gridwarden");
    }
    return l;
  }

  // Process `pid` runs and holds the UPS port: the port is locked, and by the server, which
  // says so once it has the lock (it takes it with flock(1), whose process the table names).
  bool HoldsPort(pid_t pid) const {
    return Runs(pid) && FlockHolder(m_port) > 0 && fs::exists(m_marks + "/holds." + std::to_string(pid));
  }

  // Server `pid` has come to rest: it wrote down what it started with and that it holds the port,
  // then became its long sleep (or it has ended). One on its way there is neither settled nor wrong.
  bool AtRest(pid_t pid) const {
    return !Runs(pid) || ProcFile("/proc/" + std::to_string(pid) + "/cmdline").starts_with(m_marks + "/gwserver-stand-in");
  }

  // Every server started since the test began, and what became of it: for a failure's message.
  std::string ServersStarted() const {
    std::string told = "servers started:";
    std::ifstream in(m_marks + "/servers");
    for (pid_t pid = 0; in >> pid;) {
      const std::string id = std::to_string(pid);
      told += " " + id + " (" + (Runs(pid) ? "runs" : "gone") +
              (fs::exists(m_marks + "/holds." + id) ? ", held the port" : ", never held the port") + ")";
    }
    return told + "; ";
  }

  std::vector<pid_t> Servers() const {
    std::vector<pid_t> running;
    std::ifstream in(m_marks + "/servers");
    for (pid_t pid = 0; in >> pid;)
      if (Runs(pid)) running.push_back(pid);
    return running;
  }

  // The installer's process: the upgrade's steps, ended at `cell`'s point in its way. Never returns.
  [[noreturn]] void Installer(const Cell& cell, int notify) {
    const std::string path = m_dir.File("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ::setenv("PATH", path.c_str(), 1);
    std::atomic<bool> fired{false};
    // Ends the installer here when this is the cell's point. A service manager's call has
    // returned: the installer goes on as it would while the signal is on its way. Elsewhere it
    // goes no further.
    const bool call = cell.point == "stop" || cell.point == "daemon-reload" || cell.point == "enable" ||
                      cell.point == "restart" || cell.point == "try-restart" || cell.point == "is-active";
    auto at = [&, call](const std::string& point) {
      if (point != cell.point || fired.exchange(true)) return;
      auto raise = [call](int signal) {
        ::kill(::getpid(), signal);
        if (!call) {
          for (;;) ::pause();
        }
      };
      switch (cell.way) {
        case Way::Hup: raise(SIGHUP); return;
        case Way::Term: raise(SIGTERM); return;
        case Way::Int: raise(SIGINT); return;
        case Way::Kill: raise(SIGKILL); return;
        case Way::DisplayLoss: std::exit(1);
        case Way::None: return;
        case Way::CtrlC:
        case Way::Hangup: {
          const char byte = 1;
          if (::write(notify, &byte, 1) != 1) ::_exit(90);
          for (;;) ::pause();  // until the terminal's signal ends the installer
        }
      }
    };
    class Actions : public RealSystemActions {
     public:
      Actions(std::function<void(const std::string&)> at, std::string marks) : m_at(std::move(at)), m_marks(std::move(marks)) {}
      int ControlService(const std::vector<std::string>& arguments) override {
        const int status = RealSystemActions::ControlService(arguments);
        if (!arguments.empty()) m_at(arguments.front());
        return status;
      }
      // Only the test's stand-ins (whose command lines name the test's folder).
      int SendSignal(pid_t pid, int signal) override {
        // A process in the middle of its exec shows no command line for a moment: read again
        // before taking it as none of the test's.
        std::string words = ProcFile("/proc/" + std::to_string(pid) + "/cmdline");
        for (int tries = 0; words.empty() && Runs(pid) && tries < 200; ++tries) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          words = ProcFile("/proc/" + std::to_string(pid) + "/cmdline");
        }
        const auto state = StateOf(pid);
        const bool child = state && state->parent == ::getpid();  // its command line may be changing
        if (!child && words.find(m_marks) == std::string::npos) return EPERM;
        return RealSystemActions::SendSignal(pid, signal);
      }
      int ShutdownSystem() override { return EPERM; }

     private:
      std::function<void(const std::string&)> m_at;
      std::string m_marks;
    } actions(at, m_dir.Path());
    class User : public FinishingUser {
     public:
      explicit User(std::function<void(const std::string&)> at) : m_at(std::move(at)) {}
      bool AskYesNo(const std::string&) override {
        m_at("start question");
        return true;
      }
      void ShowCritical(const std::string& text) override { Told(text); }
      void ShowWarning(const std::string& text) override { Told(text); }
      void Note(const std::string&) override {}
      void ShowClosing() override {}
      std::string marks;

     private:
      void Told(const std::string& text) const { std::ofstream(marks + "/told", std::ios::app) << text << "\n"; }
      std::function<void(const std::string&)> m_at;
    } user(at);
    user.marks = m_marks;
    class Observer : public CopyObserver {
     public:
      explicit Observer(std::function<void(const std::string&)> at) : m_at(std::move(at)) {}
      void SetStatus(const std::string&) override {}
      void SetCompletion(const std::string&) override {}
      void SetProgress(int) override { m_at("copying"); }
      CopyErrorAnswer OnCopyError(const std::string&, const std::string&, const CopyFailure&) override {
        return CopyErrorAnswer::Exit;
      }
      void OnProfileMissing() override {}
      void OnRefusedLine(const ProfileEntry&) override {}

     private:
      std::function<void(const std::string&)> m_at;
    } observer(at);

    FinishingSetup setup;
    setup.locations = Locations();
    setup.actions = &actions;
    setup.computerName = [] { return std::optional<std::string>("WARDEN1"); };
    setup.serviceSettle = std::chrono::milliseconds(0);
    // The service's server holds the UPS port: the stand-in the service manager runs now.
    setup.upsWatchGap = [this](const std::string&) -> std::string {
      if (HoldsPort(ReadPid(m_state + "/pid"))) return "";
      if (!fs::exists(m_port)) return "the UPS port is not there";
      return FlockHolder(m_port) > 0 ? "the UPS port is held by another process" : "the UPS port is not held";
    };
    // A device that appears late has all the time it needs; a holder that never leaves the port
    // keeps the service's server from it however long the wait.
    setup.serviceWait =
        m_around == Around::UsersServerTakesThePort ? std::chrono::seconds(2) : std::chrono::seconds(60);
    setup.installerProgram = [] { return std::string(GWINSTALL_PROGRAM); };
    ComponentSelection selection;
    for (int i = 0; i < kChoosableComponents; ++i) selection.Set(static_cast<Component>(i), i <= 1);
    InstallFinisher finisher(std::move(setup), user);
    finisher.ServerEnded(m_root ? ServerBefore::Service : ServerBefore::Program, m_target);
    if (m_root) {
      (void)actions.ControlService({"stop", kServerUnitName});
    } else {
      const pid_t old = ReadPid(m_marks + "/old-server.pid");
      if (actions.SendSignal(old, SIGTERM) == 0) WaitFor([&] { return !Runs(old); });
      at("server's end");
    }
    CopyRequest request;
    request.profilePath = m_media + "/INSTALL.PRO";
    request.source = m_media;
    request.target = m_target;
    request.selection = selection;
    request.finishing = &finisher;
    CopyInstallFiles(request, observer);
    if (finisher.SetupProgramRunning()) {
      WaitFor([&] { return ReadPid(m_marks + "/setup.pid") > 0; });
      at("setup open");
      // The administrator closes the setup program, the port changed.
      ::kill(ReadPid(m_marks + "/setup.pid"), SIGTERM);
      WaitFor([&] { return !finisher.SetupProgramRunning(); });
    }
    at("Exit");
    finisher.FinishInstallation(m_target, selection);
    ::_exit(finisher.Failed() ? 2 : 0);
  }

  // Runs one cell; "" when what it leaves is right, else what is wrong.
  std::string RunCell(const Cell& cell) {
    Arrange(cell.root, cell.around);
    if (cell.root) {
      // The service runs before the installation.
      const pid_t call = SpawnProgram(m_dir.File("bin/systemctl"), {"start", kServerUnitName});
      if (WaitForProgram(call) != 0) return "the service's stand-in did not start";
    } else {
      const pid_t old = SpawnProgram(m_target + "/Server/gwserver", {}, m_target + "/Server");
      std::ofstream(m_marks + "/old-server.pid") << old;
    }
    // The server runs as the installation finds one: it holds the UPS port and has come to rest
    // (without the port's device, it waits for it). One still on its way, ended meanwhile, could
    // leave its lock-taking child holding the port a moment longer than itself.
    const bool waitsForDevice = cell.around == Around::DeviceAppearsLate;
    if (!WaitFor([&] {
          const std::vector<pid_t> servers = Servers();
          return servers.size() == 1 && (waitsForDevice || (HoldsPort(servers.front()) && AtRest(servers.front())));
        }))
      return "no server ran before the installation";
    if (cell.around == Around::UsersServerTakesThePort) std::ofstream(m_state + "/intrude") << "once";
    // The service's start after the copying fails once: the question whether to start it comes.
    if (cell.point == "start question") std::ofstream(m_state + "/refuse-start") << "once";
    int notify[2];
    if (::pipe(notify) != 0) return "no pipe";
    pid_t installer = 0;
    int terminal = -1;
    if (cell.root) {
      installer = ::fork();
      if (installer == 0) {
        ::close(notify[0]);
        Installer(cell, notify[1]);
      }
    } else {
      termios modes{};
      cfmakeraw(&modes);
      modes.c_lflag |= ISIG;
      modes.c_cc[VINTR] = 0x03;
      installer = ::forkpty(&terminal, nullptr, &modes, nullptr);
      if (installer == 0) {
        ::close(notify[0]);
        m_job = [this, cell, fd = notify[1]] { Installer(cell, fd); };
        Shell(m_job);
      }
    }
    ::close(notify[1]);
    if (installer < 0) return "no installer";
    if (cell.way == Way::CtrlC || cell.way == Way::Hangup) {
      char byte = 0;
      if (::read(notify[0], &byte, 1) == 1) {
        if (cell.way == Way::CtrlC) {
          if (::write(terminal, "\x03", 1) != 1) return "Ctrl+C not written";
        } else {
          ::close(terminal);
          terminal = -1;
        }
      }
    }
    ::close(notify[0]);
    int status = 0;
    const bool ended = WaitFor([&] {
      // The device appears once the installer asks about the service's server.
      if (cell.around == Around::DeviceAppearsLate && !fs::exists(m_port) &&
          m_dir.Read("service/calls").find("is-active") != std::string::npos)
        std::ofstream(m_port) << "";
      return ::waitpid(installer, &status, WNOHANG) == installer;
    }, std::chrono::seconds(120));
    if (terminal >= 0) ::close(terminal);
    // Ended before it asked: the device appears all the same.
    if (cell.around == Around::DeviceAppearsLate && !fs::exists(m_port)) std::ofstream(m_port) << "";
    if (!ended) {
      ::kill(installer, SIGKILL);
      ::waitpid(installer, &status, 0);
      return "the installer did not end";
    }
    if (cell.around == Around::UsersServerTakesThePort) {
      // The installation cannot end as it should: it fails and says that the UPS is not watched;
      // the user's server holds the port, the service's server does not.
      std::string wrong;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 2) wrong += "the installer did not fail; ";
      const std::string told = m_dir.Read("marks/told");
      if (told.find("The UPS is not watched") == std::string::npos && told.find("the UPS is not watched") == std::string::npos)
        wrong += "the installer said: " + told + "; ";
      if (!Runs(ReadPid(m_state + "/intruder")) || FlockHolder(m_port) <= 0) wrong += "no user's server holds the port; ";
      if (HoldsPort(ReadPid(m_state + "/pid"))) wrong += "the service's server holds the port; ";
      if (!wrong.empty()) wrong += "the service manager was asked: " + m_dir.Read("service/calls");
      return wrong;
    }
    // Settled: nothing of the test's runs but servers (a guard, a service manager call, a setup
    // program may take their time; a hang guard, not a measure).
    auto others = [&] {
      std::vector<pid_t> rest = ProcessesNaming(m_dir.Path());
      const std::vector<pid_t> servers = Servers();
      rest.erase(std::remove_if(rest.begin(), rest.end(),
                                [&](pid_t pid) { return std::find(servers.begin(), servers.end(), pid) != servers.end(); }),
                 rest.end());
      return rest;
    };
    // A guard's start may come a moment after everything else has gone: settled means a server
    // runs too, every server has come to rest, and so it stays, with no further call of the
    // service manager, over a while (or the hang guard ends the wait, and the checks below say
    // what is wrong).
    const auto settled = [&] {
      const std::vector<pid_t> servers = Servers();
      return others().empty() && !servers.empty() &&
             std::all_of(servers.begin(), servers.end(), [&](pid_t pid) { return AtRest(pid); });
    };
    WaitFor([&] {
      if (!settled()) return false;
      const std::string calls = m_dir.Read("service/calls");
      std::this_thread::sleep_for(std::chrono::seconds(2));
      return settled() && m_dir.Read("service/calls") == calls;
    }, std::chrono::seconds(90));
    std::string wrong;
    for (const pid_t pid : others()) {
      std::string words = ProcFile("/proc/" + std::to_string(pid) + "/cmdline");
      std::replace(words.begin(), words.end(), '\0', ' ');
      wrong += "still runs: " + words + "; ";
    }
    const std::vector<pid_t> servers = Servers();
    if (servers.size() != 1) {
      wrong += std::to_string(servers.size()) + " servers run; " + ServersStarted() +
               "the installer (a user's: its terminal's shell, 100 + the signal that ended it) " +
               (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exited " + std::to_string(WEXITSTATUS(status))) + "; ";
    } else {
      const pid_t server = servers.front();
      const std::string settings = m_dir.Read("gridwarden/Server/Server.ini");
      const std::string startedWith = m_dir.Read("marks/settings." + std::to_string(server));
      const auto port = [](const std::string& text, const std::string& key) {
        const auto at = text.find(key);
        return at == std::string::npos ? std::string("none") : text.substr(at + key.size(), 5);
      };
      if (startedWith != settings)
        wrong += "the server runs with other settings than the installation's (it started on port " +
                 port(startedWith, "ListeningPort=") + ", Server.ini names " + port(settings, "ListeningPort=") + "); ";
      if (!HoldsPort(server)) {
        wrong += "the server does not hold the UPS port (it runs: " + std::string(Runs(server) ? "yes" : "no") +
                 ", the port's lock holder: " + std::to_string(FlockHolder(m_port)) + ", it wrote that it holds it: " +
                 (fs::exists(m_marks + "/holds." + std::to_string(server)) ? "yes" : "no") + "); ";
      }
      // The client's file follows its server: it names the port the server listens on.
      const std::string client = m_dir.Read("gridwarden/Client/client.ini");
      if (port(client, "Connect Port=") != port(settings, "ListeningPort="))
        wrong += "client.ini names port " + port(client, "Connect Port=") + ", Server.ini " +
                 port(settings, "ListeningPort=") + "; ";
    }
    if (!wrong.empty() && cell.root) wrong += "the service manager was asked: " + m_dir.Read("service/calls");
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
      // The user's first server, this test's child, ended by the installer.
    }
    return wrong;
  }

  // The terminal's session leader for a user's installer (see InstallerOnATerminalTest::Shell).
  [[noreturn]] static void Shell(const std::function<void()>& job) {
    sigset_t hangup, previous;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangup, &previous);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setpgid(0, 0);
      sigprocmask(SIG_SETMASK, &previous, nullptr);
      job();
      ::_exit(0);
    }
    ::setpgid(child, child);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(STDIN_FILENO, child);
    for (;;) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child)
        ::_exit(WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status));
      const timespec poll{0, 20'000'000};
      if (::sigtimedwait(&hangup, nullptr, &poll) == SIGHUP) ::kill(-child, SIGHUP);
    }
  }

  test::TempDir m_dir;
  std::string m_marks, m_target, m_media, m_state, m_port;
  bool m_root = false;
  Around m_around = Around::Nothing;
  std::function<void()> m_job;
};

class InstallerEndsMatrix : public InstallerEndsTest, public ::testing::WithParamInterface<Cell> {};

TEST_P(InstallerEndsMatrix, OneServerWithTheInstallationsSettingsRunsAfterwardsAndNothingElse) {
  const Cell& cell = GetParam();
  const std::string wrong = RunCell(cell);
  EXPECT_EQ(wrong, "") << cell.Name();
}

std::vector<Cell> Cells() {
  std::vector<Cell> cells;
  for (const char* point : {"stop", "copying", "daemon-reload", "enable", "restart", "setup open", "Exit",
                            "is-active", "try-restart", "start question"})
    for (const Way way : {Way::Hup, Way::Term, Way::Int, Way::Kill, Way::DisplayLoss}) cells.push_back({true, point, way});
  for (const char* point : {"server's end", "copying", "setup open", "Exit"})
    for (const Way way : {Way::Hup, Way::Term, Way::Int, Way::Kill, Way::DisplayLoss, Way::CtrlC, Way::Hangup})
      cells.push_back({false, point, way});
  // Around an installation that is not ended: a user's server that takes the port during the
  // service's restart; a device that appears late, the installation not ended, or ended after the
  // setup program's OK.
  cells.push_back({true, "none", Way::None, Around::UsersServerTakesThePort});
  cells.push_back({true, "none", Way::None, Around::DeviceAppearsLate});
  for (const Way way : {Way::Kill, Way::Term}) cells.push_back({true, "setup open", way, Around::DeviceAppearsLate});
  // The client's file behind its server: whatever step the installer is killed at, it follows.
  for (const char* point : {"stop", "copying", "daemon-reload", "enable", "restart"})
    cells.push_back({true, point, Way::Kill, Around::ClientBehindTheServer});
  for (const char* point : {"server's end", "copying"}) cells.push_back({false, point, Way::Kill, Around::ClientBehindTheServer});
  cells.push_back({true, "stop", Way::Term, Around::ClientBehindTheServer});
  return cells;
}

std::string CellTestName(const ::testing::TestParamInfo<Cell>& info) {
  std::string name;
  bool upper = true;
  for (const char c : info.param.Name()) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else if (c == '+') {
      name += "Plus";
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPointEveryWay, InstallerEndsMatrix, ::testing::ValuesIn(Cells()), CellTestName);

}  // namespace
}  // namespace gw::install
