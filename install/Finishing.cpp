#include "install/Finishing.h"

#include "common/LanLibrary.h"
#include "common/StartProgram.h"
#include "install/InstallSteps.h"
#include "platform/Process.h"
#include "platform/Profile.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace gw::install {
namespace {

constexpr const char* kApplication = "Gridwarden";

std::string TodayText() {
  std::tm today{};
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &today) == nullptr) today = std::tm{};
  return FormatInstallDate(today);
}

// The program with the installation's profile, in its folder, collected when it ends.
pid_t StartInstalledProgram(const std::vector<std::string>& command) {
  if (command.size() == 1) return StartProgram(command.front(), "", "", 0);
  const std::string folder = std::filesystem::path(command.back()).parent_path().string();
  return CollectWhenEnded(SpawnProgram(command.front(), {command.begin() + 1, command.end()}, folder));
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

void InstallFinisher::Critical(const std::string& text) {
  m_failed = true;
  m_user.ShowCritical(text);
}

void InstallFinisher::Warning(const std::string& text) {
  m_failed = true;
  m_user.ShowWarning(text);
}

pid_t InstallFinisher::Start(const std::string& target, const std::string& program) {
  const std::string profile = m_setup.locations.forEveryUser ? InstallationProfilePath(target) : std::string();
  const std::vector<std::string> command = InstallationProgramCommand(target + "/" + program, profile);
  if (m_setup.startProgram) return m_setup.startProgram(command);
  return StartInstalledProgram(command);
}

void InstallFinisher::CreateObjectsAndRunSetup(const std::string& typedTarget, const ComponentSelection& selection) {
  const std::string target = AbsoluteInstallationFolder(typedTarget);
  SystemActions& actions = m_setup.actions ? *m_setup.actions : CurrentSystemActions();
  m_objects = CreateDesktopObjects(target, selection, m_setup.locations, actions);
  for (const std::string& title : m_objects.skipped)
    m_user.Note("\"" + title + "\" is not created: its program is not part of this installation.");
  if (!m_objects.failure.empty()) Warning(m_objects.failure);
  if (!m_objects.unitNotRegistered.empty()) m_user.ShowWarning(m_objects.unitNotRegistered);

  // The setup program shows what is installed: the first settings and the profile come first.
  WriteFirstSettings(target, selection);

  if (!selection.Selected(Component::Server) || !m_setup.startSetupProgram) return;
  const std::string setup = target + "/Server/svconfig";
  struct stat st;
  if (::stat(setup.c_str(), &st) != 0) {
    m_user.Note("The setup program is not part of this installation; it is not started.");
    return;
  }
  if (Start(target, "Server/svconfig") <= 0) Critical(kSetupNotStartedText);
}

bool InstallFinisher::WriteProfileKeys(const std::string& target) {
  if (!m_setup.locations.forEveryUser) {
    // The user's server writes its shutdown state file where that user's clients look.
    const std::string& state = m_setup.locations.stateDirectory;
    const int error = state.empty() ? 0 : MakeFolders(state);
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

void InstallFinisher::StartServer(const std::string& target) {
  bool started = false;
  if (m_objects.unitEnabled) {
    SystemActions& actions = m_setup.actions ? *m_setup.actions : CurrentSystemActions();
    // "restart": a server of the old installation that was left running gives way to the new one.
    started = actions.ControlService({"restart", kServerUnitName}) == 0;
  } else {
    started = Start(target, "Server/gwserver") > 0;
  }
  if (!started) Warning(kServerNotStartedText);
}

void InstallFinisher::WriteFirstSettings(const std::string& target, const ComponentSelection& selection) {
  m_settingsWritten = true;
  WriteProfileKeys(target);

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
      case SettingsWrite::NoComputerName: m_user.Note("no LAN computer name: " + path + " is not written"); break;
      case SettingsWrite::Failed: Warning(SettingsFileFailureText(target, file) + ". " + DescribeFailure(failure)); break;
    }
  };
  if (selection.Selected(Component::Client)) write(SettingsFile::Client);
  if (selection.Selected(Component::Shutdown)) write(SettingsFile::Shutdown);
  if (selection.Selected(Component::Server)) write(SettingsFile::Server);
}

void InstallFinisher::FinishInstallation(const std::string& typedTarget, const ComponentSelection& selection) {
  const std::string target = AbsoluteInstallationFolder(typedTarget);
  if (!m_settingsWritten) WriteFirstSettings(target, selection);
  if (selection.Selected(Component::Server) && m_user.AskYesNo(kStartServerQuestion)) StartServer(target);
  m_user.ShowClosing();
}

}  // namespace gw::install
