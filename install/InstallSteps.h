// The installer's decisions outside the copying: its start (one copy, the installation
// profile, the installation date), the default folders and the preparation of the destination.
// No windows: the installation window and the batch mode ask and tell through a Prompter.
// Any thread, unless a Prompter says otherwise.
#pragma once

#include "install/Components.h"
#include "install/SystemLocations.h"
#include "platform/SingleInstance.h"

#include <ctime>
#include <string>

namespace gw::install {

// The name of the installation profile, in the folder the installer is started from.
inline constexpr const char* kProfileName = "INSTALL.PRO";
// The single-copy lock.
inline constexpr const char* kInstanceLockName = "VLGWInst";

inline constexpr const char* kCaption = "Gridwarden Installation";
inline constexpr const char* kSecondCopyText =
    "Gridwarden Installation has detected that another copy of the installation program is already "
    "running.\n\nPlease switch to the already running Gridwarden to install the application.";
inline constexpr const char* kNoProfileText =
    "The directory that you are attempting to install Gridwarden from does not contain the installation "
    "information required to install the product.\n\nTo install Gridwarden, switch to the directory where the "
    "Gridwarden installation program (install) is located and then re-run the installation program.\n\n";
inline constexpr const char* kProfileLostText =
    "Gridwarden Installation was unable to locate the installation profile which contains the information "
    "needed to install the program.  \n\nPlease make sure the file INSTALL.PRO exists in the directory you are "
    "installing from.\n\n";
inline constexpr const char* kCreateFolderFailedText =
    "Gridwarden Installation was unable to create the directory that you specified. Please ensure that you "
    "have write access to the directory that you are attempting to create and try again.\n\n";
// A folder of the installation that cannot be made or written (`error`, an errno value): named,
// with the reason in words.
std::string FolderNotWritableText(const std::string& folder, int error);
inline constexpr const char* kDateErrorText = "Error Querying Date and Time Information";
inline constexpr const char* kNotCompleteQuestion =
    "Gridwarden Installation is not complete.  If you exit now, Gridwarden will not be installed.\n\n"
    "Are you sure you want to exit Gridwarden Installation?";

// "Error Writing Profile Information to <profile file>."
std::string ProfileWriteErrorText();

// The installer's single copy: kInstanceLockName in the user's runtime folder and, for root's
// installation, also "<machine's runtime folder>/VLGWInst.lock", which every root installer
// finds whatever its own runtime folder (sudo keeps the user's, a root login has its own).
// Held until the object goes.
class InstallerLock {
 public:
  // "" when this is the only copy; else what to tell (kSecondCopyText when another copy holds
  // a lock, why the lock cannot be taken otherwise).
  std::string Acquire(const SystemLocations& locations);

 private:
  SingleInstanceLock m_user;
  SingleInstanceLock m_machine;
};
// "The directory <path> does not exist.  Do you want to create it?"
std::string CreateFolderQuestion(const std::string& path);

// Whether the installation profile can be opened for reading in `folder`.
bool InstallProfilePresent(const std::string& folder);

// "%04d%02d%02d" of a local date.
std::string FormatInstallDate(const std::tm& date);
enum class InstallDateResult { Written, DateUnknown, ProfileNotWritten };
// Writes today's date under "InstallDate" of "Gridwarden" in the user profile. When the date
// cannot be read, the (zeroed) date is written anyway and DateUnknown is answered.
InstallDateResult WriteInstallDate();

// The destination offered first: "/opt/gridwarden" for root, else "<home>/gridwarden".
std::string DefaultDestination(bool asRoot, const std::string& home);
std::string DefaultDestination();

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual bool AskYesNo(const std::string& question) = 0;
  virtual void ShowError(const std::string& text) = 0;
};

enum class DestinationOutcome {
  Ready,                 // the destination and its folders exist
  FreshDirectoryDialog,  // the user would not create it: start over with every component
  DirectoryDialogAgain,  // it could not be made: choose another
};

// Makes sure the destination exists (asking before creating it) with the folders the chosen
// components need: "NETCHIME" (with the server), "Document" and each selected component's folder. Answering No
// to the creation selects all four components again. Folders it makes, and the installation's
// own folders, are 0755 (FileCopy.h). One of those folders that is a link is
// refused (DirectoryDialogAgain): the installer never writes through a link inside the target.
DestinationOutcome PrepareDestination(const std::string& target, ComponentSelection& selection, Prompter& prompter);

}  // namespace gw::install
