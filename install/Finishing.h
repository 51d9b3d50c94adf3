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
// FinishInstallation (when the user leaves the finished installation): the profile key and the
// settings files when they were not written yet (the client's from Server.ini as it stands
// then); with the server, or when the installer ended a
// running server (ServerEnded), the question whether to start it now (root's registered unit,
// or a server the service manager ran: through the service manager, "systemctl restart", so
// that a server of the old installation left running gives way to the new one); the closing
// dialog. A server that ran before and does not run now (No, or its start failed) is told as a
// warning that says how to start it (ServerStoppedText): the UPS is not watched meanwhile.
//
// RestoreServer (when the installer ends without FinishInstallation: a copying that failed or
// was stopped, a window closed after the copying): a server the installer ended runs again,
// unasked; the UPS was watched when the installer started and is to be watched when it ends.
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
#include "install/SettingsFiles.h"
#include "install/SystemLocations.h"
#include "platform/Process.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gw::install {

inline constexpr const char* kSetupNotStartedText =
    "Gridwarden Installation was unable to create an object in the startup folder that can be used to start the "
    "Gridwarden Server.\n\n";
inline constexpr const char* kStartServerQuestion = "Would you like to execute the Gridwarden Server now?";
inline constexpr const char* kServerNotStartedText = "Gridwarden Installation was unable to start the Gridwarden Server.";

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
};

// What the user is told when the server that ran before the installation does not run at its
// end: that the UPS is not watched and how to start the server ("systemctl start" for the
// service, else the menu entry or the program's command).
std::string ServerStoppedText(ServerBefore before, const std::string& target, bool forEveryUser);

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

  void CreateObjectsAndRunSetup(const std::string& target, const ComponentSelection& selection) override;
  void FinishInstallation(const std::string& target, const ComponentSelection& selection) override;

  // The running programs the installer ended before the copying took this server with them.
  void ServerEnded(ServerBefore before) { m_serverBefore = before; }
  // Starts a server ended before the copying again, when FinishInstallation did not deal with
  // it: "" when it runs again or none was ended, else ServerStoppedText (which the caller shows:
  // the windows may be gone).
  std::string RestoreServer(const std::string& target);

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
  // The profile keys and the first settings files, once; the client's only `withClient`.
  void WriteFirstSettings(const std::string& target, const ComponentSelection& selection, bool withClient);
  bool WriteProfileKeys(const std::string& target);
  bool StartServer(const std::string& target);

  FinishingSetup m_setup;
  FinishingUser& m_user;
  DesktopObjectsOutcome m_objects;
  std::vector<std::pair<SettingsFile, SettingsWrite>> m_settings;
  bool m_failed = false;
  bool m_settingsWritten = false;
  bool m_clientSettingsWritten = false;
  ServerBefore m_serverBefore = ServerBefore::None;
  bool m_serverSettled = false;  // the server that ran before was started again or the user was told
};

}  // namespace gw::install
