// Hello floods against the headless server on the simulated UPS, at its default limits (256
// connections, 32 from one address): from 10 and from 50 loopback addresses, each opens its 32
// connections and says hello on each, as shutdown clients (class 3, no login needed), as
// monitoring clients (class 1), or both in turn; the connections answered 101 stay open. Then a
// real shutdown client connects from another address. Prints per flood how many hellos were
// registered and refused and how long it took, and whether the real shutdown client registered
// and how long from its connect to the answer 101. A fresh server for each flood.
//
//   hello_flood
//
// Exits 1 when a flood could not be made (the server did not start) or the real shutdown client
// did not register. Say the machine's load (uptime) with the figures.
#include "DemoServer.h"
#include "LoadClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using gw::bench::Clock;

// Says `hello` on `fd` and returns the answer without its "||" ("" when none came).
std::string Hello(int fd, const std::string& hello) {
  if (!gw::bench::SendAll(fd, hello)) return {};
  std::string received;
  char buffer[256];
  while (received.find("||") == std::string::npos) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return {};
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received.substr(0, received.find("||"));
}

struct Flood {
  const char* name;
  std::vector<int> classes;  // taken in turn by an address's connections
};

}  // namespace

int main() {
  constexpr int kPerAddress = 32;
  gw::bench::RaiseOpenFileLimit(4096);
  const Flood floods[] = {{"shutdown clients", {3}}, {"monitoring clients", {1}}, {"both in turn", {3, 1}}};
  bool failed = false;
  std::printf("hello_flood: headless gwserver at its default limits, %d connections from each attacking address\n",
              kPerAddress);
  std::printf("  %9s %-20s %10s %8s %9s   %s\n", "addresses", "hellos", "registered", "refused", "flood s",
              "real shutdown client");
  for (const int addresses : {10, 50}) {
    for (const Flood& flood : floods) {
      gw::bench::DemoServer server;
      if (!server.Start(1000)) return 1;
      std::vector<int> held;
      int refused = 0;
      const auto began = Clock::now();
      for (int a = 0; a < addresses; ++a) {
        const std::string from = "127.0.3." + std::to_string(10 + a);
        for (int i = 0; i < kPerAddress; ++i) {
          const int fd = gw::bench::ConnectLoopback(server.Port(), from.c_str());
          if (fd < 0) {
            ++refused;
            continue;
          }
          const int clientClass = flood.classes[static_cast<std::size_t>(i) % flood.classes.size()];
          const std::string name = clientClass == 3 ? "FLOOD" + std::to_string(i) : "FLOOD,PC" + std::to_string(i);
          if (Hello(fd, "100,10,1," + std::to_string(clientClass) + "," + name + "||").starts_with("101,")) {
            held.push_back(fd);
          } else {
            ++refused;
            ::close(fd);
          }
        }
      }
      const double floodSeconds = std::chrono::duration<double>(Clock::now() - began).count();

      const auto connecting = Clock::now();
      const int real = gw::bench::ConnectLoopback(server.Port(), "127.0.4.1");
      const std::string answer = real < 0 ? std::string() : Hello(real, "100,10,1,3,REALMACHINE||");
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - connecting).count();
      const bool registered = answer.starts_with("101,");
      failed = failed || !registered;
      char outcome[160];
      if (registered) {
        std::snprintf(outcome, sizeof outcome, "registered, 101 after %.2f ms", ms);
      } else {
        std::snprintf(outcome, sizeof outcome, "FAILED: %s",
                      answer.empty() ? "closed without an answer" : answer.c_str());
      }
      std::printf("  %9d %-20s %10zu %8d %9.2f   %s\n", addresses, flood.name, held.size(), refused, floodSeconds,
                  outcome);
      std::fflush(stdout);
      if (real >= 0) ::close(real);
      gw::bench::CloseAll(held);
      server.Stop();
    }
  }
  return failed ? 1 : 0;
}
