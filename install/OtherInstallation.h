// Which installation the objects outside an installation folder belong to: the server's unit
// (its WorkingDirectory=) and the program and autostart entries (their Path=), each naming a
// program's folder inside one installation. There is one unit and one set of entries per kind
// of user, so a second installation into another folder would make them its own: the
// installer names the installation they belong to and asks first (the batch mode refuses
// unless told), before anything is copied.
// Pure functions of the files; any thread.
#pragma once

#include "install/Components.h"
#include "install/SystemLocations.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace gw::install {

// One object file and the installation folder it names.
struct InstallationObject {
  std::string path;          // the unit or entry
  std::string installation;  // the folder its program's folder lies in
  std::optional<Component> component;  // the component that makes it; none: every installation
};

// The objects of `locations` that name an installation, in the order of the object table (the
// unit first).
std::vector<InstallationObject> ObjectsOfInstallations(const SystemLocations& locations);

// Where this installer already installed for the same kind of user: a user's installation from
// "InstallDirectory" of the user's profile; root's from its unit's WorkingDirectory= or its menu
// entries' Path=, confirmed by "InstallDirectory" in that installation's own profile. nullopt
// when none is recorded or the folder is gone.
std::optional<std::string> RecordedInstallation(const SystemLocations& locations);

// An installation other than the target and the objects of it that the target's would replace.
struct OtherInstallation {
  std::string folder;
  std::vector<std::string> objects;
};

// The installations, other than `target` (absolute), that objects of `locations` belong to
// and that still exist as folders; objects of a removed installation are only left-overs. Only
// the objects an installation of `selection` writes count: a client's installation leaves the
// server's unit and start entry alone.
std::vector<OtherInstallation> OtherInstallations(const std::string& target, const SystemLocations& locations,
                                                  const ComponentSelection& selection = {});

// What the user is told about them; `question` ends with the question whether to install
// anyway, else with how the batch mode is told to go ahead.
std::string OtherInstallationText(const std::vector<OtherInstallation>& others, const std::string& target,
                                  bool question);

// A take-over with the server of another installation running would leave that server watching
// the UPS from a folder that nothing starts any more, beside the new installation's own: the
// installer does not take over while it runs, and does not stop it either (its replacement's
// settings are the first ones, not yet the UPS's). What the user is told then: which server of
// `others` runs and how to stop it; "" when none runs or `selection` leaves the server's start
// alone. The process table is read from `procRoot`; `self` is never listed.
std::string RunningOtherServerText(const std::vector<OtherInstallation>& others, const ComponentSelection& selection,
                                   const std::string& procRoot, pid_t self);

}  // namespace gw::install
