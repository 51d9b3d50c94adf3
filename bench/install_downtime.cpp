// The service's downtime in a windowed upgrade: the installer's windows (offscreen) upgrade an
// installation whose service runs, and the administrator keeps the setup program open for a
// while (30 s unless given: install_downtime SECONDS). The service manager is a stand-in that
// notes when it was asked to stop and to start the service; the setup program is a `sleep` of
// that length. Prints the time the service was down, the time the setup program was open, and
// the stand-in's calls. Everything it writes lies in a temporary folder; nothing of the machine
// is stopped, started or signalled.
#include "ProcFixture.h"
#include "install/DesktopObjects.h"
#include "install/Finishing.h"
#include "install/window/InstallWindow.h"
#include "platform/Process.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Call {
  Clock::time_point at;
  std::string what;
};
// Every read and write of g_calls takes this lock, since the calls are noted from inside the
// installer while Asked and main read them.
std::mutex g_mutex;
std::vector<Call> g_calls;

// Notes the service manager's calls; signals nothing, shuts nothing down.
class StandInActions : public gw::SystemActions {
 public:
  // Returning EPERM makes any signal or shutdown fail, so nothing of the machine is touched.
  int SendSignal(pid_t, int) override { return EPERM; }
  int ShutdownSystem() override { return EPERM; }
  // Joins the arguments, so {"stop", unit} becomes "stop unit", the text that Asked and the
  // summary compare against; returning 0 lets the installer take every call as successful.
  int ControlService(const std::vector<std::string>& arguments) override {
    std::string what;
    for (const std::string& word : arguments) what += (what.empty() ? "" : " ") + word;
    std::lock_guard lock(g_mutex);
    g_calls.push_back({Clock::now(), what});
    return 0;
  }
};

// Compares whole texts, so "stop x" does not match "stop x.service".
bool Asked(const std::string& what) {
  std::lock_guard lock(g_mutex);
  for (const Call& call : g_calls)
    if (call.what == what) return true;
  return false;
}

// Hidden windows are skipped, so a dialog already closed is never pressed again.
QWidget* VisibleDialog(int id) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && gw::QueryWindowId(w) == id) return w;
  return nullptr;
}

// The command is posted, not sent, so the dialog handles it in its own turn of the event loop, as
// if the button had been clicked.
void Press(QWidget* dialog, int button) {
  gw::PostMsg(dialog, gw::WM_COMMAND, gw::MpFrom2Short(static_cast<std::uint16_t>(button), 0),
              gw::MpFrom2Short(gw::CMDSRC_PUSHBUTTON, 0));
}

// The step returns false while the dialog is not shown, so the timer tries it again on its next
// tick; it returns true once pressed, and the step is dropped.
std::function<bool()> PressOn(int id, int button) {
  return [id, button] {
    QWidget* dialog = VisibleDialog(id);
    if (dialog == nullptr) return false;
    Press(dialog, button);
    return true;
  };
}

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, which makes the setup program a sleep of 0
  // seconds.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  std::string pattern = (fs::temp_directory_path() / "install-downtime-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string root = pattern;
  // Every folder the installer writes outside its target, and every command it could run, are the
  // bench's own.
  ::setenv("GRIDWARDEN_SYSTEM_ROOT", (root + "/system").c_str(), 1);
  ::setenv("GRIDWARDEN_PROFILE", (root + "/profile.ini").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The runtime folder is made owner-only, as a runtime directory must be.
  fs::create_directories(root + "/runtime");
  fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
  // A systemctl that only exits 0 comes first in PATH, so any systemctl run as a command finds it
  // instead of the machine's.
  Write(root + "/bin/systemctl", "#!/bin/sh\nexit 0\n");
  fs::permissions(root + "/bin/systemctl", fs::perms::owner_all, fs::perm_options::replace);
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (root + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  // Must come before any installer code runs, so that every service call reaches StandInActions.
  gw::ReplaceSystemActions(std::make_unique<StandInActions>());

  // The media, and the installation of root whose service runs its server.
  const std::string media = root + "/media";
  const std::string target = root + "/opt/gridwarden";
  for (const char* file : {"Client/gward", "Server/gwserver", "Server/svconfig", "Drivers/q1line.drv", "Document/README"})
    Write(media + "/" + file, std::string("new ") + file);
  Write(media + "/INSTALL.PRO", "gward /%Client\ngwserver /%Server\nsvconfig /%Server\nq1line.drv /%Drivers\nREADME /%Document\n");
  Write(target + "/Server/gwserver", "old server");
  // The profile names the target, so the installer finds the existing installation to upgrade.
  Write(target + "/profile.ini", "[Gridwarden]\nInstallDirectory=" + target + "\n");
  gw::install::FinishingSetup finishing;
  finishing.locations = gw::install::CurrentSystemLocations(true);
  finishing.computerName = [] { return std::optional<std::string>("WARDEN1"); };
  // If the unit text cannot be made, value_or writes an empty unit file.
  Write(finishing.locations.systemdUnits + "/" + gw::install::kServerUnitName,
        gw::install::ServerUnitText(gw::install::ShippedServerUnit(), target).value_or(""));
  // The fake process tree holds one server running the target's gwserver inside the service's
  // cgroup, so the installer sees the service's server as running.
  const gw::test::ProcFixture proc(root + "/proc");
  const pid_t server = gw::test::kFirstFakePid + 6;
  proc.Add(gw::test::FakeProcess(server).Program(target + "/Server/gwserver"));
  Write(proc.Dir(server) + "/cgroup", std::string("0::/system.slice/") + gw::install::kServerUnitName + "\n");
  const std::string serverDir = proc.Dir(server);

  Clock::time_point setupStarted{}, setupEnded{};
  pid_t setup = 0;
  // Only the svconfig command really runs, as a sleep of the given length whose start is timed;
  // every other command gets the pid 4242 and runs nothing. command must not be empty.
  finishing.startProgram = [&](const std::vector<std::string>& command) -> pid_t {
    if (command.back() != target + "/Server/svconfig") return 4242;
    setupStarted = Clock::now();
    setup = gw::SpawnProgram("sleep", {std::to_string(seconds)});
    return setup;
  };

  QApplication qt(argc, argv);
  std::string error;
  if (!gw::LoadProgramResources("install", &error)) {
    std::fprintf(stderr, "install_downtime: %s\n", error.c_str());
    return 1;
  }
  SelectUtilityCopy(UtilityCopy::Installer);
  // The low four bits of the style pick the button set: yes/no boxes get Yes, all others OK.
  gw::SetMessageBoxSink([](const gw::MessageBoxRequest& request) {
    return (request.style & 0xF) == gw::MB_YESNO ? int(gw::MBID_YES) : int(gw::MBID_OK);
  });

  InstallerStart start;
  start.mediaFolder = media;
  start.procRoot = proc.Root();
  start.self = server + 99;
  start.finishing = finishing;
  // The stand-in's stop ends the server.
  start.endWait = {50, std::chrono::milliseconds(20), [&](std::chrono::milliseconds interval) {
                     if (Asked(std::string("stop ") + gw::install::kServerUnitName)) fs::remove_all(serverDir);
                     std::this_thread::sleep_for(interval);
                   }};

  const int closing = IsLargeScreen() ? IDD_CLOSING_LARGE : IDD_CLOSING_SMALL;
  // The steps run strictly in order; each returns true when done and false to be tried again on
  // the next tick.
  std::deque<std::function<bool()>> steps = {
      [] { return Installer().client && gw::PostMsg(Installer().client, gw::WM_COMMAND, gw::MpFrom2Short(IDM_INSTALL, 0)); },
      PressOn(IDD_RUNNING_PROGRAMS, gw::DID_OK),
      PressOn(IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL, DID_NEXT),
      PressOn(IDD_LICENSE, DID_YES),
      [&] {
        QWidget* dialog = VisibleDialog(IDD_DIRECTORY);
        if (dialog == nullptr) return false;
        gw::SetWindowText(gw::WindowFromId(dialog, ID_TARGET_FIELD), target);
        Press(dialog, DID_FORWARD);
        return true;
      },
      PressOn(IDD_COMPONENTS, DID_FORWARD),
      // The administrator closes the setup program, then presses Exit.
      [&] {
        // waitpid with WNOHANG returns 0 while the sleep still runs; only after it has ended is
        // the end time taken.
        if (!Installer().done || setup <= 0) return false;
        if (::waitpid(setup, nullptr, WNOHANG) == 0) return false;
        setupEnded = Clock::now();
        return true;
      },
      [&] {
        // Presses Cancel on the directory dialog while it is shown, and counts the step done only
        // once the closing dialog appears.
        if (VisibleDialog(closing) != nullptr) return true;
        if (QWidget* dialog = VisibleDialog(IDD_DIRECTORY)) Press(dialog, gw::DID_CANCEL);
        return false;
      },
      PressOn(closing, gw::DID_OK),
  };
  QTimer timer;
  // Each tick runs as many steps as are ready, stopping at the first that returns false.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    while (!steps.empty() && steps.front()()) steps.pop_front();
  });
  timer.start(20);
  // RunInstaller runs the event loop in which the timer fires, and returns when the installer
  // ends.
  const int status = RunInstaller(start);

  std::vector<Call> calls;
  {
    std::lock_guard lock(g_mutex);
    calls = g_calls;
  }
  // stopped is the first "stop" call; startedAgain is the first start or restart after it.
  // Example: "stop unit" at 2.0 s and "start unit" at 33.5 s give 31.50 s down.
  Clock::time_point stopped{}, startedAgain{};
  for (const Call& call : calls) {
    if (call.what.rfind("stop ", 0) == 0 && stopped == Clock::time_point{}) stopped = call.at;
    if ((call.what.rfind("start ", 0) == 0 || call.what.rfind("restart ", 0) == 0) && stopped != Clock::time_point{} &&
        startedAgain == Clock::time_point{})
      startedAgain = call.at;
  }
  // Truncates to whole milliseconds before the division by 1000.
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("installer exit status: %d\n", status);
  // -1.0 means the setup program was never started or was never seen to end.
  std::printf("setup program open: %.1f s\n", setupStarted == Clock::time_point{} || setupEnded == Clock::time_point{}
                                                   ? -1.0
                                                   : ms(setupEnded - setupStarted) / 1000.0);
  if (stopped == Clock::time_point{} || startedAgain == Clock::time_point{}) {
    std::printf("service down: not measured (stopped or started again not seen)\n");
  } else {
    std::printf("service down: %.2f s\n", ms(startedAgain - stopped) / 1000.0);
  }
  // Each call is printed as an offset from the stop, or 0.00 when no stop was seen.
  for (const Call& call : calls)
    std::printf("  %+8.2f s  systemctl %s\n", stopped == Clock::time_point{} ? 0.0 : ms(call.at - stopped) / 1000.0,
                call.what.c_str());
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status == 0 ? 0 : 1;
}
