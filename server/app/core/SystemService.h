// Who watches a UPS when the system's service (gwserver.service, root's installation) and a plain
// user's server both name it. The rule: at every moment one server that may shut the machine down
// watches each UPS, and a UPS that no server can watch is said so loudly.
//
// - A plain user's server leaves its UPS (does not open it at its start, or gives it up while it
//   runs) only to a server of the service that runs now, has read its settings and its driver
//   tables, names that same UPS and holds it or waits for it. That server says so itself: it
//   records its process and its UPS in the service's runtime folder and keeps the record locked
//   for as long as it runs (CServiceRecord); the lock ends with the process, however it ends.
// - Nothing else tells it: not the unit file, an enable link or a runtime folder alone. A unit
//   only installed or enabled may not run before the next boot; a service that fails every few
//   seconds (its settings missing or unreadable, its driver missing) never watches; a folder may
//   be left over. Where the record is missing, not locked, not root's or cannot be read, the
//   user's server keeps watching: a UPS watched by a server that cannot shut the machine down is
//   better than one watched by nobody.
// - The service's server waits for a UPS port another process holds instead of ending (so that
//   its record stands while a user's server gives the port up); which process holds the port is
//   settled by the port's own lock alone, so two servers never hold one UPS.
//
// Any thread.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// The unit's name.
inline constexpr const char* kSystemServiceUnit = "gwserver.service";

// The record's name in the service's runtime folder.
inline constexpr const char* kServiceRecordName = "watched-ups";

// Where the service's server records itself: "<GRIDWARDEN_SYSTEM_ROOT>/run/gridwarden/watched-ups"
// (the variable, when set, puts the machine's folders below a scratch folder, as the tests do).
std::string SystemServiceRecordPath();

// The runtime folder the service manager gives the server it starts (the first of the folders
// RUNTIME_DIRECTORY lists), "" when it gives none or not an absolute path.
std::string ManagerRuntimeFolder();

// A server of the service as its record shows it: its process and the device of its UPS.
struct CServiceWatch {
  pid_t pid = 0;
  std::string device;
};

// What the record at `path` shows, nothing unless it is a plain file owned by `owner` (root: a
// server that may shut the machine down wrote it), locked by the server that wrote it (it runs),
// and naming a process and a device.
std::optional<CServiceWatch> RunningSystemService(const std::string& path = SystemServiceRecordPath(),
                                                  uid_t owner = 0);

// Why a server run by the user `uid` must leave the UPS on `devicePath` (the port's device, as
// SerialDevicePath gives it) to the service's server `service`, "" when it may hold it: root's
// servers may always (they can shut the machine down), and so may a plain user's server on
// another UPS than the one the service's server holds or waits for.
std::string SystemServiceWatchRefusal(const std::optional<CServiceWatch>& service, const std::string& devicePath,
                                      uid_t uid);

// The service's server's record: this process and its UPS, in a file every user may read, locked
// (an open-file lock, never inherited by the programs the server starts) until the record is
// destroyed or the process ends.
class CServiceRecord {
 public:
  CServiceRecord() = default;
  ~CServiceRecord();
  CServiceRecord(const CServiceRecord&) = delete;
  CServiceRecord& operator=(const CServiceRecord&) = delete;

  // Writes and locks "<folder>/watched-ups" naming `devicePath`: "" when it stands, else why not.
  std::string Publish(const std::string& folder, const std::string& devicePath);

 private:
  int m_fd = -1;
};
