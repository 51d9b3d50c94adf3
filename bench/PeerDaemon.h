// The peer daemon that peer_compare measures Gridwarden against: Network UPS Tools' upsd with
// its dummy-ups driver, from the Debian package nut-server (benchmark only, never a test
// dependency: `apt-get install nut-server`). Both programs run as the invoking user, in the
// foreground, with a private configuration and state folder under /tmp and upsd listening on a
// free loopback port; the package's own configuration and services are never used or started.
// The driver re-reads a small device file every second, as a stand-in for polling a UPS.
//
// Owns both child processes and the folder; Stop() (or the destructor) ends the two children it
// started, by their ids, and removes the folder. One thread uses it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace gw::bench {

class PeerDaemon {
 public:
  PeerDaemon() = default;
  ~PeerDaemon();
  PeerDaemon(const PeerDaemon&) = delete;
  PeerDaemon& operator=(const PeerDaemon&) = delete;

  // The folder that holds upsd and dummy-ups: $GW_PEER_NUT_DIR, else /lib/nut or /usr/lib/nut;
  // "" when neither program is found.
  static std::string FindPrograms();

  // Starts the driver and upsd from `programs`, serving `maxConnections` connections, and waits
  // (at most 15 s) until upsd answers for the UPS "dummy", with readings left out of the device
  // file until upsd lists at most `listed` variables for it (0: all of them). False, with a line
  // on standard error, when anything fails.
  bool Start(const std::string& programs, int maxConnections, int listed = 0);
  void Stop();

  int Port() const { return m_port; }
  // The variables upsd lists for the UPS; -1 when unknown.
  int Listed() const { return m_listed; }
  pid_t ServerPid() const { return m_upsdPid; }
  pid_t DriverPid() const { return m_driverPid; }

 private:
  bool StartWith(const std::string& programs, int maxConnections, const std::vector<std::string>& readings);

  std::string m_dir;
  int m_listed = -1;
  pid_t m_driverPid = -1;
  pid_t m_upsdPid = -1;
  int m_port = 0;
};

}  // namespace gw::bench
