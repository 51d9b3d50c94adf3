// The installation profile "INSTALL.PRO": which file of the installation media goes into which
// folder of the installation. Read whole before the copying starts, so the progress bar knows
// how many lines there are. Pure functions of the text and the file; any thread.
//
// Format, one instruction a line (LF or CR LF; a line may be of any length):
//   ; comment                a line whose very first character is ";"
//   (empty)                  ignored, as is a line of blanks; leading blanks are skipped
//   *                        a line that is exactly "*" ends the profile
//   gward /%Client           a file name up to the first blank, then options, each starting
//                            with "/"; "/%" gives the folder: the whole rest of the line
//                            ("\" and "/" both separate folders). Other options are ignored.
// The folder selects the component whose folder name it begins with, letter case ignored; a
// line without "/%", or whose folder names no component, copies nothing. File and folder
// names keep their spelling, except that the component's own folder takes the installed
// spelling ("CLIENT\help" installs into "Client/help").
//
// A line whose file name is not a plain file name, or whose folder is absolute or holds "..",
// is refused: it would write outside the installation.
#pragma once

#include "install/Components.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::install {

struct ProfileEntry {
  enum class Kind {
    Copy,       // a file of a component
    NoFolder,   // no "/%", or a folder that names no component: nothing to copy
    Refused,    // a name or folder that would lead outside the installation
  };
  Kind kind = Kind::NoFolder;
  int lineNumber = 0;                 // from 1, counting every line of the file
  std::string fileName;               // as written
  std::string folder;                 // as written after "/%", with "/" for "\"
  std::optional<Component> component;
  std::string targetFolder;           // the folder below the installation ("Client/help")
  std::string refusal;                // why a refused line is refused, for the user
};

// What one line of the profile is.
struct ProfileLine {
  enum class Kind { Comment, Empty, End, Entry };
  Kind kind = Kind::Empty;
  ProfileEntry entry;  // for Kind::Entry
};
ProfileLine ParseProfileLine(std::string_view line, int lineNumber);

// The lines that count: every entry up to the end mark or the end of the file.
struct InstallProfile {
  std::vector<ProfileEntry> entries;
};

// Parses a whole profile text.
InstallProfile ParseInstallProfile(std::string_view text);
// Reads and parses the file; false (with the errno value in `error`) when it cannot be read.
bool ReadInstallProfile(const std::string& path, InstallProfile& profile, int& error);

// The path of an entry's file below `sourceRoot` (the installation media), found in any letter
// case, and of its place below `targetRoot`.
std::string SourcePathOf(const ProfileEntry& entry, const std::string& sourceRoot);
std::string TargetPathOf(const ProfileEntry& entry, const std::string& targetRoot);

// The bytes the profile's files of each component, the documentation included, take on the
// media; a file that is missing counts 0 (the copying reports it).
ComponentSizes MeasureComponentSizes(const InstallProfile& profile, const std::string& sourceRoot);

// The bytes an installation of `selection` from `sourceRoot` into `targetRoot` needs free on the
// target's disk, kBaseSpaceRequired included. Files are copied one at a time in the profile's
// order, each through a temporary file beside its target that then replaces it (FileCopy.h), so
// an upgrade never holds the old and the new installation at once. While file i is in flight the
// disk holds, beyond what it held before, what the files copied before it grew or shrank by
// (their new size less the size of the file each replaced) and the whole new file i (its old
// file goes only with the rename):
//     need(i) = sum over j < i of (new(j) - old(j)) + new(i)
// and the installation needs the largest need(i), or the growth of all files when that is more
// (it is not: the last need(i) already holds it). A file that is not in the target yet has
// old(j) = 0, so a fresh installation needs the whole size, as SpaceRequired counts it; an
// upgrade with files of about the same size needs about its largest file. Sizes are the files'
// lengths, as MeasureComponentSizes counts them; a file missing on the media counts 0.
std::uint64_t SpaceRequiredAt(const InstallProfile& profile, const std::string& sourceRoot,
                              const std::string& targetRoot, const ComponentSelection& selection);

// The space the component dialog shows as required and checks at Next: with the media's profile
// read, what the installation into `targetRoot` needs (SpaceRequiredAt: over an installation
// far less than its size); without it, SpaceRequired of the measured `sizes`.
std::uint64_t SpaceNeeded(const std::optional<InstallProfile>& profile, const std::string& sourceRoot,
                          const std::string& targetRoot, const ComponentSelection& selection,
                          const ComponentSizes& sizes);

// Which choosable components the media holds: at least one of the profile's files of the
// component is on the media (a link counts: the copying refuses it with a message). Only those
// are offered.
using ComponentPresence = std::array<bool, kChoosableComponents>;
ComponentPresence ComponentsOnMedia(const InstallProfile& profile, const std::string& sourceRoot);
// Deselects the components the media lacks; the titles of those that were selected, in order.
std::vector<std::string> KeepOnlyComponentsOnMedia(ComponentSelection& selection, const ComponentPresence& present);

}  // namespace gw::install
