/*
 * Lays out a temporary demo installation, forks the UPS simulator and then the server into it, and
 * ends both on Stop. The order is fixed: Server.ini needs the simulator's terminal path and a
 * chosen port before the server can be started. Start leaves m_dir, m_controlSocket, both child
 * ids and m_port set for Stop, UpsCommand and the accessors. Stop also copes with a Start that
 * failed part way, since each child id stays -1 until its fork and the folder is removed only when
 * m_dir is set. The free functions read /proc/<pid>/stat and /proc/<pid>/status and raise the
 * open-file limit, to measure the children from outside.
 */
#include "DemoServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace gw::bench {
namespace {

namespace fs = std::filesystem;

// Writes `text` over the file, then sets `mode` (owner read and write unless given); false when
// the stream failed or the permissions could not be set. Testing `out` after close catches a
// failed open or write as well as a failed flush.
bool WriteFile(const fs::path& path, const std::string& text, fs::perms mode = fs::perms::owner_read |
                                                                             fs::perms::owner_write) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return false;
  std::error_code error;
  fs::permissions(path, mode, error);
  return !error;
}

// A port on the loopback address that nothing listens on just now.
int FreeLoopbackPort() {
  // Binding with port 0 makes the kernel choose a port, which getsockname reads back; 0 when any
  // step fails.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// True when a TCP connection to the loopback `port` succeeds; Start takes this as the sign that
// the server listens.
bool CanConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (connected) (void)::send(fd, "103||", 5, MSG_NOSIGNAL);  // leave politely
  ::close(fd);
  return connected;
}

// Sends `signal`, then blocks in waitpid until the child has ended, so it is reaped; setting pid
// to -1 makes a second call (Stop, then the destructor) do nothing.
void EndChild(pid_t& pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

DemoServer::~DemoServer() { Stop(); }

bool DemoServer::Start(int pollMillis, const std::string& extraApplication, const std::string& driver,
                       const std::string& protocol, const std::vector<std::string>& upsOptions,
                       const std::function<std::string(std::string)>& driverEdit) {
  // mkdtemp fills in the XXXXXX in place, so `pattern` then holds the new folder's name.
  char pattern[] = "/tmp/gw-bench-XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return false;
  }
  m_dir = pattern;
  const fs::path dir = m_dir;
  std::error_code error;
  for (const char* sub : {"Server", "Drivers", "NETCHIME", "runtime"}) fs::create_directories(dir / sub, error);
  // The runtime folder, later the server's XDG_RUNTIME_DIR, is opened to the owner only.
  fs::permissions(dir / "runtime", fs::perms::owner_all, error);
  const fs::path resources = GW_RESOURCES_DIR;
  fs::copy_file(resources / "server" / "server.lng", dir / "Server" / "server.lng", error);
  // Only the .drv and .lng files of the drivers folder are copied; any other file there is
  // skipped.
  for (const auto& entry : fs::directory_iterator(resources / "Drivers", error)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".drv" || ext == ".lng") fs::copy_file(entry.path(), dir / "Drivers" / entry.path().filename(), error);
  }
  if (error) {
    std::fprintf(stderr, "cannot lay out the demo installation in %s: %s\n", m_dir.c_str(), error.message().c_str());
    return false;
  }
  if (driverEdit) {
    // driverEdit gets the whole text of the copied `driver`.drv, and its result replaces the file
    // before the server is started; a file that cannot be read gives it an empty string.
    const fs::path driverFile = dir / "Drivers" / (driver + ".drv");
    std::ifstream in(driverFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WriteFile(driverFile, driverEdit(text))) return false;
  }

  // Everything that would act on the machine is this recorder.
  const std::string recorder = m_dir + "/recorder.sh";
  // The script appends its own path ($0) and its arguments to actions.log in the folder and exits
  // 0, so each command run shows as one line there, such as "<folder>/recorder.sh poweroff".
  const std::string script = "#!/bin/sh\n# Benchmark stand-in: records the call and does nothing else.\n"
                             "echo \"$0 $*\" >> '" + m_dir + "/actions.log'\nexit 0\n";
  // Owner rwx plus group read and execute: both copies must be executable to be run.
  const auto executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
  if (!WriteFile(recorder, script, executable) || !WriteFile(dir / "Server" / "gwsd", script, executable)) return false;
  const std::string profile = m_dir + "/profile.ini";
  // Shutdown and message commands call the recorder with "poweroff" and "message" as first
  // argument, so their lines can be told apart in actions.log.
  if (!WriteFile(profile, "[Gridwarden]\nInstallDirectory=" + m_dir + "\nShutdownCommand=" + recorder +
                              " poweroff\n[Gridwarden LAN]\nNetProgram=" + recorder + "\nMessageCommand=" + recorder +
                              " message\n"))
    return false;

  // The simulated UPS prints its pseudo-terminal's path on its first line.
  m_controlSocket = m_dir + "/upssim.sock";
  // The pipe carries the simulator's standard output; only its first line is read here.
  int out[2];
  if (::pipe(out) != 0) return false;
  m_upsPid = ::fork();
  // In the child, stdout goes to the pipe and stdin to /dev/null before upssim is run with its
  // protocol, control socket and upsOptions; exit status 127 marks a failed exec.
  if (m_upsPid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    std::vector<const char*> argv = {"upssim", "--protocol", protocol.c_str(), "--control", m_controlSocket.c_str()};
    for (const std::string& option : upsOptions) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    ::execv(GW_UPSSIM_PATH, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ::close(out[1]);
  // Reads one byte at a time up to the first newline. A failed fork or exec closes the pipe at
  // once, so `port` stays empty and Start fails.
  std::string port;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') port += c;
  ::close(out[0]);
  if (m_upsPid < 0 || port.empty()) {
    std::fprintf(stderr, "upssim did not start\n");
    return false;
  }

  m_port = FreeLoopbackPort();
  // extraApplication is inserted right after ListeningPort, so it must end each of its lines with
  // a newline itself; the simulator's terminal path becomes the serial Port.
  std::string ini = "[Driver]\nDriverFile=" + driver + "\n[Application]\nListeningPort=" + std::to_string(m_port) + "\n" +
                    extraApplication + "[Communications]\nPort=" + port + "\nBaudRate=2400\nPollInterval=" +
                    std::to_string(pollMillis) + "\n[Logging]\nDataLogEnabled=1\nDataInterval=60\n";
  if (!WriteFile(dir / "Server" / "Server.ini", ini)) return false;
  std::error_code linkError;
  // GW_BENCH_SERVER names another build's server, to measure it beside this one's figures.
  const char* other = std::getenv("GW_BENCH_SERVER");
  // If the link cannot be made, the child's execl fails with status 127, which the wait loop below
  // reports as an end at start.
  fs::create_symlink(other && *other ? other : GW_SERVER_PATH, dir / "Server" / "gwserver", linkError);

  const std::string server = m_dir + "/Server/gwserver";
  const std::string serverDir = m_dir + "/Server";
  const std::string runtime = m_dir + "/runtime";
  m_serverPid = ::fork();
  // In the child: the private profile and runtime folder are set, display variables removed, the
  // working folder is Server/, and stdin and stdout go to /dev/null while stderr is kept; 126
  // marks a failed chdir, 127 a failed exec.
  if (m_serverPid == 0) {
    ::setenv("GRIDWARDEN_PROFILE", profile.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    if (::chdir(serverDir.c_str()) != 0) _exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
    }
    ::execl(server.c_str(), "gwserver", "--headless", nullptr);
    _exit(127);
  }
  if (m_serverPid < 0) return false;

  // The listening socket opens once the server has read its settings and driver (a sanitizer
  // build on a loaded machine takes its time).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Tries every 20 ms. A server that has ended is reaped with WNOHANG and its id cleared, so Stop
  // never signals it; that, or the 30 s deadline, returns false and leaves the cleanup to Stop.
  while (!CanConnect(m_port)) {
    int status = 0;
    if (::waitpid(m_serverPid, &status, WNOHANG) == m_serverPid) {
      m_serverPid = -1;
      std::fprintf(stderr, "gwserver ended at start (status %d)\n", status);
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "gwserver does not listen on port %d\n", m_port);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Ends the server before the simulator, then removes the folder and all under it, ignoring errors;
// clearing m_dir keeps a later call from removing it again.
void DemoServer::Stop() {
  EndChild(m_serverPid, SIGTERM);
  EndChild(m_upsPid, SIGTERM);
  if (!m_dir.empty()) {
    std::error_code error;
    fs::remove_all(m_dir, error);
    m_dir.clear();
  }
}

// Each command uses a new connection: the path is copied into sun_path (cut to fit), the line is
// sent with a newline, and the reply is read byte by byte up to a newline or the peer's close. A
// refused connection or a short send gives an empty reply.
std::string DemoServer::UpsCommand(const std::string& command) const {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return std::string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_controlSocket.c_str());
  std::string reply;
  const std::string line = command + "\n";
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') reply += c;
  }
  ::close(fd);
  return reply;
}

std::int64_t ProcessCpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  // The command name may hold blanks: fields are counted after its closing parenthesis.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // close + 2 skips the parenthesis and the blank after it, so the first word read is field 3 (the
  // state) and index 14 and 15 are utime and stime, in clock ticks. An unreadable file gives an
  // empty line and -1.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  std::int64_t utime = -1, stime = -1;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::atoll(field.c_str());
    if (index == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Returns the number after the first line that starts with `field:`; atol skips the blanks and
// stops at " kB", so "VmRSS:   5120 kB" gives 5120.
long ProcessStatusField(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

// Only ever raises: a soft limit already at `wanted` or above is left. The new soft limit is
// capped at the hard limit, and the limit read back after the attempt is what is returned.
long RaiseOpenFileLimit(long wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < static_cast<rlim_t>(wanted)) {
    limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(wanted), limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<long>(limit.rlim_cur);
}

}  // namespace gw::bench
