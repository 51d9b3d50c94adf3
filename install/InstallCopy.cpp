/*
 * Copies the files that the installation profile lists for the chosen components from the media to
 * the target, one entry at a time, reporting status, progress, refused lines and copy errors to
 * the CopyObserver. A file whose media path is a link, or whose target folder passes through a
 * link, is refused rather than copied. A stop request or the user's Exit choice ends the run
 * early, and every remaining selected file is recorded as not installed. Only a run that reaches
 * its end calls the finishing steps.
 */
#include "install/InstallCopy.h"

namespace gw::install {

int ProgressPosition(int processed, int total) {
  // With no entries, or once all are processed, the bar sits at its last position.
  if (total <= 0 || processed >= total) return kProgressPositions - 1;
  if (processed <= 0) return 0;
  // The product is taken in long long so that a large count cannot overflow int; e.g. 1 of 4
  // entries gives (kProgressPositions - 1) / 4, rounded down.
  return static_cast<int>(static_cast<long long>(processed) * (kProgressPositions - 1) / total);
}

std::string CopyingStatus(const std::string& source, const std::string& sourceFolder, const std::string& target,
                          const std::string& targetFolder) {
  return "Copying " + source + "/" + sourceFolder + " to " + target + "/" + targetFolder;
}

std::string MediaLinkRefusal(const std::string& source) {
  return "The installation media's " + source +
         " is a link; Gridwarden Installation copies no link, and this file is not installed.";
}

std::string TargetLinkRefusal(const std::string& link, const std::string& target) {
  return "The folder " + link + " in the installation directory is a link; Gridwarden Installation does not write "
         "through it, and " + target + " is not installed.";
}

namespace {

std::string InstalledName(const ProfileEntry& entry) { return entry.targetFolder + "/" + entry.fileName; }

// The files of the chosen components from `from` on: not installed when the run ends early.
void NotReached(const CopyRequest& request, const InstallProfile& profile,
                std::vector<ProfileEntry>::const_iterator from, CopyOutcome& outcome) {
  // Only Copy entries of selected components count; refused and unselected entries were never
  // meant to be installed.
  for (auto entry = from; entry != profile.entries.end(); ++entry) {
    if (entry->kind == ProfileEntry::Kind::Copy && request.selection.Selected(*entry->component))
      outcome.notInstalled.push_back(InstalledName(*entry));
  }
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string text;
  // A comma separates the names, but none precedes the first.
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::string LeftBehindText(const CopyOutcome& outcome, const std::string& target) {
  if (outcome.notInstalled.empty()) return {};
  std::string text = "Gridwarden is not completely installed in " + target + ". ";
  // A run that copied nothing says so instead of listing an empty set.
  text += outcome.installed.empty()
              ? std::string("No file was copied there.")
              : std::to_string(outcome.installed.size()) + " files were copied there and are left in place: " +
                    JoinedNames(outcome.installed) + ".";
  text += " " + std::to_string(outcome.notInstalled.size()) +
          " files are not installed: " + JoinedNames(outcome.notInstalled) +
          ". Mend the cause and run the installation again: it replaces the files that are there.";
  return text;
}

CopyOutcome CopyInstallFiles(const CopyRequest& request, CopyObserver& observer) {
  CopyOutcome outcome;
  InstallProfile profile;
  int readError = 0;
  // When the profile cannot be read, the loop has no entries, so nothing is copied, yet the run
  // still counts as done and the finishing steps still run.
  if (!ReadInstallProfile(request.profilePath, profile, readError)) {
    outcome.profileMissing = true;
    observer.OnProfileMissing();
    profile.entries.clear();
  }

  const int total = static_cast<int>(profile.entries.size());
  int processed = 0;
  for (auto at = profile.entries.cbegin(); at != profile.entries.cend(); ++at) {
    const ProfileEntry& entry = *at;
    // Stop is checked before each entry, so the current entry is among those not reached.
    if (request.stop && request.stop->load()) {
      outcome.stopped = true;
      NotReached(request, profile, at, outcome);
      return outcome;
    }
    if (entry.kind == ProfileEntry::Kind::Refused) {
      ++outcome.refused;
      observer.OnRefusedLine(entry);
    } else if (entry.kind == ProfileEntry::Kind::Copy && request.selection.Selected(*entry.component)) {
      const std::string source = SourcePathOf(entry, request.source);
      const std::string target = TargetPathOf(entry, request.target);
      observer.SetStatus(CopyingStatus(request.source, entry.folder, request.target, entry.targetFolder));
      std::string refusal;
      // The media link is checked first, so a link on both sides is reported as the media's.
      if (IsLink(source)) {
        refusal = MediaLinkRefusal(source);
      } else if (const std::string link = FirstLinkBelow(request.target, entry.targetFolder); !link.empty()) {
        refusal = TargetLinkRefusal(link, target);
      }
      if (!refusal.empty()) {
        ++outcome.refused;
        ProfileEntry refused = entry;
        refused.kind = ProfileEntry::Kind::Refused;
        refused.refusal = refusal;
        observer.OnRefusedLine(refused);
        outcome.notInstalled.push_back(InstalledName(entry));
      } else if (const CopyFailure failure = ReplaceFile(source, target)) {
        ++outcome.failed;
        outcome.notInstalled.push_back(InstalledName(entry));
        if (observer.OnCopyError(source, target, failure) == CopyErrorAnswer::Exit) {
          outcome.exitChosen = true;
          // The current entry is already in notInstalled, so the remaining files start at the next
          // one.
          NotReached(request, profile, at + 1, outcome);
          return outcome;
        }
      } else {
        ++outcome.copied;
        outcome.installed.push_back(InstalledName(entry));
      }
    }
    // Every entry advances the bar, including refused and unselected ones, so it reaches its end
    // with the loop.
    observer.SetProgress(ProgressPosition(++processed, total));
  }
  // A stop that arrives after the last entry still skips the finishing steps, although every file
  // was handled.
  if (request.stop && request.stop->load()) {
    outcome.stopped = true;
    return outcome;
  }

  if (request.finishing) {
    observer.SetStatus(kCreatingObjectsText);
    // This runs on the copying thread, before the observer is told the copying is complete.
    request.finishing->CreateObjectsAndRunSetup(request.target, request.selection);
  }
  observer.SetCompletion(kCompleteText);
  observer.SetStatus(kPressExitText);
  outcome.done = true;
  return outcome;
}

}  // namespace gw::install
