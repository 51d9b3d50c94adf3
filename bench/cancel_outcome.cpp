// From the cancel of a shutdown countdown to its outcome, for each answer a UPS gives to the
// countdown's shutdown control: the headless server with the shipped driver (its Battery Low event
// set to shut the system down after 10 seconds and the UPS 60 seconds later) on the simulated UPS,
// which keeps a shutdown it took until it is cancelled. The utility fails and the battery runs
// low; at 5 seconds left the countdown sends the UPS's shutdown; once the UPS holds it (or after
// 3 seconds, for the answers that refuse it) the battery recovers, which withdraws the countdown's
// only requester: that is the cancel. The outcome is either the notice 301 at a monitoring client
// that shows the countdown gone ("NA": the machine runs on) or the shutdown program started (the
// demo's stand-in records "gwsd SHUTDOWN": the operating-system shutdown goes ahead, since the
// UPS may hold its shutdown), as seen every 10 ms. Then a logged-in client's cancel 200, 1000
// and 2000 ms after a Q1 unit silent to controls received the shutdown (it shows it in its
// status bit).
//
//   cancel_outcome [--samples N] [--poll MS]     (defaults 3 and 1000)
//
// Each sample runs its own server: a shutdown that went ahead cannot be counted down again.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DemoServer.h"
#include "LoadClient.h"
#include "common/Scram.h"
#include "server/model/AuthFile.h"

namespace {

using gw::bench::Clock;

struct AnswerForm {
  const char* name;
  const char* driver;
  const char* protocol;
  std::vector<std::string> upsOptions;
  bool upsTakesIt;  // the UPS holds the shutdown after its answer
};

// The Battery Low event shuts the system down after 10 s and the UPS 60 s after that.
std::string WithShutdownOnBatteryLow(std::string driver) {
  const auto event = driver.find("NameSet=Battery Low\n");
  const auto mask = driver.find("ActionMask=10000000\n", event);
  if (event == std::string::npos || mask == std::string::npos) return driver;
  return driver.replace(mask, std::string("ActionMask=10000000\n").size(),
                        "ActionMask=10011000\nUPSDelay=60\nOSDelay=10\n");
}

// The countdown field of notice 301 ("301,link,source,battery,countdown").
std::string CountdownField(const std::string& notice) {
  std::size_t at = 0;
  for (int field = 0; field < 4 && at != std::string::npos; ++field) at = notice.find(',', at + 1);
  return at == std::string::npos ? std::string() : notice.substr(at + 1);
}

// The next whole message (without its "||"), read from `fd` as needed into `received`; false
// when none came before `until` (or, with `stop`, once it says so; it is asked every 10 ms).
// `arrived` is when the last bytes came.
bool NextMessage(int fd, std::string& received, Clock::time_point until, Clock::time_point& arrived,
                 std::string& message, const std::function<bool()>& stop = {}) {
  for (;;) {
    if (const auto end = received.find("||"); end != std::string::npos) {
      message = received.substr(0, end);
      received.erase(0, end + 2);
      return true;
    }
    if (stop && stop()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 10)));
    if (polled < 0) return false;
    if (polled == 0) continue;
    char buffer[4096];
    const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    arrived = Clock::now();
    received.append(buffer, static_cast<std::size_t>(count));
  }
}

// Reads notices until a 301 whose countdown field begins with one of `wanted`; that field, or ""
// when none came before `until` (or `stop` said so).
std::string WaitForCountdown(int fd, std::string& received, const std::vector<std::string>& wanted,
                             Clock::time_point until, Clock::time_point& arrived,
                             const std::function<bool()>& stop = {}) {
  for (std::string message; NextMessage(fd, received, until, arrived, message, stop);) {
    if (message.rfind("301,", 0) != 0) continue;
    const std::string countdown = CountdownField(message);
    for (const std::string& w : wanted) {
      if (countdown.rfind(w, 0) == 0) return countdown;
    }
  }
  return std::string();
}

constexpr char kUser[] = "cancel";
constexpr char kPassword[] = "bench only";

// Logs the connection in as the demo's operator (written to its AuthFile.dat first).
bool LogIn(const gw::bench::DemoServer& server, int fd, std::string& received) {
  if (!gw::WriteAuthFile(server.Folder() + "/Server/AuthFile.dat",
                         {gw::MakeAuthLine(kUser, kPassword, gw::scram::kMinIterations)})) {
    return false;
  }
  gw::scram::ClientExchange exchange(kUser, kPassword);
  const auto until = Clock::now() + std::chrono::seconds(10);
  Clock::time_point arrived;
  auto answer = [&](const char* prefix) {
    for (std::string message; NextMessage(fd, received, until, arrived, message);) {
      if (message.rfind(prefix, 0) == 0) return message;
    }
    return std::string();
  };
  if (!gw::bench::SendAll(fd, "104," + exchange.Start() + "||")) return false;
  const std::string challenge = answer("108,");
  if (challenge.empty()) return false;
  const auto final = exchange.Finish(challenge.substr(4));
  return final && gw::bench::SendAll(fd, "104," + *final + "||") && !answer("105,").empty();
}

// One sample: milliseconds from the cancel to the outcome, and the outcome; false on a failure.
// With `clientCancelMillis` at 0 or more, a logged-in client cancels the countdown (600,-2) that
// long after the UPS received its shutdown, in place of the battery's recovery.
bool Sample(const AnswerForm& form, int pollMillis, double& milliseconds, std::string& outcome,
            int clientCancelMillis = -1) {
  gw::bench::DemoServer server;
  if (!server.Start(pollMillis, std::string(), form.driver, form.protocol, form.upsOptions, WithShutdownOnBatteryLow)) {
    return false;
  }
  const int fd = gw::bench::ConnectLoopback(server.Port());
  if (fd < 0 || !gw::bench::SendAll(fd, "100,10,1,1,CANCEL||")) {
    std::fprintf(stderr, "cannot reach the server\n");
    if (fd >= 0) ::close(fd);
    return false;
  }
  std::string received;
  Clock::time_point arrived;
  if (clientCancelMillis >= 0 && !LogIn(server, fd, received)) {
    std::fprintf(stderr, "%s: cannot log in\n", form.name);
    ::close(fd);
    return false;
  }
  server.UpsCommand("utility-fail");
  server.UpsCommand("battery-low on");
  if (WaitForCountdown(fd, received, {"00:05"}, Clock::now() + std::chrono::seconds(60), arrived).empty()) {
    std::fprintf(stderr, "%s: the countdown did not reach 5 seconds left\n", form.name);
    ::close(fd);
    return false;
  }
  // The shutdown control goes out at the next poll step; its answer may take the read time-out.
  const auto answered = Clock::now() + std::chrono::seconds(3);
  const auto step = std::chrono::milliseconds(clientCancelMillis >= 0 ? 2 : 20);
  while (Clock::now() < answered && (!form.upsTakesIt || server.UpsCommand("status").find(" shutdown=1 ") == std::string::npos)) {
    std::this_thread::sleep_for(step);
  }
  if (clientCancelMillis >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(clientCancelMillis));
  const Clock::time_point cancelled = Clock::now();
  if (clientCancelMillis >= 0) {
    gw::bench::SendAll(fd, "600,-2||");
  } else {
    server.UpsCommand("battery-low off");
  }
  const std::string actions = server.Folder() + "/actions.log";
  Clock::time_point shutdownSeen;
  const auto shutdownStarted = [&] {
    std::ifstream log(actions);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    if (text.find("gwsd SHUTDOWN") == std::string::npos) return false;
    shutdownSeen = Clock::now();
    return true;
  };
  const std::string countdown =
      WaitForCountdown(fd, received, {"NA"}, cancelled + std::chrono::seconds(60), arrived, shutdownStarted);
  ::close(fd);
  if (countdown.empty() && shutdownSeen == Clock::time_point{}) {
    std::fprintf(stderr, "%s: no outcome within 60 s of the cancel\n", form.name);
    return false;
  }
  const Clock::time_point outcomeAt = countdown.empty() ? shutdownSeen : arrived;
  milliseconds = std::chrono::duration<double, std::milli>(outcomeAt - cancelled).count();
  outcome = countdown.empty() ? "operating-system shutdown goes ahead" : "cancelled, machine runs on";
  if (outcome[0] == 'c' && server.UpsCommand("status").find(" shutdown=0 ") == std::string::npos) {
    outcome = "cancelled, UPS STILL HOLDS ITS SHUTDOWN";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int samples = 3;
  int pollMillis = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
      samples = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--poll") == 0 && i + 1 < argc) {
      pollMillis = std::max(50, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--samples N] [--poll MS]\n", argv[0]);
      return 2;
    }
  }
  const std::vector<std::string> hold = {"--hold-shutdown"};
  auto with = [&hold](std::vector<std::string> options) {
    options.insert(options.end(), hold.begin(), hold.end());
    return options;
  };
  const AnswerForm forms[] = {
      {"smart OK", "smartsig", "smart", with({}), true},
      {"smart * CR LF", "smartsig", "smart", with({"--shutdown-answer", "star"}), true},
      {"smart bare *", "smartsig", "smart", with({"--shutdown-answer", "bare-star"}), true},
      {"smart ERR (unknown)", "smartsig", "smart", with({"--shutdown-answer", "unknown"}), true},
      {"smart NA (refused)", "smartsig", "smart", with({"--na", "S"}), false},
      {"q1 (ACK", "q1line", "q1", with({"--controls", "ack"}), true},
      {"q1 OK", "q1line", "q1", with({"--controls", "ok"}), true},
      {"q1 silent, status bit", "q1line", "q1", with({"--controls", "silent"}), true},
      {"q1 (NAK (refused)", "q1line", "q1", with({"--controls", "nak"}), false},
      {"q1 NA (refused)", "q1line", "q1", with({"--controls", "na"}), false},
  };
  std::printf("cancel_outcome: from the cancel of a countdown whose UPS shutdown was sent to its outcome at a\n"
              "monitoring client, headless gwserver, poll interval %d ms, %d samples per answer form\n",
              pollMillis, samples);
  auto measure = [&](const AnswerForm& form, const char* name, int clientCancelMillis) {
    std::vector<double> times;
    std::string outcome;
    for (int i = 0; i < samples; ++i) {
      double milliseconds = 0;
      std::string sampleOutcome;
      if (!Sample(form, pollMillis, milliseconds, sampleOutcome, clientCancelMillis)) return false;
      if (!outcome.empty() && outcome != sampleOutcome) outcome = "MIXED: " + outcome + " / " + sampleOutcome;
      if (outcome.empty()) outcome = sampleOutcome;
      times.push_back(milliseconds);
    }
    std::sort(times.begin(), times.end());
    std::printf("  %-22s min %6.0f ms  median %6.0f ms  max %6.0f ms   %s\n", name, times.front(),
                times[times.size() / 2], times.back(), outcome.c_str());
    return true;
  };
  for (const AnswerForm& form : forms) {
    if (!measure(form, form.name, -1)) return 1;
  }
  // A unit silent to controls, cancelled by a client while the server still waits out the
  // silence after the shutdown or has not read the status since.
  std::printf("a client's cancel (600,-2) that long after the UPS received the countdown's shutdown, q1 silent "
              "with the status bit:\n");
  const AnswerForm silent = {"q1 silent, status bit", "q1line", "q1", with({"--controls", "silent"}), true};
  for (const int millis : {200, 1000, 2000}) {
    const std::string name = "cancel at " + std::to_string(millis) + " ms";
    if (!measure(silent, name.c_str(), millis)) return 1;
  }
  return 0;
}
