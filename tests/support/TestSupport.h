// Helpers every test may use. The test main (TestMain.cpp) already gives each test process
// its own profile file and runtime directory (GRIDWARDEN_PROFILE, XDG_RUNTIME_DIR,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME and GRIDWARDEN_SYSTEM_ROOT, the root of the machine-wide
// menu and unit folders, point into a private temporary folder), sets QT_QPA_PLATFORM=offscreen,
// installs system actions that only record shutdowns and calls of the service manager and
// only signal the test's own children,
// and shadows on PATH every command that could act on the machine (systemctl, shutdown, wall,
// net, ...) with a stand-in that appends its call to <PrivateRoot()>/machine-actions.log.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gw::test {

// A fresh temporary directory, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  // Path() + "/" + relative
  std::string File(const std::string& relative) const;
  // Writes `content` to File(relative), creating folders on the way; returns the full path.
  std::string Write(const std::string& relative, const std::string& content) const;
  // The file's whole content, or "" when it cannot be read.
  std::string Read(const std::string& relative) const;

 private:
  std::string m_path;
};

// Sets (or, with nullopt, removes) one environment variable for one scope, then puts back
// what was there before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// Caps the size of any file this process writes for one scope (RLIMIT_FSIZE, with SIGXFSZ
// ignored, so a write past it fails with EFBIG). A test that offers the code a huge sparse file
// holds one, so that a fault that copies such a file cannot fill the machine's disk.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  struct rlimit m_old {};
  void (*m_oldHandler)(int) = nullptr;
};

// What the test system actions were asked to do since the last Clear.
struct RecordedSystemActions {
  std::vector<std::pair<pid_t, int>> sentSignals;  // (pid, signal), refused ones included
  int shutdowns = 0;
  std::vector<std::vector<std::string>> serviceCommands;  // the service manager's arguments
};
RecordedSystemActions RecordedActions();
// Clears the record; the service manager answers 0 again.
void ClearRecordedActions();
// The exit status the recorded service manager answers from now on.
void SetServiceAnswer(int status);
// What the recorded shutdown command answers from now on (0: taken; an errno value: EPERM
// refused, another could not run). Clear sets it back to 0.
void SetShutdownResult(int error);

// The folder that holds the test process's private profile and runtime directory.
const std::string& PrivateRoot();

// A loopback TCP port nobody listens on at the moment, outside the range the system gives
// outgoing connections; 0 when none could be had.
int FreeTcpPort();

// A socket listening on 127.0.0.1 at a port the system chooses, which goes to `port`; -1 (and a
// failure of the test) when there is none.
int ListenOnLoopback(int& port);

// Overwrites `length` bytes of the shared-memory block `name` from `offset` with `fill`, as a
// process with access to it might. True when they were written.
bool OverwriteSharedMemory(const std::string& name, std::size_t offset, std::size_t length, unsigned char fill);

// Where a shared-memory block's lock lies: after the mark, the layout version and the size at
// its start (platform/SharedMemory.h), a process-shared mutex.
inline constexpr std::size_t kSharedMemoryLockOffset = 16;

}  // namespace gw::test
