// A headless gwserver on a simulated UPS, in a throw-away demo installation laid out as
// tools/run.sh lays it out: Server/ with Server.ini and the language file, Drivers/ with the
// shipped drivers, NETCHIME/, and a private profile (GRIDWARDEN_PROFILE) whose shutdown command,
// LAN share program and LAN message command are a recorder that only appends to a log. The
// server's own shutdown program (Server/gwsd) is the same recorder. The runtime directory is
// private too, so the server's instance lock meets no other server.
//
// Owns both child processes and the temporary folder; Stop() (or the destructor) ends the two
// children it started, by their ids, and removes the folder. One thread uses it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gw::bench {

class DemoServer {
 public:
  DemoServer() = default;
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Lays out the installation, starts upssim (Q1 protocol) and gwserver --headless with the Q1
  // driver at `pollMillis`, and waits (at most 30 s) until the server accepts TCP connections on
  // its port. `extraApplication` is appended to [Application] of Server.ini; `driver` and
  // `protocol` choose another shipped driver and upssim's protocol for it; `upsOptions` are
  // upssim's variant options, and `driverEdit` (when set) rewrites the demo's copy of the
  // driver file before the server reads it. False, with a line on standard error, when
  // anything fails.
  bool Start(int pollMillis, const std::string& extraApplication = std::string(),
             const std::string& driver = "q1line", const std::string& protocol = "q1",
             const std::vector<std::string>& upsOptions = {},
             const std::function<std::string(std::string)>& driverEdit = {});
  void Stop();

  pid_t ServerPid() const { return m_serverPid; }
  // The demo installation's folder (its server works in Folder() + "/Server").
  const std::string& Folder() const { return m_dir; }
  int Port() const { return m_port; }

  // Sends one command to the simulated UPS's control socket; its reply line, or "" on failure.
  std::string UpsCommand(const std::string& command) const;

 private:
  std::string m_dir;
  std::string m_controlSocket;
  pid_t m_upsPid = -1;
  pid_t m_serverPid = -1;
  int m_port = 0;
};

// CPU ticks (user + system) a process has used, from /proc/<pid>/stat; -1 when unreadable.
std::int64_t ProcessCpuTicks(pid_t pid);
// A "kB" field of /proc/<pid>/status (VmRSS, VmHWM, Threads ...); -1 when missing.
long ProcessStatusField(pid_t pid, const char* field);
// Raises the soft RLIMIT_NOFILE to at least `wanted` (up to the hard limit); the limit reached.
long RaiseOpenFileLimit(long wanted);

}  // namespace gw::bench
