// From the simulated UPS's utility failure to notice 402 (On Battery set) at a connected
// monitoring client: the headless server with each shipped driver that speaks a protocol, on the
// simulated UPS, at the demo's poll interval (1000 ms). The failure is raised at a random moment
// of the poll cycle each time, then the utility returns and the client waits for the event to
// clear before the next sample.
//
//   event_latency [--samples N] [--poll MS]     (defaults 20 and 1000; the self-test case takes
//                 [--unanswered]                 at most 8 samples, each waits out its pause;
//                                                --unanswered runs only the last two cases)
//                 [--long-self-test SECONDS]     only the long self-test case below
//                 [--smart-mode-exit]            only the smart-mode exit case below
//
// A second case runs the smart driver's self-test (its result is read after a pause of 12
// seconds) and lets the utility fail at a random moment of that pause: the pause holds only the
// self-test, so the failure must reach the client as fast as any other. The client logs in (a
// throw-away user in the demo's AuthFile.dat) to run the control.
//
// A third case lets a smart unit that goes to battery for its own self-test (upssim
// --self-test-transfer) start its test, and the utility fail at a random moment of it: the
// server holds On Battery for the test, so this measures how fast the hold lets a real failure
// through; once with firmware that names the line as the cause then, once with firmware that
// keeps naming the self-test (--test-cause-kept).
//
// Two more cases run units that leave a request without any answer, as older units do with one
// they do not know: a Q1 unit silent to the ratings request F, which the server asks after each
// start and each communications restore (the failure comes 0 to 5 seconds after a restore, while
// the init requests go out), and a smart unit silent to G, the cause of a transfer, asked when the
// status turns to battery (the first failure after the start, which asks it once, is shown on
// its own).
//
// On its own (--long-self-test SECONDS, 31 to 600): the unit's own self-test of that length,
// longer than the driver's longest test (30 s), must reach no client as a power failure; then
// failures 35 to 60 seconds into such tests, against the target below.
//
// On its own (--smart-mode-exit): a smart unit leaves smart mode (its own power cycle) 0 to 2.5 s
// before the countdown's soft shutdown and the line is back 50 ms later: the blind time from the
// exit to the first status reading that shows the line (notice 402,0,0), against two requests
// into the silence and four more poll steps ("Y", the firmware, two readings); whether the soft
// shutdown was taken as set into the silence (it must not be: the unit holds none), and whether
// the operating-system shutdown went ahead (it does when the countdown runs out before the status
// is read).
//
// Target: at most two poll intervals plus the line time (the request and the status answer at
// 2400 bit/s, ten bits a character); for the smart driver also its follow-up requests when the
// status turns to battery (the cause and the input line, 1 + 3 and 1 + 7 characters).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DemoServer.h"
#include "common/Scram.h"
#include "server/model/AuthFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// The read time-out a request the unit leaves unanswered costs (the poll cycle's).
constexpr double kReadTimeoutMs = 1000.0;

// A monitoring client over TCP that reads whole messages ("...||").
class Monitor {
 public:
  explicit Monitor(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~Monitor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // Reads until a message that begins with `prefix` arrives; its text, or "" when none came in time.
  std::string WaitForPrefix(const std::string& prefix, Clock::time_point until) {
    for (;;) {
      const auto end = m_buffer.find("||");
      if (end != std::string::npos) {
        const std::string next = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        if (next.rfind(prefix, 0) == 0) return next;
        continue;
      }
      if (!Receive(until)) return std::string();
    }
  }

  bool Send(const std::string& text) {
    return m_fd >= 0 && ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Reads until a message equal to `message` arrives; its arrival time, or nothing in time.
  bool WaitFor(const std::string& message, Clock::time_point until, Clock::time_point& arrived) {
    for (;;) {
      const auto end = m_buffer.find("||");
      if (end != std::string::npos) {
        const std::string next = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        if (next == message) {
          arrived = m_received;
          return true;
        }
        continue;
      }
      if (!Receive(until)) return false;
    }
  }

 private:
  // One read of what has arrived; false when nothing came before `until`.
  bool Receive(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || m_fd < 0) return false;
    pollfd ready{m_fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    m_received = Clock::now();
    m_buffer.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  int m_fd = -1;
  std::string m_buffer;
  Clock::time_point m_received;
};

struct Driver {
  const char* stem;
  const char* protocol;
  int statusAnswerBytes;  // the status request and its answer, for the line time
};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Prints one driver's figures against the target; whether the target was met.
bool Report(const char* name, const std::vector<double>& latencies, double target) {
  const double worst = *std::max_element(latencies.begin(), latencies.end());
  const bool met = worst <= target;
  std::printf("  %-22s min %6.0f ms  median %6.0f ms  90th %6.0f ms  max %6.0f ms   (target <= %.0f ms)  %s\n", name,
              *std::min_element(latencies.begin(), latencies.end()), Percentile(latencies, 0.5),
              Percentile(latencies, 0.9), worst, target, met ? "met" : "MISSED");
  return met;
}

// A monitoring client of `server`, past its hello; null, with a line on standard error, when the
// server cannot be reached.
std::unique_ptr<Monitor> ConnectMonitor(const gw::bench::DemoServer& server) {
  auto monitor = std::make_unique<Monitor>(server.Port());
  if (monitor->Send("100,10,1,1,LATENCY||")) return monitor;
  std::fprintf(stderr, "cannot reach the server\n");
  return nullptr;
}

constexpr char kUser[] = "latency";
constexpr char kPassword[] = "bench only";

bool LogIn(Monitor& monitor) {
  gw::scram::ClientExchange exchange(kUser, kPassword);
  const auto until = Clock::now() + std::chrono::seconds(10);
  if (!monitor.Send("104," + exchange.Start() + "||")) return false;
  const std::string challenge = monitor.WaitForPrefix("108,", until);
  if (challenge.empty()) return false;
  const auto final = exchange.Finish(challenge.substr(4));
  return final && monitor.Send("104," + *final + "||") && !monitor.WaitForPrefix("105,", until).empty();
}

// Fails the utility now, records the time until notice 402,0,1, then brings the utility back and
// waits for the event to clear. False, with a line on standard error, when anything fails.
bool FailAndRestore(gw::bench::DemoServer& server, Monitor& monitor, const char* name, std::vector<double>& latencies) {
  const Clock::time_point failed = Clock::now();
  if (server.UpsCommand("utility-fail").rfind("OK", 0) != 0) {
    std::fprintf(stderr, "the simulated UPS does not take commands\n");
    return false;
  }
  Clock::time_point seen;
  if (!monitor.WaitFor("402,0,1", failed + std::chrono::seconds(60), seen)) {
    std::fprintf(stderr, "%s: no notice 402,0,1 within 60 s\n", name);
    return false;
  }
  latencies.push_back(std::chrono::duration<double, std::milli>(seen - failed).count());
  server.UpsCommand("utility-return");
  Clock::time_point cleared;
  if (!monitor.WaitFor("402,0,0", Clock::now() + std::chrono::seconds(60), cleared)) {
    std::fprintf(stderr, "%s: no notice 402,0,0 within 60 s\n", name);
    return false;
  }
  return true;
}

// The smart driver's self-test (user control 0) with its shortest pause, 12 seconds; the utility
// fails 1 to 9 seconds after the request, while the self-test waits for its result.
bool PowerFailsDuringSelfTest(int pollMillis, int samples, std::mt19937& random) {
  constexpr int kPauseSeconds = 12;
  gw::bench::DemoServer server;
  if (!server.Start(pollMillis, std::string(), "smartsig", "smart")) return false;
  if (!gw::WriteAuthFile(server.Folder() + "/Server/AuthFile.dat",
                         {gw::MakeAuthLine(kUser, kPassword, gw::scram::kMinIterations)})) {
    std::fprintf(stderr, "cannot write the demo's AuthFile.dat\n");
    return false;
  }
  Monitor monitor(server.Port());
  if (!monitor.Send("100,10,1,1,LATENCY||") || !LogIn(monitor)) {
    std::fprintf(stderr, "cannot log in to the server\n");
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20 * pollMillis));

  std::vector<double> latencies;
  std::uniform_int_distribution<int> intoPause(1000, 9000);
  for (int i = 0; i < samples; ++i) {
    if (!monitor.Send("600,0,1," + std::to_string(kPauseSeconds) + "||")) return false;
    const Clock::time_point requested = Clock::now();
    std::this_thread::sleep_until(requested + std::chrono::milliseconds(intoPause(random)));
    if (!FailAndRestore(server, monitor, "self-test", latencies)) return false;
    // The self-test reads its result and ends before the next one is asked for.
    std::this_thread::sleep_until(requested + std::chrono::seconds(kPauseSeconds) + std::chrono::milliseconds(4 * pollMillis));
  }
  server.Stop();
  return Report("smartsig, self-test", latencies, 2.0 * pollMillis + (1 + 4 + 1 + 3) * 10.0 * 1000.0 / 2400.0);
}

// The unit's own ten-second self-test moves it to battery; the utility fails 0.5 to 9 seconds
// into it.
bool PowerFailsDuringSelfTestTransfer(int pollMillis, int samples, std::mt19937& random, const char* name,
                                      const std::vector<std::string>& upsOptions) {
  gw::bench::DemoServer server;
  if (!server.Start(pollMillis, std::string(), "smartsig", "smart", upsOptions)) return false;
  const std::unique_ptr<Monitor> connected = ConnectMonitor(server);
  if (!connected) return false;
  Monitor& monitor = *connected;
  std::this_thread::sleep_for(std::chrono::milliseconds(20 * pollMillis));

  std::vector<double> latencies;
  std::uniform_int_distribution<int> intoTest(500, 9000);
  for (int i = 0; i < samples; ++i) {
    if (server.UpsCommand("self-test").rfind("OK", 0) != 0) {
      std::fprintf(stderr, "the simulated UPS does not start its self-test\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(intoTest(random)));
    if (!FailAndRestore(server, monitor, name, latencies)) return false;
  }
  server.Stop();
  return Report(name, latencies, 2.0 * pollMillis + (1 + 4 + 1 + 3 + 1 + 7) * 10.0 * 1000.0 / 2400.0);
}

// A Q1 unit silent to F: the communications are lost (the unit stops answering) and come back,
// and the utility fails 0 to 5 seconds after the unit answers again.
bool PowerFailsAfterRestoreSilentToF(int pollMillis, int samples, std::mt19937& random) {
  constexpr char kCommLost[] = "402,7,1";  // q1line's Communications Lost
  constexpr char kCommBack[] = "402,7,0";
  gw::bench::DemoServer server;
  if (!server.Start(pollMillis, std::string(), "q1line", "q1", {"--ratings", "silent"})) return false;
  const std::unique_ptr<Monitor> connected = ConnectMonitor(server);
  if (!connected) return false;
  Monitor& monitor = *connected;
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * pollMillis));
  std::vector<double> latencies;
  std::uniform_int_distribution<int> afterRestore(0, 5000);
  for (int i = 0; i < samples; ++i) {
    Clock::time_point seen;
    if (server.UpsCommand("stop-answering").rfind("OK", 0) != 0 ||
        !monitor.WaitFor(kCommLost, Clock::now() + std::chrono::seconds(120), seen)) {
      std::fprintf(stderr, "q1line silent to F: the communications were not declared lost\n");
      return false;
    }
    server.UpsCommand("resume");
    if (!monitor.WaitFor(kCommBack, Clock::now() + std::chrono::seconds(60), seen)) {
      std::fprintf(stderr, "q1line silent to F: the communications did not come back\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(afterRestore(random)));
    if (!FailAndRestore(server, monitor, "q1line silent to F", latencies)) return false;
  }
  server.Stop();
  return Report("q1line, silent to F", latencies, 2.0 * pollMillis + (3 + 47) * 10.0 * 1000.0 / 2400.0);
}

// A smart unit silent to G: the failures after the first one, at a random moment of the poll cycle.
bool PowerFailsSilentToG(int pollMillis, int samples, std::mt19937& random) {
  gw::bench::DemoServer server;
  if (!server.Start(pollMillis, std::string(), "smartsig", "smart", {"--silent", "G"})) return false;
  const std::unique_ptr<Monitor> connected = ConnectMonitor(server);
  if (!connected) return false;
  Monitor& monitor = *connected;
  std::this_thread::sleep_for(std::chrono::milliseconds(20 * pollMillis));
  std::vector<double> first;
  if (!FailAndRestore(server, monitor, "smartsig silent to G", first)) return false;
  std::printf("  %-22s the first failure, which asks G once: %6.0f ms\n", "smartsig, silent to G", first.front());
  std::vector<double> latencies;
  std::uniform_int_distribution<int> phase(0, pollMillis);
  for (int i = 0; i < samples; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
    if (!FailAndRestore(server, monitor, "smartsig silent to G", latencies)) return false;
  }
  server.Stop();
  // The smart driver's own target, its G request counted as for any other unit.
  return Report("smartsig, silent to G", latencies, 2.0 * pollMillis + (1 + 4 + 1 + 3) * 10.0 * 1000.0 / 2400.0);
}

// A self-test far longer than the driver's longest one (SelfTestLength 30; a run-time calibration
// takes minutes): the unit's own test of `seconds`, with the line present all along, must reach
// no client as a power failure. Then failures during such tests, 35 to 60 seconds into them (past
// the longest test), at most `samples`.
bool LongSelfTest(int pollMillis, int seconds, int samples, std::mt19937& random) {
  gw::bench::DemoServer server;
  const std::vector<std::string> options = {"--self-test-transfer", "--self-test-seconds", std::to_string(seconds)};
  if (!server.Start(pollMillis, std::string(), "smartsig", "smart", options)) return false;
  const std::unique_ptr<Monitor> connected = ConnectMonitor(server);
  if (!connected) return false;
  Monitor& monitor = *connected;
  std::this_thread::sleep_for(std::chrono::milliseconds(20 * pollMillis));

  if (server.UpsCommand("self-test").rfind("OK", 0) != 0) {
    std::fprintf(stderr, "the simulated UPS does not start its self-test\n");
    return false;
  }
  const Clock::time_point started = Clock::now();
  Clock::time_point seen;
  const bool set = monitor.WaitFor("402,0,1", started + std::chrono::seconds(seconds + 10), seen);
  const bool ended = server.UpsCommand("status").find(" test=0 ") != std::string::npos;
  if (set) {
    std::printf("  a %d s self-test: On Battery set %.1f s into it\n", seconds,
                std::chrono::duration<double>(seen - started).count());
  } else {
    std::printf("  a %d s self-test: held for the whole test, no On Battery (the test %s)\n", seconds,
                ended ? "ended, back on the utility" : "still ran at the end of the watch");
  }

  std::vector<double> latencies;
  std::uniform_int_distribution<int> intoTest(35000, std::max(35000, std::min(60000, seconds * 1000 - 5000)));
  for (int i = 0; i < samples && seconds > 40; ++i) {
    if (server.UpsCommand("self-test").rfind("OK", 0) != 0) {
      std::fprintf(stderr, "the simulated UPS does not start its self-test\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(intoTest(random)));
    if (!FailAndRestore(server, monitor, "long self-test", latencies)) return false;
  }
  server.Stop();
  if (latencies.empty()) return !set;
  return Report("failure 35-60 s into it", latencies, 2.0 * pollMillis + (1 + 4 + 1 + 3 + 1 + 7) * 10.0 * 1000.0 / 2400.0) &&
         !set;
}

// A smart unit that leaves smart mode (its own power cycle) 0 to 2.5 seconds before the
// countdown's soft shutdown goes out, the line back 50 ms later: the time from the unit's exit to
// notice 402,0,0 at a client (the first status reading after "Y": the blind time), and whether
// the operating-system shutdown then went ahead (the demo's stand-in ran) within 20 s. The
// driver's On Battery shuts the system down after 10 s and the UPS 60 s later; each sample runs
// its own server.
bool SmartModeExitBeforeTheShutdown(int pollMillis, int samples, std::mt19937& random) {
  auto withShutdown = [](std::string driver) {
    const auto event = driver.find("NameSet=On Battery\n");
    const auto mask = driver.find("ActionMask=10000000\n", event);
    if (event == std::string::npos || mask == std::string::npos) return driver;
    return driver.replace(mask, std::string("ActionMask=10000000\n").size(),
                          "ActionMask=10011000\nUPSDelay=60\nOSDelay=10\n");
  };
  std::vector<double> blind;
  int wentAhead = 0;
  int takenInSilence = 0;
  std::uniform_int_distribution<int> beforeShutdown(0, 2500);
  for (int i = 0; i < samples; ++i) {
    gw::bench::DemoServer server;
    if (!server.Start(pollMillis, std::string(), "smartsig", "smart", {}, withShutdown)) return false;
    const std::unique_ptr<Monitor> connected = ConnectMonitor(server);
    if (!connected) return false;
    Monitor& monitor = *connected;
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * pollMillis));
    server.UpsCommand("utility-fail");
    Clock::time_point set;
    if (!monitor.WaitFor("402,0,1", Clock::now() + std::chrono::seconds(30), set)) {
      std::fprintf(stderr, "smart-mode exit: no On Battery\n");
      return false;
    }
    // The countdown asks for the soft shutdown 5 s after it began, and the poll sends it next.
    std::this_thread::sleep_until(set + std::chrono::milliseconds(5000 - beforeShutdown(random)));
    server.UpsCommand("leave-smart-mode");
    const Clock::time_point left = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.UpsCommand("utility-return");
    Clock::time_point cleared;
    if (!monitor.WaitFor("402,0,0", left + std::chrono::seconds(60), cleared)) {
      std::fprintf(stderr, "smart-mode exit: the utility's return was never read\n");
      return false;
    }
    blind.push_back(std::chrono::duration<double, std::milli>(cleared - left).count());
    const auto until = Clock::now() + std::chrono::seconds(20);
    bool ahead = false;
    while (!ahead && Clock::now() < until) {
      std::ifstream actions(server.Folder() + "/actions.log");
      const std::string text((std::istreambuf_iterator<char>(actions)), std::istreambuf_iterator<char>());
      ahead = text.find("gwsd SHUTDOWN") != std::string::npos;
      if (!ahead) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    wentAhead += ahead ? 1 : 0;
    // Why: the soft shutdown taken in the silence (the unit holds none), or the countdown ran out
    // before a status reading showed the line back.
    std::string events;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder() + "/Server/smartsig/Event", error)) {
      std::ifstream in(entry.path());
      events.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    takenInSilence += events.find("Soft Shutdown taken as set") != std::string::npos ? 1 : 0;
    server.Stop();
  }
  std::printf("  soft shutdown taken as set into the silence in %d of %d samples\n", takenInSilence, samples);
  std::printf("  operating-system shutdown went ahead in %d of %d samples (the countdown runs out 5 s after the soft\n"
              "  shutdown is asked for: a status read later than that cannot stop it)\n",
              wentAhead, samples);
  // Two requests into the silence (the read time-out each), then "Y", the firmware and at most two
  // readings before the status.
  return Report("blind after the exit", blind, 2.0 * (pollMillis + kReadTimeoutMs) + 4.0 * pollMillis) &&
         takenInSilence == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = 20;
  int selfTestSamples = 8;
  int pollMillis = 1000;
  bool unansweredOnly = false;
  int longSelfTestSeconds = 0;
  bool smartModeExit = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
      samples = std::max(1, std::atoi(argv[++i]));
      selfTestSamples = std::min(selfTestSamples, samples);
    } else if (std::strcmp(argv[i], "--poll") == 0 && i + 1 < argc) {
      pollMillis = std::max(50, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--unanswered") == 0) {
      unansweredOnly = true;
    } else if (std::strcmp(argv[i], "--long-self-test") == 0 && i + 1 < argc) {
      longSelfTestSeconds = std::clamp(std::atoi(argv[++i]), 31, 600);
    } else if (std::strcmp(argv[i], "--smart-mode-exit") == 0) {
      smartModeExit = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--samples N] [--poll MS] [--unanswered | --long-self-test SECONDS | --smart-mode-exit]\n",
                   argv[0]);
      return 2;
    }
  }
  std::mt19937 random(20240601);
  if (longSelfTestSeconds > 0) {
    std::printf("the unit's own self-test of %d s (smartsig, SelfTestLength 30), poll interval %d ms\n",
                longSelfTestSeconds, pollMillis);
    return LongSelfTest(pollMillis, longSelfTestSeconds, selfTestSamples, random) ? 0 : 1;
  }
  if (smartModeExit) {
    std::printf("a smart unit leaves smart mode 0-2.5 s before the countdown's soft shutdown, the line back 50 ms\n"
                "later (smartsig, On Battery shuts down after 10 s), poll interval %d ms, %d samples\n",
                pollMillis, selfTestSamples);
    return SmartModeExitBeforeTheShutdown(pollMillis, selfTestSamples, random) ? 0 : 1;
  }

  // Q1: "Q1" CR out, 47 bytes back. Smart: "Q" out, "08" CR LF back, then "G" out, "L" CR LF back.
  const Driver drivers[] = {{"q1line", "q1", 3 + 47}, {"smartsig", "smart", 1 + 4 + 1 + 3}};
  bool allMet = true;
  std::printf("event_latency: utility failure at the simulated UPS to notice 402 at a monitoring client,\n"
              "headless gwserver, poll interval %d ms, %d samples per driver\n", pollMillis, samples);
  for (const Driver& driver : drivers) {
    if (unansweredOnly) break;
    gw::bench::DemoServer server;
    if (!server.Start(pollMillis, std::string(), driver.stem, driver.protocol)) return 1;
    const std::unique_ptr<Monitor> connected = ConnectMonitor(server);
    if (!connected) return 1;
    Monitor& monitor = *connected;
    // Past the start-up requests: a whole round of readings.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * pollMillis));

    std::vector<double> latencies;
    std::uniform_int_distribution<int> phase(0, pollMillis);
    for (int i = 0; i < samples; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
      if (!FailAndRestore(server, monitor, driver.stem, latencies)) return 1;
    }
    server.Stop();

    const double lineMs = driver.statusAnswerBytes * 10.0 * 1000.0 / 2400.0;
    allMet = Report(driver.stem, latencies, 2.0 * pollMillis + lineMs) && allMet;
  }
  if (!unansweredOnly) {
    std::printf("power fails during a self-test (smartsig, pause 12 s), %d samples\n", selfTestSamples);
    allMet = PowerFailsDuringSelfTest(pollMillis, selfTestSamples, random) && allMet;
    std::printf("power fails during the unit's own self-test on battery (smartsig), %d samples\n", selfTestSamples);
    allMet = PowerFailsDuringSelfTestTransfer(pollMillis, selfTestSamples, random, "cause moves to L",
                                              {"--self-test-transfer"}) &&
             allMet;
    allMet = PowerFailsDuringSelfTestTransfer(pollMillis, selfTestSamples, random, "cause kept at S",
                                              {"--self-test-transfer", "--test-cause-kept"}) &&
             allMet;
  }
  std::printf("units that leave a request unanswered, %d samples\n", selfTestSamples);
  allMet = PowerFailsAfterRestoreSilentToF(pollMillis, selfTestSamples, random) && allMet;
  allMet = PowerFailsSilentToG(pollMillis, samples, random) && allMet;
  return allMet ? 0 : 1;
}
