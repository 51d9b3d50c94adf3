#include "viewer/FontSetting.h"

#include "platform/Profile.h"
#include "viewer/ViewerFiles.h"
#include "viewer/ViewerTexts.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace gw::viewer {
namespace {

// A profile write makes its folder, a lock file beside the profile and a new file renamed over
// it: the folder (or the nearest one above it that exists) must let the user make entries.
bool MayWriteProfile(const std::string& profile) {
  std::string folder = DirectoryOf(profile);
  for (;;) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
    if (errno != ENOENT || folder == "/" || folder == ".") return false;
    folder = DirectoryOf(folder);
  }
}

}  // namespace

FontProfiles ChooseFontProfiles(const std::string& inUse, const std::string& own, bool inUseWritable) {
  if (own.empty() || own == inUse) return {inUse, ""};
  if (inUse.empty()) return {own, ""};
  return inUseWritable ? FontProfiles{inUse, own} : FontProfiles{own, inUse};
}

FontProfiles CurrentFontProfiles() {
  const std::string inUse = ProfilePath();
  return ChooseFontProfiles(inUse, UserConfigFile("profile.ini"), !inUse.empty() && MayWriteProfile(inUse));
}

std::optional<std::string> ReadUserFont() {
  const FontProfiles profiles = CurrentFontProfiles();
  for (const std::string& profile : {profiles.first, profiles.second}) {
    if (profile.empty()) continue;
    if (auto text = ProfileReadStringAt(profile, kProfileApp, kFontKey)) return text;
  }
  return std::nullopt;
}

std::optional<std::string> KeepUserFont(const std::string& text) {
  const FontProfiles profiles = CurrentFontProfiles();
  for (const std::string& profile : {profiles.first, profiles.second}) {
    if (!profile.empty() && ProfileWriteStringAt(profile, kProfileApp, kFontKey, text)) return profile;
  }
  return std::nullopt;
}

}  // namespace gw::viewer
