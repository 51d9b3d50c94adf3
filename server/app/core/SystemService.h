// The system's service of the server: root's installation registers the unit gwserver.service
// with the service manager, and its server, run as root, shuts the machine down at the end of a
// power failure. Where that service is installed, the UPS it names is the service's to watch: a
// plain user's server started on the same UPS port (from the user's own installation, a menu
// entry, a shell) gives way to it before it opens the port, instead of holding it while the
// service is refused every few seconds, or taking it first when its device appears late; one that
// ran before the service came gives the port up once the service is enabled. Only a server that
// may shut the machine down then watches the UPS.
//
// Pure functions of the environment, the file system and the process's user; any thread.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// The unit's name and where the service manager keeps the units the installer writes.
inline constexpr const char* kSystemServiceUnit = "gwserver.service";

// "<GRIDWARDEN_SYSTEM_ROOT>/etc/systemd/system/gwserver.service" (the variable, when set, puts
// the machine's folders below a scratch folder, as the installer's tests do).
std::string SystemServiceUnitPath();

// The installed service as its unit names it: the unit's path, the folder its server runs in
// (WorkingDirectory=) and the UPS port that server's Server.ini names ("" when it cannot be read:
// any port may then be the service's); and whether it is enabled (a link to it in one of the
// "<target>.wants" or "<target>.requires" folders beside it, as enabling it makes): the manager
// starts it at boot and, under the unit's Restart=, again after every end.
struct CSystemService {
  std::string unitPath;
  std::string serverFolder;
  std::string port;
  bool enabled = false;
};
// Nothing when no unit is installed at `unitPath`.
std::optional<CSystemService> InstalledSystemService(const std::string& unitPath = SystemServiceUnitPath());

// Why a server run by the user `uid` must leave the UPS on `devicePath` (the port's device, as
// SerialDevicePath gives it) to the installed service `service`, "" when it may open it: root's
// servers may (they can shut the machine down), and so may a plain user's server on another UPS
// than the service's.
std::string SystemServiceWatchRefusal(const std::optional<CSystemService>& service, const std::string& devicePath,
                                      uid_t uid);

// Why a running server of the user `uid` that holds the UPS on `devicePath` must give it up to
// the service, "" when it keeps it: the service came (installed, or its settings changed) after
// the server's start, watches that UPS and is enabled, so its manager takes the port on the
// service's next start. A unit that is installed but not enabled may never run: the server keeps
// the UPS rather than leave it unwatched.
std::string SystemServiceTakeover(const std::optional<CSystemService>& service, const std::string& devicePath,
                                  uid_t uid);
