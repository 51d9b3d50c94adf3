// Costs of the settings layer as the server pays them: TranslateText reads its language files
// afresh at every call (a server text found in server.lng, a driver text that falls back to a
// driver.lng of 300 sections, and "EN", which reads nothing), and the line-copy rewrite of a
// typical Server.ini for a paging-recipient change (read, copy, write, flush, rename).

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/TextFile.h"
#include "server/model/PagingRecipients.h"
#include "common/TranslateText.h"

namespace {

// A private server folder and Drivers folder, entered once for the whole program.
class BenchFolders {
 public:
  BenchFolders() {
    if (!::mkdtemp(m_root)) std::abort();
    const std::string root = m_root;
    std::string server, driver, settings;
    for (const char* text : {"GRIDWARDEN STARTED", "GRIDWARDEN STOPPED", "SYSTEM BEGINNING SHUTDOWN",
                             "SYSTEM WILL BEGIN SHUTDOWN IN", "SECONDS", "MINUTE", "MINUTES",
                             "SYSTEM SHUTDOWN CANCELLED", "OPERATING SYSTEM SHUTDOWN INITIATED",
                             "EXECUTED", "EXECUTED (SCHEDULED)"}) {
      server += std::string("[") + text + "]\r\nFR=fr\r\nGE=ge\r\nSP=sp\r\n";
    }
    for (int i = 0; i < 300; ++i) {
      driver += "[DRIVER TEXT NUMBER " + std::to_string(i) + "]\r\nFR=fr\r\nGE=ge\r\nSP=sp\r\n";
    }
    settings = "[Driver]\r\nDriverFile=SMART\r\n[Application]\r\nLanguage=GE\r\n"
               "ListeningPort=63333\r\nSystemID=1\r\n[Communications]\r\nPort=COM1\r\n"
               "BaudRate=2400\r\nPollInterval=1000\r\nDelay=0\r\n[Logging]\r\nDataInterval=120\r\n"
               "[Modem]\r\nPort=COM2\r\n[Recipients]\r\nName0=Alice\r\nName1=Bob\r\n\r\n"
               "[Alice]\r\nPageType=1\r\nPageNumber=1\r\nPageService=2\r\n\r\n"
               "[Bob]\r\nPageType=0\r\nPageNumber=3\r\nPageService=4\r\n\r\n";
    if (::mkdir((root + "/Server").c_str(), 0755) != 0 || ::mkdir((root + "/Drivers").c_str(), 0755) != 0 ||
        !gw::ReplaceFileAtomically(root + "/Server/server.lng", server) ||
        !gw::ReplaceFileAtomically(root + "/Drivers/driver.lng", driver) ||
        !gw::ReplaceFileAtomically(root + "/Server/Server.ini", settings) ||
        ::chdir((root + "/Server").c_str()) != 0) {
      std::abort();
    }
  }
  ~BenchFolders() {
    for (const char* file : {"/Server/server.lng", "/Server/Server.ini", "/Drivers/driver.lng"}) {
      std::remove((std::string(m_root) + file).c_str());
    }
    ::rmdir((std::string(m_root) + "/Server").c_str());
    ::rmdir((std::string(m_root) + "/Drivers").c_str());
    ::rmdir(m_root);
  }

 private:
  char m_root[32] = "/tmp/gw-settings-bench-XXXXXX";
};

void BM_TranslateServerText(benchmark::State& state) {
  SetCurrentLanguage("GE");
  for (auto _ : state) benchmark::DoNotOptimize(TranslateText("Gridwarden started", TRANSLATE_SERVER));
  SetCurrentLanguage("EN");
}
BENCHMARK(BM_TranslateServerText);

void BM_TranslateDriverTextThroughFallback(benchmark::State& state) {
  SetCurrentLanguage("GE");
  for (auto _ : state) {
    benchmark::DoNotOptimize(TranslateText("Driver text number 299", TRANSLATE_SERVER));
  }
  SetCurrentLanguage("EN");
}
BENCHMARK(BM_TranslateDriverTextThroughFallback);

void BM_TranslateEnglish(benchmark::State& state) {
  SetCurrentLanguage("EN");
  for (auto _ : state) benchmark::DoNotOptimize(TranslateText("On Battery", TRANSLATE_DRIVER));
}
BENCHMARK(BM_TranslateEnglish);

void BM_RecipientRewrite(benchmark::State& state) {
  unsigned i = 0;
  for (auto _ : state) {
    if (WriteRecipients(++i % 2 ? "Alice,1,5551234,5550000" : "Alice,0,1,2") != 1) {
      state.SkipWithError("rewrite failed");
      break;
    }
  }
}
BENCHMARK(BM_RecipientRewrite)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  BenchFolders folders;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
