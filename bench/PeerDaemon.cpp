#include "PeerDaemon.h"

#include "LoadClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace gw::bench {
namespace {

namespace fs = std::filesystem;

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  std::error_code error;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
  return out && !error;
}

int FreeLoopbackPort() {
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

bool IsProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Starts `program` with `args` in the foreground, its output to `log`, with the private folders.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setenv("NUT_CONFPATH", (dir + "/conf").c_str(), 1);
  ::setenv("NUT_STATEPATH", (dir + "/state").c_str(), 1);
  ::setenv("NUT_ALTPIDPATH", (dir + "/state").c_str(), 1);
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, STDIN_FILENO);
  const std::string logPath = dir + "/" + fs::path(program).filename().string() + ".log";
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (log >= 0) {
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
  }
  std::vector<std::string> store{program};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : store) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  _exit(127);
}

void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

// Whether upsd answers for the UPS (its driver is connected).
bool Answers(int port) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  bool ok = SendAll(fd, "GET VAR dummy ups.status\n");
  std::string line;
  char c = 0;
  while (ok && ::recv(fd, &c, 1, 0) == 1 && c != '\n') line += c;
  (void)SendAll(fd, "LOGOUT\n");
  ::close(fd);
  return line.rfind("VAR dummy ups.status", 0) == 0;
}

}  // namespace

PeerDaemon::~PeerDaemon() { Stop(); }

std::string PeerDaemon::FindPrograms() {
  std::vector<std::string> places;
  if (const char* given = std::getenv("GW_PEER_NUT_DIR"); given && *given) places.emplace_back(given);
  places.emplace_back("/lib/nut");
  places.emplace_back("/usr/lib/nut");
  for (const auto& place : places) {
    if (IsProgram(place + "/upsd") && IsProgram(place + "/dummy-ups")) return place;
  }
  return {};
}

bool PeerDaemon::Start(const std::string& programs, int maxConnections) {
  char pattern[] = "/tmp/gw-peer-XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return false;
  }
  m_dir = pattern;
  std::error_code error;
  fs::create_directories(m_dir + "/conf", error);
  fs::create_directories(m_dir + "/state", error);
  fs::permissions(m_dir + "/state", fs::perms::owner_all, error);
  m_port = FreeLoopbackPort();
  // Readings of the kind a UPS gives; the driver reads the file again every second.
  const std::string device =
      "battery.charge: 100\nbattery.voltage: 27.10\nbattery.runtime: 2400\ninput.voltage: 230.4\n"
      "input.frequency: 50.0\noutput.voltage: 230.0\nups.load: 35\nups.temperature: 31.5\n"
      "ups.status: OL\nups.beeper.status: enabled\nups.mfr: Bench\nups.model: Bench 1000\n";
  if (!WriteFile(m_dir + "/conf/dummy.dev", device) ||
      !WriteFile(m_dir + "/conf/ups.conf", "[dummy]\n  driver = dummy-ups\n  port = " + m_dir +
                                               "/conf/dummy.dev\n  mode = dummy-loop\n  pollinterval = 1\n"
                                               "  desc = \"benchmark\"\n") ||
      !WriteFile(m_dir + "/conf/upsd.conf", "LISTEN 127.0.0.1 " + std::to_string(m_port) + "\nMAXCONN " +
                                                std::to_string(maxConnections) + "\n") ||
      !WriteFile(m_dir + "/conf/upsd.users", "") || !WriteFile(m_dir + "/conf/nut.conf", "MODE=standalone\n")) {
    std::fprintf(stderr, "cannot write the peer daemon's configuration in %s\n", m_dir.c_str());
    return false;
  }
  // Started by root, both would switch to the package's own user; they stay the invoking user.
  std::vector<std::string> asUser;
  if (::geteuid() == 0) asUser = {"-u", "root"};
  std::vector<std::string> driverArgs{"-a", "dummy", "-F"};
  driverArgs.insert(driverArgs.end(), asUser.begin(), asUser.end());
  m_driverPid = Spawn(programs + "/dummy-ups", driverArgs, m_dir);
  std::vector<std::string> upsdArgs{"-F"};
  upsdArgs.insert(upsdArgs.end(), asUser.begin(), asUser.end());
  m_upsdPid = Spawn(programs + "/upsd", upsdArgs, m_dir);
  if (m_driverPid < 0 || m_upsdPid < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!Answers(m_port)) {
    int status = 0;
    // An ended child is collected here and never signalled later: its id may be reused.
    const bool upsdEnded = ::waitpid(m_upsdPid, &status, WNOHANG) == m_upsdPid;
    if (upsdEnded) m_upsdPid = -1;
    const bool driverEnded = ::waitpid(m_driverPid, &status, WNOHANG) == m_driverPid;
    if (driverEnded) m_driverPid = -1;
    if (upsdEnded || driverEnded) {
      std::fprintf(stderr, "the peer daemon ended at start; see %s/*.log\n", m_dir.c_str());
      m_dir.clear();  // kept for its logs
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "the peer daemon does not answer on port %d\n", m_port);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void PeerDaemon::Stop() {
  EndChild(m_upsdPid);
  EndChild(m_driverPid);
  if (!m_dir.empty()) {
    std::error_code error;
    fs::remove_all(m_dir, error);
    m_dir.clear();
  }
}

}  // namespace gw::bench
