#include "install/InstallCopy.h"

namespace gw::install {

int ProgressPosition(int processed, int total) {
  if (total <= 0 || processed >= total) return kProgressPositions - 1;
  if (processed <= 0) return 0;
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

CopyOutcome CopyInstallFiles(const CopyRequest& request, CopyObserver& observer) {
  CopyOutcome outcome;
  InstallProfile profile;
  int readError = 0;
  if (!ReadInstallProfile(request.profilePath, profile, readError)) {
    outcome.profileMissing = true;
    observer.OnProfileMissing();
    profile.entries.clear();
  }

  const int total = static_cast<int>(profile.entries.size());
  int processed = 0;
  for (const ProfileEntry& entry : profile.entries) {
    if (request.stop && request.stop->load()) {
      outcome.stopped = true;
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
      } else if (const CopyFailure failure = ReplaceFile(source, target)) {
        ++outcome.failed;
        if (observer.OnCopyError(source, target, failure) == CopyErrorAnswer::Exit) {
          outcome.exitChosen = true;
          return outcome;
        }
      } else {
        ++outcome.copied;
      }
    }
    observer.SetProgress(ProgressPosition(++processed, total));
  }
  if (request.stop && request.stop->load()) {
    outcome.stopped = true;
    return outcome;
  }

  if (request.finishing) {
    observer.SetStatus(kCreatingObjectsText);
    request.finishing->CreateObjectsAndRunSetup(request.target, request.selection);
  }
  observer.SetCompletion(kCompleteText);
  observer.SetStatus(kPressExitText);
  outcome.done = true;
  return outcome;
}

}  // namespace gw::install
