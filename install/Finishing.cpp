#include "install/Finishing.h"

#include "common/LanLibrary.h"
#include "common/StartProgram.h"
#include "install/InstallSteps.h"
#include "install/ServerGuard.h"
#include "install/UpsWatch.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace gw::install {
namespace {

constexpr const char* kApplication = "Gridwarden";

std::string TodayText() {
  std::tm today{};
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &today) == nullptr) today = std::tm{};
  return FormatInstallDate(today);
}

// Starts `command` (the program last names its folder) with no signal blocked and the default
// action for the common ones, in a session of its own (`ownSession`) or a process group of its
// own, with nothing to read from the installer's terminal. 0 when it could not be started.
pid_t StartDetachedProgram(const std::vector<std::string>& command, bool ownSession) {
  if (command.empty()) return 0;
  const std::string folder = std::filesystem::path(command.back()).parent_path().string();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownSession) {
    flags |= POSIX_SPAWN_SETSID;
  } else {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  std::vector<std::string> store = command;
  std::vector<char*> argv;
  for (std::string& word : store) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool searchPath = command.front().find('/') == std::string::npos;
  const int error = searchPath ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                               : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 && pid > 0 ? pid : 0;
}

// A program of the installation (the setup program), in its folder, in a process group of its
// own: a Ctrl+C on the installer's terminal is the installer's, whose ending closes it and says
// so, never a silent end of the settings being edited (nor does it end it while the installer,
// started with Ctrl+C ignored, goes on). The finisher collects it.
pid_t StartInstalledProgram(const std::vector<std::string>& command) { return StartDetachedProgram(command, false); }

// The server program, started as its autostart entry or the service manager starts it: in a
// session of its own, with nothing to read from the installer's terminal. A Ctrl+C to the
// installer's process group, or the terminal's hangup, is the installer's alone: the UPS stays
// watched whatever ends the installer. Still this process's child, which collects it.
pid_t StartServerProgram(const std::vector<std::string>& command) { return StartDetachedProgram(command, true); }

bool IsServerProgram(const std::vector<std::string>& command) {
  return !command.empty() && std::filesystem::path(command.back()).filename() == "gwserver";
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// How long a server this installer started may take to end before it is started anew.
constexpr int kEndPolls = 200;
constexpr std::chrono::milliseconds kEndPoll{50};

// A word of a command as a shell user types it: in '...' unless it is plain.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-=+,:@") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string ProposedDestination(const SystemLocations& locations) {
  return RecordedInstallation(locations).value_or(DefaultDestination());
}

void UseMediaLanLibrary(const std::string& mediaFolder) {
  std::error_code error;
  const std::string media = std::filesystem::absolute(mediaFolder, error).lexically_normal().string();
  SetLanLibraryName((error ? mediaFolder : media) + "/Server/libgwlan.so");
}

std::string AbsoluteInstallationFolder(const std::string& target) {
  std::error_code error;
  std::string folder = std::filesystem::absolute(target, error).lexically_normal().string();
  if (error) folder = target;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

InstallFinisher::InstallFinisher(FinishingSetup setup, FinishingUser& user) : m_setup(std::move(setup)), m_user(user) {}

InstallFinisher::~InstallFinisher() {
  ClearEnding();
  Disarm();
  for (const pid_t pid : m_children) CollectWhenEnded(pid);
}

std::map<std::string, std::string> ServerSettingsSnapshot(const std::string& target) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  auto read = [&files](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (in) files[path.string()] = std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(target + "/Server", error))
    if (Lower(entry.path().filename().string()) == "server.ini") read(entry.path());
  // A driver's configuration lies in a folder named after the driver.
  for (const char* folder : {"/Server", "/Drivers"}) {
    for (auto it = fs::recursive_directory_iterator(target + folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (it.depth() > 0 && it->is_regular_file(error) && Lower(it->path().extension().string()) == ".drc")
        read(it->path());
    }
    error.clear();
  }
  return files;
}

void InstallFinisher::ArmEnding() {
  if (m_endingSet) return;
  m_endingSet = true;
  SetInstallerEnding([this](int signal) { return EndNow(signal); });
}

void InstallFinisher::ClearEnding() {
  if (!m_endingSet) return;
  m_endingSet = false;
  ClearInstallerEnding();
}

void InstallFinisher::Disarm() {
  if (!m_guardArmed) return;
  m_guardArmed = false;
  m_settingsGuarded = false;
  DisarmServerGuard();
}

bool InstallFinisher::Ended(pid_t pid) {
  if (pid <= 0) return true;
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == 0) return false;
  // Collected now, or no child of this process (then nothing here can tell it runs).
  m_children.erase(std::remove(m_children.begin(), m_children.end(), pid), m_children.end());
  return true;
}

bool InstallFinisher::SetupProgramRunning() {
  std::lock_guard lock(m_serverMutex);
  if (m_setupPid > 0 && Ended(m_setupPid)) {
    m_setupPid = 0;
    if (m_settingsGuarded) ArmSettingsGuard();
  }
  return m_setupPid > 0;
}

bool InstallFinisher::ClientFollows() const {
  if (m_target.empty() || m_clientSettingsWritten) return false;
  if (m_settingsWritten && m_selection.Selected(Component::Client)) return true;
  std::error_code error;
  return std::filesystem::exists(SettingsFilePath(m_target, SettingsFile::Client), error);
}

std::vector<std::string> InstallFinisher::FollowerArguments() const {
  std::string follower = "-";
  std::string computer;
  if (ClientFollows()) {
    const auto name = m_setup.computerName ? m_setup.computerName() : GetLanComputerName();
    if (name) {
      computer = *name;
      follower = m_setup.installerProgram ? m_setup.installerProgram() : InstallerProgramPath();
      if (follower.empty()) follower = "-";
    }
  }
  return {follower, m_target, computer};
}

// The guard's shell: the installer's own program (when one is named: "-" for none) brings the
// client's file up to date with the installation's Server.ini.
constexpr const char* kFollowServer =
    "if [ \"$I\" != - ] && [ -x \"$I\" ]; then \"$I\" --follow-server \"$T\" \"$N\" </dev/null >/dev/null 2>&1; fi; ";

std::vector<std::string> InstallFinisher::FollowingFirst(const std::vector<std::string>& command) const {
  static const std::string kScript = std::string("I=$1; T=$2; N=$3; shift 3; ") + kFollowServer + "exec \"$@\"";
  std::vector<std::string> following = {"/bin/sh", "-c", kScript, "gwinstall-follow"};
  const std::vector<std::string> follower = FollowerArguments();
  following.insert(following.end(), follower.begin(), follower.end());
  following.insert(following.end(), command.begin(), command.end());
  return following;
}

void InstallFinisher::ArmUnitGuard() {
  // What the guard's shell runs once the installer is gone: the service manager's registration of
  // the unit, when the unit is there by then.
  static constexpr const char* kUnitScript =
      "U=$1; shift; [ -f \"$U\" ] || exit 0; \"$@\" daemon-reload; exec \"$@\" enable gwserver.service";
  const std::vector<std::string> manager = Actions().DetachedServiceCommand({});
  if (manager.empty()) return;  // no service manager to call from outside
  ServerGuardArming arming;
  std::vector<std::string> command = {"/bin/sh", "-c", kUnitScript, "gwinstall-unit-guard",
                                      m_setup.locations.systemdUnits + "/" + kServerUnitName};
  command.insert(command.end(), manager.begin(), manager.end());
  command = FollowingFirst(command);
  arming.command = m_setup.guardCommand ? m_setup.guardCommand(command) : command;
  arming.howToStart = std::string("\"systemctl daemon-reload\" and \"systemctl enable --now ") + kServerUnitName + "\"";
  // Signals go to the installer's ending (EndNow), which registers the unit itself.
  arming.restart = [] { return true; };
  std::lock_guard lock(m_serverMutex);
  m_guardArmed = true;
  ArmServerGuard(std::move(arming));
}

void InstallFinisher::ArmSettingsGuard() {
  // What the guard's shell runs: the setup program (when it still is one) ended and waited for,
  // so that Server.ini holds what it wrote; the client's file brought up to date with it by the
  // installer's own program (when one is named: "-" for none); then the server restarted. A
  // process id is used only while it is the program it was.
  static const std::string kEndSetup =
      std::string("case \"$(cat /proc/$S/cmdline 2>/dev/null | tr '\\000' ' ')\" in *svconfig*) kill -TERM \"$S\"; n=0; "
                  "while [ -r /proc/$S/status ] && ! grep -q '^State:[[:space:]]*Z' /proc/$S/status && [ $n -lt 100 ]; do "
                  "sleep 0.1; n=$((n+1)); done;; esac; ") +
      kFollowServer;
  static const std::string kServiceScript = std::string("S=$1; I=$2; T=$3; N=$4; shift 4; ") + kEndSetup + "exec \"$@\"";
  static const std::string kProgramScript =
      std::string("S=$1; I=$2; T=$3; N=$4; P=$5; shift 5; ") + kEndSetup +
      "case \"$(cat /proc/$P/cmdline 2>/dev/null | tr '\\000' ' ')\" in *gwserver*) kill -TERM \"$P\"; n=0; "
      "while [ -e /proc/$P ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n+1)); done;; esac; exec \"$@\"";
  const std::string profile = m_setup.locations.forEveryUser ? InstallationProfilePath(m_target) : std::string();
  // The client's file waits for the end of the installation: should the installer be killed,
  // the guard writes it, as every other ending does (FollowServerQuietly).
  const std::vector<std::string> follow = FollowerArguments();
  const std::string& follower = follow[0];
  const std::string& computer = follow[2];
  ServerGuardArming arming;
  std::vector<std::string> command;
  std::vector<std::string> start;
  if (m_serverThroughService) {
    start = Actions().DetachedServiceCommand({"try-restart", kServerUnitName});
    command = {"/bin/sh", "-c", kServiceScript, "gwinstall-settings-guard", std::to_string(m_setupPid), follower,
               m_target, computer};
  } else {
    start = InstallationProgramCommand(m_target + "/Server/gwserver", profile);
    command = {"/bin/sh", "-c", kProgramScript, "gwinstall-settings-guard", std::to_string(m_setupPid), follower,
               m_target, computer, std::to_string(m_serverPid)};
    arming.folder = m_target + "/Server";
  }
  command.insert(command.end(), start.begin(), start.end());
  arming.command = m_setup.guardCommand ? m_setup.guardCommand(command) : command;
  arming.howToStart = HowToStartServer(m_serverBefore, m_target, m_setup.locations.forEveryUser);
  // Signals go to the installer's ending (EndNow), which this guard leaves to.
  arming.restart = [] { return true; };
  m_guardArmed = true;
  m_settingsGuarded = true;
  ArmServerGuard(std::move(arming));
}

namespace {
std::mutex g_programMutex;
std::string g_installerProgram;
}  // namespace

void RegisterInstallerProgram() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (error || path.ends_with(kDeleted)) path.clear();
  std::lock_guard lock(g_programMutex);
  g_installerProgram = path;
}

std::string InstallerProgramPath() {
  std::lock_guard lock(g_programMutex);
  return g_installerProgram;
}

int FollowServerFromGuard(const std::string& target, const std::string& computerName) {
  CopyFailure failure;
  switch (CreateSettingsFile(target, SettingsFile::Client, computerName, failure)) {
    case SettingsWrite::Written:
    case SettingsWrite::Updated:
    case SettingsWrite::Kept: return 0;
    case SettingsWrite::NoComputerName:
    case SettingsWrite::Failed: break;
  }
  return 1;
}

void InstallFinisher::ServerEnded(ServerBefore before, const std::string& typedTarget) {
  std::unique_lock lock(m_serverMutex);
  m_serverBefore = before;
  if (before == ServerBefore::None) return;
  const std::string target = AbsoluteInstallationFolder(typedTarget);
  m_target = target;
  const bool forEveryUser = m_setup.locations.forEveryUser;
  const std::string profile = forEveryUser ? InstallationProfilePath(target) : std::string();
  ServerGuardArming arming;
  SystemActions* actions = &Actions();
  std::vector<std::string> command;
  if (before == ServerBefore::Service) {
    command = actions->DetachedServiceCommand({"start", kServerUnitName});
  } else {
    command = InstallationProgramCommand(target + "/Server/gwserver", profile);
    arming.folder = target + "/Server";
  }
  if (!command.empty()) command = FollowingFirst(command);
  arming.command = m_setup.guardCommand ? m_setup.guardCommand(command) : command;
  arming.howToStart = HowToStartServer(before, target, forEveryUser);
  const std::function<pid_t(const std::vector<std::string>&)> start = m_setup.startProgram;
  const std::vector<std::string> programCommand = InstallationProgramCommand(target + "/Server/gwserver", profile);
  // Runs on the guard's thread or in the exit handler: nothing of the finisher's own state.
  arming.restart = [before, actions, start, programCommand] {
    if (before == ServerBefore::Service) return actions->ControlService({"start", kServerUnitName}) == 0;
    return (start ? start(programCommand) : StartServerProgram(programCommand)) > 0;
  };
  m_guardArmed = true;
  ArmServerGuard(std::move(arming));
  lock.unlock();
  ArmEnding();
}

void InstallFinisher::Critical(const std::string& text) {
  m_failed = true;
  m_user.ShowCritical(text);
}

void InstallFinisher::Warning(const std::string& text) {
  m_failed = true;
  m_user.ShowWarning(text);
}

SystemActions& InstallFinisher::Actions() const {
  return m_setup.actions ? *m_setup.actions : CurrentSystemActions();
}

pid_t InstallFinisher::Start(const std::string& target, const std::string& program) {
  if (m_ending && !m_endingStarts) return 0;
  const std::string profile = m_setup.locations.forEveryUser ? InstallationProfilePath(target) : std::string();
  const std::vector<std::string> command = InstallationProgramCommand(target + "/" + program, profile);
  const pid_t pid = m_setup.startProgram ? m_setup.startProgram(command)
                    : IsServerProgram(command) ? StartServerProgram(command)
                                               : StartInstalledProgram(command);
  if (pid > 0) m_children.push_back(pid);
  return pid;
}

void InstallFinisher::CreateObjectsAndRunSetup(const std::string& typedTarget, const ComponentSelection& selection) {
  const std::string target = AbsoluteInstallationFolder(typedTarget);
  {
    std::lock_guard lock(m_serverMutex);
    m_target = target;
    m_selection = selection;
  }
  // From here whatever ends the installer leaves the installation whole (EndNow).
  ArmEnding();
  SystemActions& actions = Actions();
  // A unit written and not yet registered when the installer is killed: its guard registers it,
  // as EndNow does for every other end (a guard armed for a server ended for the copying starts
  // that server, whose unit is registered already).
  const bool unitGuard = m_setup.locations.forEveryUser && selection.Selected(Component::Server) && !m_guardArmed;
  if (unitGuard) ArmUnitGuard();
  m_objects = CreateDesktopObjects(target, selection, m_setup.locations, actions);
  if (m_objects.unitEnabled) m_unitRegistered = true;
  if (unitGuard) Disarm();
  for (const std::string& title : m_objects.skipped)
    m_user.Note("\"" + title + "\" is not created: its program is not part of this installation.");
  if (!m_objects.failure.empty()) Warning(m_objects.failure);
  if (!m_objects.unitNotRegistered.empty()) m_user.ShowWarning(m_objects.unitNotRegistered);

  const std::string setup = target + "/Server/svconfig";
  struct stat st;
  const bool setupRuns =
      selection.Selected(Component::Server) && m_setup.startSetupProgram && ::stat(setup.c_str(), &st) == 0;
  // The setup program shows what is installed: the first settings and the profile come first.
  // The client's file names the port the server listens on, which the setup program may change:
  // it waits for FinishInstallation then.
  WriteFirstSettings(target, selection, !setupRuns);
  // The files are in place: the UPS is watched again, on the settings as they stand, while the
  // administrator takes whatever time the setup program needs.
  StartServerAgain(target);

  if (!selection.Selected(Component::Server) || !m_setup.startSetupProgram) return;
  if (!setupRuns) {
    m_user.Note("The setup program is not part of this installation; it is not started.");
    return;
  }
  pid_t setupPid = 0;
  {
    std::lock_guard lock(m_serverMutex);
    if (m_ending) return;  // the installer is ending: the setup program would outlive it
    m_setupPid = setupPid = Start(target, "Server/svconfig");
    if (m_setupPid <= 0) m_setupPid = 0;
    // The server runs again on the settings as they were: should the installer be killed while
    // the setup program is open, or before the user leaves, its guard closes the setup program
    // and restarts the server on what the setup program wrote.
    if (m_setupPid > 0 && m_serverRunsAgain && !m_guardArmed) ArmSettingsGuard();
  }
  if (setupPid <= 0) Critical(kSetupNotStartedText);
}

bool InstallFinisher::WriteProfileKeys(const std::string& target) {
  if (!m_setup.locations.forEveryUser) {
    // The user's server writes its shutdown state file where that user's clients look.
    const std::string& state = m_setup.locations.stateDirectory;
    const int error = state.empty() ? 0 : MakeLocationFolders(m_setup.locations, state);
    if (error != 0) {
      Warning("Gridwarden Installation was unable to create the folder " + state +
              " for the shutdown state file. " + DescribeFailure({"mkdir", error}));
    } else if (!state.empty() && !ProfileWriteString(kApplication, "StateDirectory", state)) {
      Critical(ProfileWriteErrorText());
      return false;
    }
    if (ProfileWriteString(kApplication, "InstallDirectory", target)) return true;
    Critical(ProfileWriteErrorText());
    return false;
  }
  // Root's programs, its unit and every user's client read this one; so it is readable by all.
  const std::string profile = InstallationProfilePath(target);
  const bool written = ProfileWriteStringAt(profile, kApplication, "InstallDirectory", target, 0644) &&
                       ProfileWriteStringAt(profile, kApplication, "InstallDate", TodayText(), 0644) &&
                       ::chmod(profile.c_str(), 0644) == 0;
  if (!written) Critical("Error Writing Profile Information to " + profile + ".");
  return written;
}

bool InstallFinisher::LaunchServer(const std::string& target) {
  std::lock_guard lock(m_serverMutex);
  if (m_ending && !m_endingStarts) return false;
  m_serverThroughService = m_objects.unitEnabled || m_serverBefore == ServerBefore::Service;
  if (m_serverThroughService) {
    SystemActions& actions = Actions();
    m_serviceStartedAt = std::chrono::steady_clock::now();
    // "restart": a server of the old installation that was left running gives way to the new one.
    return actions.ControlService({"restart", kServerUnitName}) == 0;
  }
  m_serverPid = Start(target, "Server/gwserver");
  return m_serverPid > 0;
}

bool InstallFinisher::StartServer(const std::string& target) {
  const bool started = LaunchServer(target);
  if (!started) Warning(kServerNotStartedText);
  return started;
}

void InstallFinisher::StartServerAgain(const std::string& target) {
  std::lock_guard lock(m_serverMutex);
  if (m_serverBefore == ServerBefore::None || m_serverRunsAgain || m_ending) return;
  m_settingsAtStart = ServerSettingsSnapshot(target);
  m_serverRunsAgain = LaunchServer(target);
  // Not started: the guard stays; leaving asks whether to start it and says how.
  if (m_serverRunsAgain) Disarm();
}

bool InstallFinisher::ApplyChangedSettings(const std::string& target) {
  std::lock_guard lock(m_serverMutex);
  if (!m_serverRunsAgain || (m_ending && !m_endingStarts)) return true;
  std::map<std::string, std::string> now = ServerSettingsSnapshot(target);
  if (now == m_settingsAtStart) return true;
  // Taken as the server's only once it runs on them: an end that comes in the middle of this
  // (the display's loss during a call of the service manager) applies them again.
  SystemActions& actions = Actions();
  bool restarted = false;
  if (m_serverThroughService) {
    // Only a service that runs is restarted: one the administrator stopped meanwhile stays
    // stopped (and is told as not running), its new settings taking effect at its next start.
    if (actions.ControlService({"is-active", "--quiet", kServerUnitName}) != 0) {
      m_serverRunsAgain = false;
      return false;
    }
    m_serviceStartedAt = std::chrono::steady_clock::now();
    restarted = actions.ControlService({"try-restart", kServerUnitName}) == 0;
  } else {
    // The server program this installer started: ended, then started anew (one server at a time).
    if (m_serverPid > 0 && actions.SendSignal(m_serverPid, SIGTERM) == 0) {
      for (int poll = 0; poll < kEndPolls && !Ended(m_serverPid); ++poll) std::this_thread::sleep_for(kEndPoll);
    }
    m_serverPid = Start(target, "Server/gwserver");
    restarted = m_serverPid > 0;
  }
  if (restarted) {
    m_settingsAtStart = std::move(now);
    m_user.Note("restarted the Gridwarden Server: the setup program changed its settings");
  } else {
    m_serverRunsAgain = false;
    m_failed = true;
  }
  return restarted;
}

std::string ServiceFailedText() {
  return std::string("The service ") + kServerUnitName +
         " of the Gridwarden Server failed after its start: the UPS is not watched. \"systemctl status " +
         kServerUnitName + "\" says why; start it again with \"systemctl start " + kServerUnitName + "\".";
}

std::string ServiceNotWatchingText(const std::string& why) {
  return std::string("The service ") + kServerUnitName + " of the Gridwarden Server does not watch the UPS after its start: " +
         why + ". The UPS is not watched; \"systemctl status " + kServerUnitName + "\" says more.";
}

bool InstallFinisher::ServiceStaysUp(bool tell) {
  const auto since = std::chrono::steady_clock::now() - m_serviceStartedAt;
  if (since < m_setup.serviceSettle) std::this_thread::sleep_for(m_setup.serviceSettle - since);
  const auto until = m_serviceStartedAt + std::max(m_setup.serviceWait, m_setup.serviceSettle);
  SystemActions& actions = Actions();
  const std::string target = m_target;
  std::string gap;
  // Judged by what counts: the service's server holds the UPS port. "active" alone tells
  // nothing (a server that has not got the port yet, or never will, runs too), nor does a
  // server that ended at once (the unit starts it again after RestartSec).
  for (;;) {
    if (actions.ControlService({"is-active", "--quiet", kServerUnitName}) == 0) {
      gap = m_setup.upsWatchGap ? m_setup.upsWatchGap(target) : ServiceUpsWatchGap(target);
      if (gap.empty()) return true;
    } else if (actions.ControlService({"is-failed", "--quiet", kServerUnitName}) == 0) {
      m_serviceProblem = ServiceFailedText();
      break;
    } else {
      // What keeps it from running is said too: another program that holds its UPS port (a
      // server of another installation) is named.
      gap = std::string("the service ") + kServerUnitName + " does not run; " +
            (m_setup.upsWatchGap ? m_setup.upsWatchGap(target) : ServiceUpsWatchGap(target));
    }
    if (std::chrono::steady_clock::now() >= until) {
      m_serviceProblem = ServiceNotWatchingText(gap);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  m_serviceFailed = true;
  m_failed = true;
  if (tell) m_user.ShowWarning(m_serviceProblem);
  return false;
}

bool InstallFinisher::ProgramStaysUp(const std::string& target) {
  const pid_t server = m_serverPid;
  const auto until = std::chrono::steady_clock::now() + m_setup.serviceWait;
  std::string problem;
  // Judged as the service's is, by the UPS port it holds; a server that ended at once (another
  // program holds the port, its settings are wrong) says so on its own output.
  for (;;) {
    int status = 0;
    if (server > 0 && ::waitpid(server, &status, WNOHANG) == server) {
      m_children.erase(std::remove(m_children.begin(), m_children.end(), server), m_children.end());
      problem = "The Gridwarden Server ended right after its start (" +
                (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                   : "signal " + std::to_string(WTERMSIG(status))) +
                "): the UPS is not watched. Its output says why; start it again with " +
                HowToStartServer(ServerBefore::Program, target, m_setup.locations.forEveryUser) + ".";
      break;
    }
    const std::string gap = m_setup.upsWatchGap ? m_setup.upsWatchGap(target) : ProgramUpsWatchGap(target, server);
    if (gap.empty()) return true;
    if (std::chrono::steady_clock::now() >= until) {
      problem = "The Gridwarden Server does not watch the UPS after its start: " + gap + ". The UPS is not watched.";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  Warning(problem);
  return false;
}

void InstallFinisher::FollowServerQuietly() {
  if (!ClientFollows()) return;
  const auto name = m_setup.computerName ? m_setup.computerName() : GetLanComputerName();
  CopyFailure failure;
  const SettingsWrite result = CreateSettingsFile(m_target, SettingsFile::Client, name, failure);
  m_settings.emplace_back(SettingsFile::Client, result);
  m_clientSettingsWritten = true;
}

InstallerEndingResult InstallFinisher::EndNow(int signal) {
  std::lock_guard lock(m_serverMutex);
  // From here the installer only ends: no step that goes on meanwhile starts a program.
  m_ending = true;
  InstallerEndingResult result;
  SystemActions& actions = Actions();
  // The setup program goes with the installer: nothing would apply what it writes afterwards.
  bool setupClosed = false;
  if (m_setupPid > 0 && !Ended(m_setupPid)) {
    if (actions.SendSignal(m_setupPid, SIGTERM) == 0) {
      for (int poll = 0; poll < kEndPolls && !Ended(m_setupPid); ++poll) std::this_thread::sleep_for(kEndPoll);
      if (!Ended(m_setupPid) && actions.SendSignal(m_setupPid, SIGKILL) == 0) {
        for (int poll = 0; poll < kEndPolls && !Ended(m_setupPid); ++poll) std::this_thread::sleep_for(kEndPoll);
      }
    }
    setupClosed = Ended(m_setupPid);
    if (setupClosed) m_setupPid = 0;
  }
  // A unit this installation wrote is registered, as the finishing steps would have done: the
  // service manager then starts the installed server, with the system too.
  std::string registration;
  if (!m_target.empty() && m_setup.locations.forEveryUser && !m_unitRegistered) {
    const std::string unit = m_setup.locations.systemdUnits + "/" + kServerUnitName;
    std::ifstream in(unit, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto expected = ServerUnitText(ShippedServerUnit(), m_target);
    if (in && expected && text == *expected) {
      const bool registered = actions.ControlService({"daemon-reload"}) == 0 &&
                              actions.ControlService({"enable", kServerUnitName}) == 0;
      m_unitRegistered = registered;
      registration = registered ? "Its unit is registered with the service manager (daemon-reload, enable)."
                                : "Its unit is written but not registered with the service manager: run \"systemctl "
                                  "daemon-reload\" and \"systemctl enable " + std::string(kServerUnitName) + "\".";
    }
  }
  const std::string why = InstallerEndingCause(signal);
  std::string server;
  // Ended while asked whether to start the server: it is started, as the default answer would.
  if (m_askingStart && !m_startedByEnding && !m_target.empty()) {
    m_endingStarts = true;
    const bool started = LaunchServer(m_target);
    m_endingStarts = false;
    m_startedByEnding = started;
    result.serverRuns = started;
    server = started ? "the Gridwarden Server is started, as the question whether to start it would have done."
                     : "the Gridwarden Server could not be started: the UPS is not watched. Start it with " +
                           HowToStartServer(m_serverBefore, m_target, m_setup.locations.forEveryUser) + ".";
    m_serverSettled = true;
  }
  if (m_serverBefore != ServerBefore::None && !m_serverSettled) {
    const bool forEveryUser = m_setup.locations.forEveryUser;
    const std::string target = m_target;
    if (!m_serverRunsAgain) {
      bool started = false;
      if (m_serverBefore == ServerBefore::Service) {
        started = actions.ControlService({"start", kServerUnitName}) == 0;
      } else if (!target.empty()) {
        m_endingStarts = true;
        started = Start(target, "Server/gwserver") > 0;
        m_endingStarts = false;
      }
      m_serverRunsAgain = started;
      result.serverRuns = started;
      server = started ? "the Gridwarden Server, which it had stopped, is started again."
                       : "the Gridwarden Server, which it had stopped, could not be started again: the UPS is not "
                         "watched. Start it with " + HowToStartServer(m_serverBefore, target, forEveryUser) + ".";
    } else if (!target.empty()) {
      const auto before = m_settingsAtStart;
      m_endingStarts = true;
      const bool runs = ApplyChangedSettings(target);
      m_endingStarts = false;
      result.serverRuns = runs;
      if (!runs) {
        server = "the Gridwarden Server does not run now: the UPS is not watched. Start it with " +
                 HowToStartServer(m_serverBefore, target, forEveryUser) + ".";
      } else if (before != m_settingsAtStart) {
        server = "the Gridwarden Server is restarted with the settings the setup program changed.";
      }
    }
    m_serverSettled = true;
  }
  FollowServerQuietly();
  if (server.empty() && registration.empty() && !setupClosed) return result;
  std::string line = "install: " + why + ";";
  if (!server.empty()) line += " " + server;
  if (setupClosed) line += server.empty() ? " the setup program is closed." : " The setup program is closed.";
  if (!registration.empty()) line += " " + registration;
  result.line = line;
  return result;
}

std::string HowToStartServer(ServerBefore before, const std::string& target, bool forEveryUser) {
  if (before == ServerBefore::Service) return std::string("\"systemctl start ") + kServerUnitName + "\"";
  std::string command;
  for (const std::string& word :
       InstallationProgramCommand(target + "/Server/gwserver", forEveryUser ? InstallationProfilePath(target) : ""))
    command += (command.empty() ? "" : " ") + ShellWord(word);
  return "the menu entry \"Gridwarden Server\" or with " + command;
}

std::string ServerStoppedText(ServerBefore before, const std::string& target, bool forEveryUser) {
  return "The Gridwarden Server, which was running before the installation, is not running now: the UPS is not "
         "watched. Start it with " + HowToStartServer(before, target, forEveryUser) + ".";
}

std::string InstallFinisher::RestoreServer(const std::string& typedTarget) {
  struct DisarmAtEnd {
    InstallFinisher* finisher;
    ~DisarmAtEnd() {
      finisher->ClearEnding();
      finisher->Disarm();
    }
  } disarm{this};
  if (m_serverBefore == ServerBefore::None || m_serverSettled) return {};
  m_serverSettled = true;
  const std::string target = AbsoluteInstallationFolder(typedTarget);
  if (m_serverRunsAgain) {
    if (ApplyChangedSettings(target)) return {};
    return ServerStoppedText(m_serverBefore, target, m_setup.locations.forEveryUser);
  }
  bool started = false;
  {
    std::lock_guard lock(m_serverMutex);
    if (m_serverBefore == ServerBefore::Service) {
      SystemActions& actions = Actions();
      m_serviceStartedAt = std::chrono::steady_clock::now();
      started = actions.ControlService({"start", kServerUnitName}) == 0;
      m_serverThroughService = true;
    } else {
      started = Start(target, "Server/gwserver") > 0;
    }
    m_serverRunsAgain = started;
  }
  if (started && (m_serverBefore != ServerBefore::Service || ServiceStaysUp(false))) return {};
  if (started) return m_serviceProblem;
  m_failed = true;
  return ServerStoppedText(m_serverBefore, target, m_setup.locations.forEveryUser);
}

void InstallFinisher::WriteFirstSettings(const std::string& target, const ComponentSelection& selection,
                                         bool withClient) {
  const bool first = !m_settingsWritten;
  m_settingsWritten = true;
  if (first) WriteProfileKeys(target);

  auto computerName = [this]() -> std::optional<std::string> {
    return m_setup.computerName ? m_setup.computerName() : GetLanComputerName();
  };
  auto write = [&](SettingsFile file) {
    CopyFailure failure;
    // Each file asks for the name anew, as the library may come and go.
    const SettingsWrite result = CreateSettingsFile(target, file, computerName(), failure);
    m_settings.emplace_back(file, result);
    const std::string path = SettingsFilePath(target, file);
    switch (result) {
      case SettingsWrite::Written: m_user.Note("wrote " + path); break;
      case SettingsWrite::Kept: m_user.Note("kept the existing " + path); break;
      case SettingsWrite::Updated: m_user.Note("brought " + path + " up to date: its server's port and driver"); break;
      case SettingsWrite::NoComputerName: m_user.Note("no LAN computer name: " + path + " is not written"); break;
      case SettingsWrite::Failed: Warning(SettingsFileFailureText(target, file) + ". " + DescribeFailure(failure)); break;
    }
  };
  if (first && selection.Selected(Component::Shutdown)) write(SettingsFile::Shutdown);
  if (first && selection.Selected(Component::Server)) write(SettingsFile::Server);
  // After Server.ini: the client connects to the port it names.
  if (withClient && !m_clientSettingsWritten && selection.Selected(Component::Client)) {
    m_clientSettingsWritten = true;
    write(SettingsFile::Client);
  }
}

void InstallFinisher::FinishInstallation(const std::string& typedTarget, const ComponentSelection& selection) {
  const std::string target = AbsoluteInstallationFolder(typedTarget);
  WriteFirstSettings(target, selection, true);
  const bool ranBefore = m_serverBefore != ServerBefore::None;
  bool running = false;
  if (m_serverRunsAgain) {
    // It runs since the copying: what the setup program changed takes effect now.
    running = ApplyChangedSettings(target);
  } else if (selection.Selected(Component::Server) || ranBefore) {
    // An end of the installer while the question is open starts the server, as its default
    // answer would (EndNow).
    {
      std::lock_guard lock(m_serverMutex);
      m_target = target;
      m_askingStart = true;
    }
    const bool yes = m_user.AskYesNo(kStartServerQuestion);
    bool startedByEnding = false;
    {
      std::lock_guard lock(m_serverMutex);
      m_askingStart = false;
      startedByEnding = m_startedByEnding;
    }
    if (startedByEnding) {
      running = true;
    } else if (yes) {
      running = StartServer(target);
    }
  }
  // The service the installer started still runs once it had time to fail.
  bool failed = false;
  if (running && m_serverThroughService) {
    running = ServiceStaysUp();
    failed = !running && m_serviceFailed;
  } else if (running) {
    running = ProgramStaysUp(target);
    failed = !running;
  }
  // A server that ran before and does not run now leaves the UPS unwatched: the installation did
  // not end as it should (a batch installation ends with 1), also when it stays stopped because
  // the administrator stopped it meanwhile.
  if (ranBefore && !running && !failed) Warning(ServerStoppedText(m_serverBefore, target, m_setup.locations.forEveryUser));
  ClearEnding();
  Disarm();
  m_serverSettled = true;
  m_user.ShowClosing();
}

}  // namespace gw::install
