/*
 * Carries out the installer's steps outside the copying, without windows: the single-copy lock,
 * the profile check, the installation date written to the user profile, the default destination
 * from the effective user and HOME, and the preparation of the destination's folders. Questions
 * and errors go through the Prompter, so each function returns an outcome or a text and leaves the
 * showing to the caller. PrepareDestination runs before any copying: it creates the target and the
 * chosen components' folders, resets their mode and tests write access, so a folder that cannot be
 * used is named before any file moves.
 */
#include "install/InstallSteps.h"

#include <cerrno>
#include <cstring>

#include "install/FileCopy.h"
#include "platform/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gw::install {

std::string ProfileWriteErrorText() { return "Error Writing Profile Information to " + ProfilePath() + "."; }

std::string InstallerLock::Acquire(const SystemLocations& locations) {
  // The user's lock is taken first; when it fails without a failure text, another copy holds it.
  if (!m_user.Acquire(kInstanceLockName)) {
    // A runtime folder the lock cannot be kept in (another user's, as "su" without "-" leaves
    // XDG_RUNTIME_DIR, or a missing one) is no second copy.
    if (!m_user.Failure().empty())
      return "Gridwarden Installation cannot take its lock (" + m_user.Failure() +
             "). Run it in a login session of this user (for root: \"su -\" or \"sudo -i\"), or point "
             "XDG_RUNTIME_DIR at a folder of this user.";
    return kSecondCopyText;
  }
  // Only an installation for every user also takes the machine-wide lock file.
  if (!locations.forEveryUser) return {};
  const std::string path = locations.runtimeFolder + "/" + kInstanceLockName + ".lock";
  const int folderError = MakeFolders(locations.runtimeFolder);
  // If the runtime folder cannot be made, the lock is counted as Unusable and is never tried.
  const auto taken = folderError == 0 ? m_machine.AcquireFile(path) : SingleInstanceLock::Result::Unusable;
  if (taken == SingleInstanceLock::Result::Acquired) return {};
  // The user's lock is released on every failure here, so a failed Acquire leaves no lock held.
  m_user.Release();
  if (taken == SingleInstanceLock::Result::HeldByAnother) return kSecondCopyText;
  return "Gridwarden Installation cannot take its lock " + path + ": " +
         (folderError != 0 ? DescribeFailure({"mkdir", folderError}) : m_machine.Failure());
}

std::string CreateFolderQuestion(const std::string& path) {
  return "The directory " + path + " does not exist.  Do you want to create it?";
}

bool InstallProfilePresent(const std::string& folder) {
  // An empty folder opens the bare name, so the lookup happens relative to the current directory.
  std::ifstream profile(folder.empty() ? std::string(kProfileName) : folder + "/" + kProfileName);
  return static_cast<bool>(profile);
}

std::string FormatInstallDate(const std::tm& date) {
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 offsets.
  std::snprintf(text, sizeof text, "%04d%02d%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  return text;
}

InstallDateResult WriteInstallDate() {
  std::tm today{};
  const std::time_t now = std::time(nullptr);
  const bool known = now != static_cast<std::time_t>(-1) && localtime_r(&now, &today) != nullptr;
  // localtime_r may have filled part of today before failing, so the date is zeroed again.
  if (!known) today = std::tm{};
  if (!ProfileWriteString("Gridwarden", "InstallDate", FormatInstallDate(today)))
    return InstallDateResult::ProfileNotWritten;
  // A failed profile write takes precedence over an unknown date.
  return known ? InstallDateResult::Written : InstallDateResult::DateUnknown;
}

std::string DefaultDestination(bool asRoot, const std::string& home) {
  // Root, or a user without HOME, gets the shared folder.
  if (asRoot || home.empty()) return "/opt/gridwarden";
  return home + "/gridwarden";
}

std::string DefaultDestination() {
  const char* home = std::getenv("HOME");
  return DefaultDestination(::geteuid() == 0, home ? home : "");
}

std::string FolderNotWritableText(const std::string& folder, int error) {
  return "Gridwarden Installation cannot write to the folder " + folder + " of the installation: " +
         std::strerror(error) + ". Please ensure that you have write access to it and try again.";
}

DestinationOutcome PrepareDestination(const std::string& target, ComponentSelection& selection, Prompter& prompter) {
  namespace fs = std::filesystem;
  std::error_code error;
  // An empty target, or one whose existence cannot be checked, is treated as missing, so the user
  // is asked to create it.
  const bool exists = !target.empty() && fs::exists(target, error);
  if (!exists) {
    if (!prompter.AskYesNo(CreateFolderQuestion(target))) {
      selection.SelectAll();
      return DestinationOutcome::FreshDirectoryDialog;
    }
    // An empty target is still asked about, but a Yes answer ends in the create-failed message.
    if (target.empty() || MakeFolders(target) != 0) {
      prompter.ShowError(kCreateFolderFailedText);
      return DestinationOutcome::DirectoryDialogAgain;
    }
  }
  // NETCHIME takes the server's shutdown notices: a client's installation has no use for it.
  std::vector<std::string> folders = {InfoOf(Component::Document).folder};
  // The server's NETCHIME goes first and Document is always included, followed by the selected
  // components in enum order.
  if (selection.Selected(Component::Server)) folders.insert(folders.begin(), "NETCHIME");
  for (int i = 0; i < kChoosableComponents; ++i) {
    const auto component = static_cast<Component>(i);
    if (selection.Selected(component)) folders.push_back(InfoOf(component).folder);
  }
  for (const std::string& folder : folders) {
    const fs::path path = fs::path(target) / folder;
    // The link test comes before MakeFolders, so nothing is created or chmod'd through a link.
    if (IsLink(path.string())) {
      prompter.ShowError("The folder " + path.string() +
                         " in the installation directory is a link. Gridwarden Installation does not write through "
                         "links inside the installation directory: remove the link or choose another directory.");
      return DestinationOutcome::DirectoryDialogAgain;
    }
    // The installation's own folders are 0755 also when an earlier installation left them open
    // to others, who could otherwise replace the programs in them.
    // A folder that is there but cannot be written (a read-only mount, another owner's) is
    // found now, before anything is copied, and named.
    int error = MakeFolders(path.string());
    // chmod also runs on folders that already existed; the first failing step's errno is the one
    // reported, and access needs both write and search rights.
    if (error == 0 && ::chmod(path.c_str(), kInstalledFolderMode) != 0) error = errno;
    if (error == 0 && ::access(path.c_str(), W_OK | X_OK) != 0) error = errno;
    if (error != 0) {
      prompter.ShowError(FolderNotWritableText(path.string(), error));
      return DestinationOutcome::DirectoryDialogAgain;
    }
  }
  return DestinationOutcome::Ready;
}

}  // namespace gw::install
