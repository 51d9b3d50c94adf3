// Where the viewer keeps the user's font ("User Font" of "Gridwarden Editor"). The profile it
// runs with may be another's: an installation for every user names its own profile in the menu
// entries every user starts ("Read Me File"), and only its owner may write it. A user who may
// not write that profile keeps the font in the user's own profile instead, and finds it there at
// the next start; a font that neither profile takes is not kept, and the caller says so.
// No Qt; GUI thread (the profile functions themselves are safe anywhere).
#pragma once

#include <optional>
#include <string>

namespace gw::viewer {

// The profiles the font is read from, in this order, and written to: the first that takes it.
struct FontProfiles {
  std::string first;
  std::string second;  // "" when there is only one
  friend bool operator==(const FontProfiles&, const FontProfiles&) = default;
};

// `inUse`: the profile the program runs with; `own`: the user's own profile ("" without a
// home); `inUseWritable`: whether the user may write the one in use.
FontProfiles ChooseFontProfiles(const std::string& inUse, const std::string& own, bool inUseWritable);

// The same for this process: its profile (GRIDWARDEN_PROFILE or the user's), the user's own,
// and whether the user may make and replace files in the folder of the one in use (the nearest
// existing folder above it when it is still missing).
FontProfiles CurrentFontProfiles();

// The stored font text: the first profile's, else the second's.
std::optional<std::string> ReadUserFont();

// Keeps `text` as the user's font: the profile that took it, or nullopt when none did.
std::optional<std::string> KeepUserFont(const std::string& text);

}  // namespace gw::viewer
