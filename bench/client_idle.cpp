// The client (gward, offscreen) connected to the demo server (the headless gwserver on the
// simulated UPS with the Q1 driver at a 1000 ms poll interval), its Summary page shown: the
// client's share of one core and its resident memory over an idle run. The server sends its
// notices as the UPS's readings change; the client parses them and redraws its meters.
//
//   client_idle [--seconds N]     (default 60)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DemoServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts gward with a private settings, cache, runtime and profile folder under `home`,
// offscreen, on the demo server's port. Its pid, or -1.
pid_t StartClient(const fs::path& home, int port) {
  for (const char* folder : {"config", "cache", "runtime"}) fs::create_directories(home / folder);
  fs::permissions(home / "runtime", fs::perms::owner_all);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    if (name == "XDG_CONFIG_HOME" || name == "XDG_CACHE_HOME" || name == "XDG_RUNTIME_DIR" ||
        name == "GRIDWARDEN_PROFILE" || name == "QT_QPA_PLATFORM") {
      continue;
    }
    variables.push_back(variable);
  }
  variables.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  variables.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  variables.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
  variables.push_back("GRIDWARDEN_PROFILE=" + (home / "profile.ini").string());
  variables.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {GW_CLIENT_PATH, "/SYSTEM=localhost", "/PORT=" + std::to_string(port)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

void EndClient(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
      return 2;
    }
  }
  if (seconds < 1) seconds = 1;

  gw::bench::DemoServer server;
  if (!server.Start(1000)) return 1;
  char pattern[] = "/tmp/gw-client-idle-XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const fs::path home(pattern);
  const pid_t client = StartClient(home, server.Port());
  if (client <= 0) {
    std::fprintf(stderr, "cannot start %s\n", GW_CLIENT_PATH);
    return 1;
  }
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);

  // Start-up (the window, the registration, the first definitions and pages) is not idle work.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const std::int64_t ticksBefore = gw::bench::ProcessCpuTicks(client);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::int64_t ticksAfter = gw::bench::ProcessCpuTicks(client);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long rss = gw::bench::ProcessStatusField(client, "VmRSS");
  const long threads = gw::bench::ProcessStatusField(client, "Threads");
  const std::int64_t serverTicks = gw::bench::ProcessCpuTicks(server.ServerPid());
  EndClient(client);
  server.Stop();
  std::error_code ignored;
  fs::remove_all(home, ignored);
  if (ticksBefore < 0 || ticksAfter < 0) {
    std::fprintf(stderr, "cannot read the client's CPU time (did it end early?)\n");
    return 1;
  }

  const double cpuSeconds = static_cast<double>(ticksAfter - ticksBefore) / static_cast<double>(ticksPerSecond);
  const double share = 100.0 * cpuSeconds / wall;
  std::printf("client_idle: gward (offscreen) on the demo server, Q1 driver, poll interval 1000 ms, Summary shown\n");
  std::printf("  run                 %.1f s (after 5 s of start-up)\n", wall);
  std::printf("  CPU time            %.2f s (user + system, %ld ticks/s)\n", cpuSeconds, ticksPerSecond);
  std::printf("  CPU share           %.3f %% of one core   (target < 1 %%)  %s\n", share, share < 1.0 ? "met" : "MISSED");
  std::printf("  resident (VmRSS)    %.1f MB\n", rss / 1024.0);
  std::printf("  threads             %ld\n", threads);
  std::printf("  server CPU ticks    %lld in all\n", static_cast<long long>(serverTicks));
  return 0;
}
