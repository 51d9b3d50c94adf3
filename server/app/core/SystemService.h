// The system's service of the server: root's installation registers the unit gwserver.service
// with the service manager, and its server, run as root, shuts the machine down at the end of a
// power failure. Where that service is installed, the UPS it names is the service's to watch: a
// plain user's server started on the same UPS port (from the user's own installation, a menu
// entry, a shell) gives way to it before it opens the port, instead of holding it while the
// service is refused every few seconds, or taking it first when its device appears late; one that
// ran before the service came gives the port up once the service is enabled or runs. Only a
// server that may shut the machine down then watches the UPS; but a user's server is never kept
// from a UPS that no service would watch.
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
// any port may then be the service's); whether it is enabled (a link to it in one of the
// "<target>.wants" or "<target>.requires" folders beside it, as enabling it makes): the manager
// starts it at boot and, under the unit's Restart=, again after every end; and whether it is
// active now: its runtime folder (RuntimeDirectory=, below "<GRIDWARDEN_SYSTEM_ROOT>/run") is
// there. The manager makes that folder as it starts the service and, with the unit's
// RuntimeDirectoryPreserve=restart, keeps it through every restart until the service is stopped;
// so it tells a service that runs, or waits to be tried again, also when it was started by hand
// and is not enabled.
struct CSystemService {
  std::string unitPath;
  std::string serverFolder;
  std::string port;
  bool enabled = false;
  bool active = false;
};
// Nothing when no unit is installed at `unitPath`. `runRoot` is the folder the service's runtime
// folder is made in ("<GRIDWARDEN_SYSTEM_ROOT>/run" when not given).
std::optional<CSystemService> InstalledSystemService(const std::string& unitPath = SystemServiceUnitPath(),
                                                     const std::string& runRoot = {});

// Why a server run by the user `uid` must leave the UPS on `devicePath` (the port's device, as
// SerialDevicePath gives it) to the installed service `service`, "" when it may hold it. The
// same rule at the server's start (it does not open the port) and while it runs (it gives the
// port up, and the service's next start takes it): only a service that is enabled or active
// watches that UPS now or will; a unit installed but neither may never run, and a server that
// left the UPS to it would leave it unwatched. Root's servers may always hold it (they can shut
// the machine down), and so may a plain user's server on another UPS than the service's.
std::string SystemServiceWatchRefusal(const std::optional<CSystemService>& service, const std::string& devicePath,
                                      uid_t uid);
