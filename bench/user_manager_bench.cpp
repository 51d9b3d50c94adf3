// What a change of the user manager costs while its dialog waits on the GUI thread: the key
// derivation of one verifier line at the default iteration count (and, for scale, at the
// lowest one the list accepts), and a whole password change on a list of 100 users: read,
// derive, write to a temporary file, sync, rename.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "server/model/AuthFile.h"
#include "server/model/Scram.h"
#include "setup/UserManager.h"

namespace {

void MakeAuthLineAt(benchmark::State& state) {
  const int iterations = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::string line = gw::MakeAuthLine("operator", "battery backup", iterations);
    if (line.empty()) state.SkipWithError("no line");
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(MakeAuthLineAt)->Arg(gw::scram::kDefaultIterations)->Arg(gw::scram::kMinIterations)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void ChangePasswordOf100Users(benchmark::State& state) {
  char folder[] = "/tmp/gw-user-bench-XXXXXX";
  if (!::mkdtemp(folder)) std::abort();
  const std::string path = std::string(folder) + "/AuthFile.dat";
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back(gw::MakeAuthLine("user" + std::to_string(i), "pw"));
  if (!gw::WriteAuthFile(path, lines)) std::abort();
  const gw::setup::UserManager users(path);
  for (auto _ : state) {
    if (!users.ChangePassword("user50", "new password").done) state.SkipWithError("not changed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(ChangePasswordOf100Users)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
