#include "PeerDaemon.h"

#include "LoadClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The variables upsd lists for the UPS (the lines of LIST VAR); -1 when it does not answer.
int ListedVariables(int port) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) return -1;
  int count = -1;
  if (SendAll(fd, "LIST VAR dummy\n")) {
    std::string received;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
      if (received.find("END LIST VAR dummy\n") != std::string::npos) {
        count = 0;
        for (std::size_t at = received.find("\nVAR dummy "); at != std::string::npos;
             at = received.find("\nVAR dummy ", at + 1))
          ++count;
        break;
      }
      if (received.rfind("ERR", 0) == 0) break;
    }
  }
  (void)SendAll(fd, "LOGOUT\n");
  ::close(fd);
  return count;
}

// The variables upsd lists once the driver has given it all its readings. upsd answers as soon
// as the driver has given it the status, and the driver's other readings follow a poll or two
// later (on this machine the list held 1 variable for about 1.8 s after the first answer): the
// count is taken once it has not changed for 3 s, looking every half second (at most 20 s).
int SettledListing(int port) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::seconds(20);
  int last = ListedVariables(port);
  auto since = steady_clock::now();
  while (steady_clock::now() < deadline && steady_clock::now() - since < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int now = ListedVariables(port);
    if (now != last) {
      last = now;
      since = steady_clock::now();
    }
  }
  return last;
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

bool PeerDaemon::Start(const std::string& programs, int maxConnections, int listed) {
  // Readings of the kind a UPS gives; the driver reads the file again every second. The driver
  // adds variables of its own, so readings are left out (from the end, the status always kept)
  // until the list holds no more than `listed`.
  std::vector<std::string> readings = {
      "ups.status: OL",          "battery.charge: 100",      "battery.voltage: 27.10",
      "battery.runtime: 2400",   "input.voltage: 230.4",     "input.frequency: 50.0",
      "output.voltage: 230.0",   "ups.load: 35",             "ups.temperature: 31.5",
      "ups.beeper.status: enabled", "ups.mfr: Bench",        "ups.model: Bench 1000",
      "battery.voltage.nominal: 24", "input.voltage.nominal: 230", "output.frequency: 50.0",
      "output.current: 1.2",     "ups.realpower.nominal: 600", "ups.power.nominal: 1000",
      "battery.charge.low: 20",  "battery.runtime.low: 120",  "input.transfer.low: 170",
      "input.transfer.high: 280", "ups.delay.shutdown: 20",   "ups.delay.start: 30"};
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!StartWith(programs, maxConnections, readings)) return false;
    m_listed = SettledListing(m_port);
    if (listed <= 0 || m_listed <= listed) return true;
    const std::size_t over = static_cast<std::size_t>(m_listed - listed);
    if (readings.size() <= 1) return true;  // the driver's own variables are more already
    readings.resize(readings.size() > over ? std::max<std::size_t>(1, readings.size() - over) : 1);
    Stop();
  }
  return true;
}

bool PeerDaemon::StartWith(const std::string& programs, int maxConnections, const std::vector<std::string>& readings) {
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
  std::string device;
  for (const std::string& reading : readings) device += reading + "\n";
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
