// The copying of an installation: every line of the installation profile, in order, for the
// components the user chose, from the installation media into the installation directory;
// then the finishing steps, and the installation is done. What the user sees and answers goes
// through a CopyObserver, so the same run serves the installation window (on its copying
// thread) and the batch mode.
//
// Threads: CopyInstallFiles runs on the caller's thread and calls the observer there; `stop`
// may be set from any thread and ends the run after the file being copied.
#pragma once

#include "install/Components.h"
#include "install/FileCopy.h"
#include "install/InstallProfile.h"

#include <atomic>
#include <string>
#include <vector>

namespace gw::install {

// The arm position of the 11-position progress bar (0 % .. 100 %) after `processed` of
// `total` profile lines: 100 % exactly after the last line.
int ProgressPosition(int processed, int total);
inline constexpr int kProgressPositions = 11;

enum class CopyErrorAnswer { Continue, Exit };

class CopyObserver {
 public:
  virtual ~CopyObserver() = default;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetCompletion(const std::string& text) = 0;
  // The bar is shown at the first call.
  virtual void SetProgress(int position) = 0;
  // A file could not be copied: Continue leaves it out and goes on, Exit ends the installer.
  virtual CopyErrorAnswer OnCopyError(const std::string& source, const std::string& target,
                                      const CopyFailure& failure) = 0;
  // The profile cannot be read any more: the warning about the missing installation profile.
  virtual void OnProfileMissing() = 0;
  // A refused profile line (ProfileEntry::refusal says why).
  virtual void OnRefusedLine(const ProfileEntry& entry) = 0;
};

// What comes after the files: the desktop objects and the start of the setup program when the
// copying ends, and the settings files and profile keys when the user leaves a finished
// installation. The program plugs them in here; without them the installation ends with the
// files in place.
class FinishingSteps {
 public:
  virtual ~FinishingSteps() = default;
  // On the copying thread, after the last file.
  virtual void CreateObjectsAndRunSetup(const std::string& target, const ComponentSelection& selection) = 0;
  // On the GUI thread, when the user leaves after the installation is done.
  virtual void FinishInstallation(const std::string& target, const ComponentSelection& selection) = 0;
};

struct CopyRequest {
  std::string profilePath;  // "INSTALL.PRO" in the media folder
  std::string source;       // the media folder
  std::string target;       // the installation directory
  ComponentSelection selection;
  const std::atomic<bool>* stop = nullptr;  // may be null
  FinishingSteps* finishing = nullptr;      // may be null
};

struct CopyOutcome {
  int copied = 0;
  int failed = 0;              // copies that failed (left out, or the one that ended the run)
  int refused = 0;             // refused profile lines and files refused for a link
  bool profileMissing = false;
  bool stopped = false;        // `stop` ended the run
  bool exitChosen = false;     // the user answered a failed copy with Exit
  bool done = false;           // the installation is marked done
  // The files of the chosen components below the installation ("Client/gward"): those copied,
  // and those not in place (failed, refused, or not reached when the run ended).
  std::vector<std::string> installed;
  std::vector<std::string> notInstalled;
  // Every line ran and every file the choice asked for is in place.
  bool Complete() const { return done && failed == 0 && refused == 0 && !profileMissing; }
};

// The texts the run shows.
inline constexpr const char* kCreatingObjectsText = "Creating Gridwarden Folder and Program Objects...";
inline constexpr const char* kCompleteText = "Gridwarden Installation is complete.";
inline constexpr const char* kPressExitText = "Press the Exit button to finish the installation process and exit.";
// Why a file is not installed: its media entry is a link, or a folder on its way inside the
// installation is one.
std::string MediaLinkRefusal(const std::string& source);
std::string TargetLinkRefusal(const std::string& link, const std::string& target);
// "Copying <source>/<folder> to <target>/<folder>"
std::string CopyingStatus(const std::string& source, const std::string& sourceFolder, const std::string& target,
                          const std::string& targetFolder);

CopyOutcome CopyInstallFiles(const CopyRequest& request, CopyObserver& observer);

// What a run that did not put every file in place left, and where: the files copied into
// `target`, which stay there, and those that are not installed. "" when nothing is missing.
std::string LeftBehindText(const CopyOutcome& outcome, const std::string& target);

}  // namespace gw::install
