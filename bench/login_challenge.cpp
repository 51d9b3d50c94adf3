// The server's first answer of a login (request 104's challenge) for names in the user list and
// names that are not, alternating, over a list of 100 users: the median and 90th percentile of
// each kind in microseconds. The answers must not tell the kinds apart by their time; a second
// pair of two kinds of unknown names is the control.
#include "server/model/AuthFile.h"
#include "server/service/LoginExchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double Percentile(std::vector<double> samples, double share) {
  std::sort(samples.begin(), samples.end());
  return samples[static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1))];
}

// One challenge for `name`: its time in microseconds.
double TimeChallenge(const std::string& list, const std::string& secret, const std::string& name) {
  CLoginExchange exchange;
  std::string reply;
  const auto start = std::chrono::steady_clock::now();
  const auto result = exchange.Start("n,,n=" + name + ",r=abcdefghijklmnop", list, secret, reply);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  if (result != CLoginExchange::Result::Challenge) {
    std::fprintf(stderr, "no challenge for %s\n", name.c_str());
    std::exit(1);
  }
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  const int tries = argc > 1 ? std::max(100, std::atoi(argv[1])) : 4000;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("login_challenge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string list = (dir / "AuthFile.dat").string();
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(gw::MakeAuthLine("user" + std::to_string(i), "secret", 4096));
  if (!gw::WriteAuthFile(list, lines)) {
    std::fprintf(stderr, "cannot write %s\n", list.c_str());
    return 1;
  }
  const std::string secret = LoadStandInSecret(list + ".key");

  struct Kind {
    const char* what;
    std::string name;
    std::vector<double> samples;
  } kinds[] = {{"known, first in the list", "user0", {}},
               {"known, last in the list", "user99", {}},
               {"unknown", "nobody", {}},
               {"unknown (control)", "stranger", {}}};
  for (int i = 0; i < tries; ++i) {
    for (Kind& kind : kinds) kind.samples.push_back(TimeChallenge(list, secret, kind.name));
  }
  std::printf("first answer of a login, %d tries each, alternating (microseconds)\n", tries);
  for (const Kind& kind : kinds) {
    std::printf("  %-26s median %7.1f   p90 %7.1f\n", kind.what, Percentile(kind.samples, 0.5),
                Percentile(kind.samples, 0.9));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
