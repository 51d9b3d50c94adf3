// The headless server watching the simulated UPS with the Q1 driver at a 1000 ms poll interval:
// its share of one core and its resident memory over an idle run.
//
//   server_idle [--seconds N]     (default 60)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "DemoServer.h"

// Every figure is read while the server still runs, and the server is stopped before anything is
// printed, so output order does not hold it up.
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
  // A zero, negative or non-numeric count (atoi gives 0) becomes a one-second run, which keeps the
  // wall time used as a divisor below well above zero.
  if (seconds < 1) seconds = 1;

  gw::bench::DemoServer server;
  if (!server.Start(1000)) return 1;
  const pid_t pid = server.ServerPid();
  // Used to turn the tick difference into seconds: 6 ticks at 100 ticks/s is 0.06 s.
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);

  // Start-up (reading the driver, the first init and config commands) is not idle work.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::int64_t ticksBefore = gw::bench::ProcessCpuTicks(pid);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const std::int64_t ticksAfter = gw::bench::ProcessCpuTicks(pid);
  // The measured wall time, not `seconds`, divides the CPU time, because the sleep can overrun.
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long rss = gw::bench::ProcessStatusField(pid, "VmRSS");
  const long hwm = gw::bench::ProcessStatusField(pid, "VmHWM");
  const long anon = gw::bench::ProcessStatusField(pid, "RssAnon");
  const long file = gw::bench::ProcessStatusField(pid, "RssFile");
  const long threads = gw::bench::ProcessStatusField(pid, "Threads");
  const std::string ups = server.UpsCommand("status");
  server.Stop();
  // Checked only after Stop, so the server is stopped on this path too.
  if (ticksBefore < 0 || ticksAfter < 0) {
    std::fprintf(stderr, "cannot read the server's CPU time\n");
    return 1;
  }

  const double cpuSeconds = static_cast<double>(ticksAfter - ticksBefore) / static_cast<double>(ticksPerSecond);
  // For example, 0.12 s of CPU over 60.0 s is 0.2 %, which prints MISSED because the target is
  // strictly below.
  const double share = 100.0 * cpuSeconds / wall;
  std::printf("server_idle: headless gwserver, Q1 driver, simulated UPS, poll interval 1000 ms\n");
  std::printf("  run                 %.1f s (after 3 s of start-up)\n", wall);
  std::printf("  CPU time            %.2f s (user + system, %ld ticks/s)\n", cpuSeconds, ticksPerSecond);
  std::printf("  CPU share           %.3f %% of one core   (target < 0.2 %%)  %s\n", share,
              share < 0.2 ? "met" : "MISSED");
  // The status fields are taken as kB, so the limit 16 * 1024 is 16 MB, and an unread -1 counts as
  // missed.
  std::printf("  resident (VmRSS)    %.1f MB               (target < 16 MB)  %s\n", rss / 1024.0,
              rss >= 0 && rss < 16 * 1024 ? "met" : "MISSED");
  std::printf("    of which anonymous %.1f MB, mapped files (shared libraries, shared with others) %.1f MB\n",
              anon / 1024.0, file / 1024.0);
  std::printf("  peak resident (VmHWM) %.1f MB\n", hwm / 1024.0);
  std::printf("  threads             %ld\n", threads);
  std::printf("  simulated UPS       %s\n", ups.c_str());
  // Missed targets still exit 0; only start-up or CPU-reading failures give 1.
  return 0;
}
