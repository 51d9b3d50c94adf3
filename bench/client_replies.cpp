// The client's reply parsers as a connected client pays for them, with the language EN: one
// notice 201 changing all 40 variables, parsed and applied (the Variables page shown is told of
// each), and one reply 204 of 40 variables, parsed and applied. Targets: under 50 us for the 201,
// under 1 ms for the 204.

#include <benchmark/benchmark.h>

#include "client/app/ReplyParsers.h"
#include "client/app/Translate.h"
#include "client/app/tests/RecordingTarget.h"

#include <string>

namespace {

// 40 variables of every type, as a driver with a long variable list gives them.
std::string VariableList() {
  std::string body;
  for (int i = 0; i < 40; ++i) {
    const int type = i % 5;
    const char* units = type == 2 ? "Utility|Battery|Bypass" : type == 1 ? "V" : "";
    const char* value = type == 1 ? "230.4" : type == 2 ? "1" : type == 4 ? "20240131" : type == 3 ? "Normal" : "42";
    if (i) body += ',';
    body += std::to_string(i) + ",Variable " + std::to_string(i) + "," + std::to_string(type) + "," +
            (i % 3 ? "11111111" : "01111111") + ",1," + units + "," + value + ",0";
  }
  return body;
}

std::string ChangeNotice(int round) {
  std::string body;
  for (int i = 0; i < 40; ++i) {
    const int type = i % 5;
    const std::string value = type == 1   ? std::to_string(220 + round % 20) + ".5"
                              : type == 2 ? std::to_string(round % 3)
                              : type == 4 ? "2024013" + std::to_string(round % 10)
                              : type == 3 ? (round % 2 ? "Normal" : "Low")
                                          : std::to_string(round);
    if (i) body += ',';
    body += std::to_string(i) + "," + value + "," + std::to_string(round % 3);
  }
  return body;
}

void Notice201Changing40Variables(benchmark::State& state) {
  gw::SetClientLanguage("EN");
  gw::ClientTables tables;
  gw::test::RecordingTarget target;
  target.record = false;
  target.page = gw::ShownPage::Variables;
  gw::ParseVariables(tables, target, VariableList(), true);
  const std::string notices[2] = {ChangeNotice(1), ChangeNotice(2)};
  int round = 0;
  for (auto _ : state) {
    gw::ParseVariables(tables, target, notices[round++ & 1], false);
    benchmark::DoNotOptimize(tables.variables.Variables[39].DisplayText.data());
  }
}
BENCHMARK(Notice201Changing40Variables)->Unit(benchmark::kMicrosecond);

void Reply204With40Variables(benchmark::State& state) {
  gw::SetClientLanguage("EN");
  gw::ClientTables tables;
  gw::test::RecordingTarget target;
  target.record = false;
  target.page = gw::ShownPage::Summary;
  const std::string list = VariableList();
  for (auto _ : state) {
    gw::ParseVariables(tables, target, list, true);
    benchmark::DoNotOptimize(tables.variables.Count);
  }
}
BENCHMARK(Reply204With40Variables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
