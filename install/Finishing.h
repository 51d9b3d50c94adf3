// The finishing steps of an installation, plugged into the copying as its FinishingSteps:
//
// CreateObjectsAndRunSetup (on the copying thread, after the last file): the desktop objects
// (DesktopObjects.h); the installation folder, made absolute, as "InstallDirectory"; the first
// settings files of the chosen components (SettingsFiles.h); then, with the server, the setup
// program "Server/svconfig" started in its folder with the installation's profile, so that the
// administrator chooses the UPS driver on the settings that are installed. The client's file,
// which names the port of the server's Server.ini, waits for FinishInstallation when the setup
// program runs: the administrator may choose another port there.
//
// A server that the installer ended for the copying (ServerEnded) is down for the copying only:
// CreateObjectsAndRunSetup starts it again as soon as the files and objects are in place, with
// the settings it has, before the setup program opens (root's unit, or a server the service
// manager ran: "systemctl restart", so that a server of the old installation left running gives
// way to the new one). While it is down, the server guard (ServerGuard.h) starts it again
// whatever ends the installer.
//
// FinishInstallation (when the user leaves the finished installation, after the setup program
// has ended: SetupProgramRunning): the profile key and the settings files when they were not
// written yet (the client's from Server.ini as it stands then); a server that runs again since
// the copying is restarted when the setup program changed its settings (Server.ini, a driver's
// configuration), so that they take effect; otherwise, with the server or a server that could
// not be started again, the question whether to start it now; the closing dialog. A server that
// ran before and does not run now (No, or its start failed) is told as a warning that says how
// to start it (ServerStoppedText): the UPS is not watched meanwhile.
//
// RestoreServer (when the installer ends without FinishInstallation: a copying that failed or
// was stopped, a window closed after the copying): a server the installer ended runs again,
// unasked, with the settings as they stand; the UPS was watched when the installer started and
// is to be watched when it ends.
//
// An installation by root keeps "InstallDirectory" and "InstallDate" in its own profile,
// "<target>/profile.ini" (0644, readable by every user's programs), which its entries and unit
// name; a user's installation uses the user's profile, where it also records "StateDirectory",
// the user's folder of the shutdown state file (SystemLocations::stateDirectory).
//
// What the user is asked and told goes through a FinishingUser, so that the installation window
// and the batch mode share these steps. One InstallFinisher serves one installation; its two
// steps never run at the same time.
#pragma once

#include "install/DesktopObjects.h"
#include "install/InstallCopy.h"
#include "install/OtherInstallation.h"
#include "install/RunningPrograms.h"
#include "install/ServerGuard.h"
#include "install/SettingsFiles.h"
#include "install/SystemLocations.h"
#include "platform/Process.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gw::install {

inline constexpr const char* kSetupNotStartedText =
    "Gridwarden Installation was unable to create an object in the startup folder that can be used to start the "
    "Gridwarden Server.\n\n";
inline constexpr const char* kStartServerQuestion = "Would you like to execute the Gridwarden Server now?";
inline constexpr const char* kServerNotStartedText = "Gridwarden Installation was unable to start the Gridwarden Server.";
inline constexpr const char* kSetupStillOpenText =
    "Gridwarden Server Setup is still open. Close it first: the installation finishes with the settings you "
    "choose there.";

class FinishingUser {
 public:
  virtual ~FinishingUser() = default;
  virtual bool AskYesNo(const std::string& question) = 0;
  virtual void ShowCritical(const std::string& text) = 0;
  virtual void ShowWarning(const std::string& text) = 0;
  // What the windows leave unsaid (a kept file, a skipped object); the batch mode prints it.
  virtual void Note(const std::string& text) = 0;
  // The closing dialog.
  virtual void ShowClosing() = 0;
};

struct FinishingSetup {
  SystemLocations locations = CurrentSystemLocations();
  bool startSetupProgram = true;     // the batch mode leaves the setup program to the administrator
  SystemActions* actions = nullptr;  // the platform's seam when null
  // Starts a program of the installation, given as InstallationProgramCommand gives it (the
  // program last), in the program's folder; its process id, 0 when it could not.
  std::function<pid_t(const std::vector<std::string>& command)> startProgram;
  // The LAN computer name; GetLanComputerName when empty.
  std::function<std::optional<std::string>()> computerName;
  // What the server guard's process runs, from the command that starts the server again
  // ("systemctl start gwserver.service", or the installed program's command); that command
  // itself when null. Tests give a stand-in.
  std::function<std::vector<std::string>(const std::vector<std::string>& command)> guardCommand;
  // The installer's own program, which the guard runs with --follow-server when the installer is
  // killed (FollowServerFromGuard); InstallerProgramPath() when null. Tests give the built one.
  std::function<std::string()> installerProgram;
  // How long a service the installer started has to fail at its start (another process holds
  // its UPS port, its settings name no driver) before the installer asks whether it still runs.
  std::chrono::milliseconds serviceSettle{3000};
  // How long, from the installer's start of the service, its server has to hold the UPS port
  // (ServiceUpsWatchGap): a server that ends at once is started again by the service manager
  // after the unit's RestartSec, and that one counts. The installation ends when it holds the
  // port, or when this has passed (then it failed: the UPS is not watched). A server program the
  // installer started has as long, and ends the wait at once when it ends.
  std::chrono::milliseconds serviceWait{30000};
  // Why the server the installer started does not watch the UPS of the installation in `target`
  // ("" when it does); ServiceUpsWatchGap (ProgramUpsWatchGap for a server program) when null.
  // Tests give a stand-in.
  std::function<std::string(const std::string& target)> upsWatchGap;
};

// What the installation says when the service it started did not stay running.
std::string ServiceFailedText();
// What it says when the service's server does not hold the UPS port once the wait has passed:
// `why` is ServiceUpsWatchGap's answer (or that the service does not run).
std::string ServiceNotWatchingText(const std::string& why);

// What the user is told when the server that ran before the installation does not run at its
// end: that the UPS is not watched and how to start the server ("systemctl start" for the
// service, else the menu entry or the program's command).
std::string ServerStoppedText(ServerBefore before, const std::string& target, bool forEveryUser);
// How it is started by hand: "systemctl start ..." or the menu entry and the program's command.
std::string HowToStartServer(ServerBefore before, const std::string& target, bool forEveryUser);

// The installation program's own path, which its main registers (from /proc/self/exe); "" when
// none was registered (a test's process, whose program takes no --follow-server) or it is gone.
void RegisterInstallerProgram();
std::string InstallerProgramPath();
// What `install --follow-server TARGET NAME` does, which the server guard runs once the
// installer was killed after the setup program's OK: the client's file of the installation
// written, or brought up to date with the port and driver of its Server.ini, as the end of the
// installation would have done. 0, or 1 when it could not be written.
int FollowServerFromGuard(const std::string& target, const std::string& computerName);

// The settings the server reads when it starts, which the setup program writes: Server.ini and
// the drivers' configuration files, by path below `target`.
std::map<std::string, std::string> ServerSettingsSnapshot(const std::string& target);

// The LAN library the installer asks for the computer name: the one on the installation media,
// "<media>/Server/libgwlan.so".
void UseMediaLanLibrary(const std::string& mediaFolder);

// The installation folder as the objects and the profile name it: absolute, without "." or ".."
// and without a trailing "/".
std::string AbsoluteInstallationFolder(const std::string& target);

// What the directory dialog proposes: the recorded installation (RecordedInstallation), else
// DefaultDestination().
std::string ProposedDestination(const SystemLocations& locations);

class InstallFinisher : public FinishingSteps {
 public:
  InstallFinisher(FinishingSetup setup, FinishingUser& user);
  ~InstallFinisher() override;
  InstallFinisher(const InstallFinisher&) = delete;
  InstallFinisher& operator=(const InstallFinisher&) = delete;

  void CreateObjectsAndRunSetup(const std::string& target, const ComponentSelection& selection) override;
  void FinishInstallation(const std::string& target, const ComponentSelection& selection) override;

  // The running programs the installer is about to end before the copying take the server of
  // `target` with them: the server guard is armed, before anything is ended.
  void ServerEnded(ServerBefore before, const std::string& target);
  // The setup program that CreateObjectsAndRunSetup started still runs: the installation
  // finishes only once it has ended, with the settings chosen there.
  bool SetupProgramRunning();
  // The server that was ended for the copying runs again.
  bool ServerRunsAgain() const { return m_serverRunsAgain; }
  // Starts a server ended before the copying again, when FinishInstallation did not deal with
  // it: "" when it runs again or none was ended, else ServerStoppedText (which the caller shows:
  // the windows may be gone).
  std::string RestoreServer(const std::string& target);
  // What a signal (0: exit()) that ends the installer once the finishing steps have begun leaves
  // behind: a server ended for the copying started again, or restarted for settings the setup
  // program changed; the setup program closed (nothing would apply what it writes); a unit
  // written by the installation registered with the service manager; the client's file on the
  // server's port. The installer's server guard calls it (ServerGuard.h); any thread.
  InstallerEndingResult EndNow(int signal);

  // What was done, for the batch mode's exit code and for tests.
  const DesktopObjectsOutcome& Objects() const { return m_objects; }
  const std::vector<std::pair<SettingsFile, SettingsWrite>>& SettingsWrites() const { return m_settings; }
  // A step failed and was reported (an object, the setup program, the profile, a settings file,
  // the server's start).
  bool Failed() const { return m_failed; }
  // Root's unit is written but the service manager did not register it (told as a warning).
  bool UnitNotRegistered() const { return !m_objects.unitNotRegistered.empty(); }

 private:
  void Critical(const std::string& text);
  void Warning(const std::string& text);
  pid_t Start(const std::string& target, const std::string& program);
  // The setup's actions, or the process-wide ones.
  SystemActions& Actions() const;
  // The profile keys and the first settings files, once; the client's only `withClient`.
  void WriteFirstSettings(const std::string& target, const ComponentSelection& selection, bool withClient);
  bool WriteProfileKeys(const std::string& target);
  // The server started, through the service manager or as the installed program: true when it runs.
  bool LaunchServer(const std::string& target);
  bool StartServer(const std::string& target);
  // Starts the ended server again after the copying, unasked; the guard is disarmed once it runs.
  void StartServerAgain(const std::string& target);
  // Restarts the server that runs again when its settings changed since it was started; false
  // when it could not be started anew.
  bool ApplyChangedSettings(const std::string& target);
  // After the service was started: its server holds the UPS port within the wait (serviceWait);
  // otherwise the step failed, and why (ServiceFailedText, ServiceNotWatchingText) is kept in
  // m_serviceProblem and, with `tell`, told as a warning.
  bool ServiceStaysUp(bool tell = true);
  // The same for the server program the installer started (m_serverPid): it holds the UPS port
  // within the wait; one that ended, or never holds it, is told as a warning.
  bool ProgramStaysUp(const std::string& target);
  // The client's file written or brought up to date, without a word to the user (for EndNow).
  void FollowServerQuietly();
  // Whether the installation's client file follows its server at an end from here: one that is
  // there already, or the first one once the installation's settings are written.
  bool ClientFollows() const;
  // What a guard process passes to the installer's own program to bring the client's file up to
  // date (`install --follow-server TARGET NAME`): the program ("-" for none), the target and the
  // computer name.
  std::vector<std::string> FollowerArguments() const;
  // `command` run by a guard process after the client's file was brought up to date: every guard
  // leaves client.ini following the server, whatever step the installer was killed at.
  std::vector<std::string> FollowingFirst(const std::vector<std::string>& command) const;
  void ArmEnding();
  // Arms the server guard for a root installation's unit that is about to be written: should the
  // installer be killed before the service manager registered it, the guard registers it.
  void ArmUnitGuard();
  // Arms the server guard for a server that runs again while the setup program may change its
  // settings (with m_serverMutex held).
  void ArmSettingsGuard();
  void ClearEnding();
  // Whether a program this finisher started has ended (a process that is not its child has).
  bool Ended(pid_t pid);
  void Disarm();

  pid_t m_setupPid = 0;
  pid_t m_serverPid = 0;  // the server program this finisher started
  std::vector<pid_t> m_children;  // programs started here, collected when they end
  bool m_serverRunsAgain = false;
  bool m_serverThroughService = false;
  bool m_guardArmed = false;
  std::map<std::string, std::string> m_settingsAtStart;

  FinishingSetup m_setup;
  FinishingUser& m_user;
  DesktopObjectsOutcome m_objects;
  std::vector<std::pair<SettingsFile, SettingsWrite>> m_settings;
  bool m_failed = false;
  bool m_settingsWritten = false;
  bool m_clientSettingsWritten = false;
  ServerBefore m_serverBefore = ServerBefore::None;
  bool m_serverSettled = false;  // the server that ran before was started again or the user was told
  // Held while the server or the setup program is started or ended, so that EndNow, on another
  // thread, sees each step whole.
  std::recursive_mutex m_serverMutex;
  std::string m_target;  // the installation once a step named it (absolute)
  ComponentSelection m_selection;
  std::atomic<bool> m_unitRegistered{false};
  std::chrono::steady_clock::time_point m_serviceStartedAt{};  // the installer's last start of the service
  bool m_endingSet = false;
  bool m_serviceFailed = false;  // the service the installer started failed, or watches no UPS (told)
  std::string m_serviceProblem;  // what was told then
  bool m_settingsGuarded = false;  // ArmSettingsGuard armed the guard
  bool m_ending = false;        // EndNow has begun: nothing else starts a program
  bool m_askingStart = false;   // the question whether to start the server is open
  bool m_startedByEnding = false;  // EndNow started the server while it was open
  bool m_endingStarts = false;  // ... but EndNow itself
};

}  // namespace gw::install
