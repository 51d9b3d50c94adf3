// Feeds arbitrary buffers to the variable, event and schedule families through the dispatcher,
// from a logged-in connection and from the local client, with the driver configuration on disk
// so that every accepted change runs its rewrite. Each input starts from the same tables and
// the same file.
#include "server/model/DriverLoad.h"
#include "server/model/DriverTables.h"
#include "server/interfaces/ClientNotifier.h"
#include "server/service/RequestDispatcher.h"
#include "server/service/RequestHandlerChain.h"
#include "server/service/handlers/DriverConfigurationHost.h"
#include "server/service/handlers/EventRequests.h"
#include "server/service/handlers/ScheduleEntries.h"
#include "server/service/handlers/ScheduleRequests.h"
#include "server/service/handlers/VariableRequests.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

// The driver configuration every input starts from, in the file and in the tables: it gives the
// variable, event and schedule families entries to look up, change and rewrite.
constexpr char kConfiguration[] =
    "[DataCommands]\r\nCommand=V[CR]\r\nResponse=V[X][CR]\r\nCommand=L[CR]\r\nResponse=L[X][CR]\r\n\r\n"
    "[UserControls]\r\nName=Battery Test\r\nCommandType1=C\r\nCommand1=T[X][CR]\r\nName=Alarm\r\n\r\n"
    "[Variables]\r\nName=Input Voltage\r\nCommand=V[CR]\r\nType=F1\r\nScale=160,280\r\n"
    "Thresholds=184,207,253,264\r\nMeterColors=21112\r\nName=Output Load\r\nCommand=L[CR]\r\nType=I\r\n"
    "Thresholds=90,110\r\nMeterColors=313\r\n\r\nName=Model\r\nType=S\r\n\r\n"
    "[Events]\r\nNameSet=On Battery\r\nNameClear=Utility Restored\r\nCommand=V[CR]\r\nFormula=[Input Voltage]<100\r\n"
    "ActionMask=10011100\r\nNameSet=Overload\r\nNameClear=Load Normal\r\nCommand=L[CR]\r\nUPSCommEvent=1\r\n\r\n"
    "[ScheduledActions]\r\nDate=01/05/2026\r\nTime=08:00\r\nFrequency=2\r\nAction=0\r\n\r\n";

// One object stands in for all four interfaces the families and the dispatcher take; log lines,
// messages and notices are dropped, and HasPassed answers false for any entry.
class Host : public ClientServiceHost, public DriverConfigurationHost, public ClientNotifier, public SchedulerControl {
 public:
  // The lock is recursive, so a LockServer taken again by the thread that already holds it does
  // not block.
  void LockServer() override { m_lock.lock(); }
  void UnlockServer() override { m_lock.unlock(); }
  int ServerMode() override { return 0; }
  void LogLine(const std::string&) override {}
  void ShowMessage(const std::string&, int) override {}
  void OnSharedMemoryMode() override {}
  // The temporary file Server writes, rewritten before each input.
  std::string DriverConfigurationPath() override { return path; }
  void NotifyClients(const std::string&, int, int) override {}
  void NotifyAsker(std::uint64_t, const std::string&, int) override {}
  void RestartScheduler() override {}
  bool HasPassed(std::string_view, std::string_view, std::int32_t) const override { return false; }

  std::string path;

 private:
  std::recursive_mutex m_lock;
};

class Asker : public ClientAsker {
 public:
  // Every asker starts logged in, so the changing requests get past their login checks and reach
  // the value checks and the rewrites.
  explicit Asker(bool local) : m_local(local) { Session().loggedIn = 1; }
  // Replies are dropped; the length is returned as if the whole text had been sent.
  int SendReply(const std::string& text) override { return static_cast<int>(text.size()); }
  bool IsLocal() const override { return m_local; }
  void Leave() override {}
  std::string Description() const override { return "fuzz"; }

 private:
  bool m_local;
};

void WriteConfiguration(const std::string& path) {
  // The file is truncated each time, so a rewrite left by an earlier input leaves nothing behind.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << kConfiguration;
}

// Everything built once: the host, the families behind the chain, the dispatcher, and the
// tables as read from the configuration.
struct Server {
  Server() {
    // The process id in the name keeps fuzzing processes that run side by side off each other's
    // file.
    host.path = (std::filesystem::temp_directory_path() /
                 ("gw-configuration-fuzz-" + std::to_string(::getpid()) + ".DRC"))
                    .string();
    WriteConfiguration(host.path);
    // The tables are read once, and the copy in `tables` is what each input is reset to.
    LoadDriverTables(host.path);
    tables = DriverTables;
    chain.Add(variables);
    chain.Add(events);
    chain.Add(schedules);
    dispatcher.SetRequestHandler(&chain);
  }

  // Members are built in declaration order, and the families take `host` by reference in their
  // initializers, so `host` must stay declared before them.
  Host host;
  VariableRequests variables{host, host};
  EventRequests events{host, host};
  ScheduleRequests schedules{host, host, host};
  RequestHandlerChain chain;
  CRequestDispatcher dispatcher{host, {}};
  CDriverTableBlock tables;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input only; its file and tables persist between inputs.
  static Server server;
  // Both the tables and the file are reset, so changes taken for the previous input do not carry
  // over.
  DriverTables = server.tables;
  WriteConfiguration(server.host.path);
  const char* text = reinterpret_cast<const char*>(data);
  // The same bytes go to a TCP asker and then to a local one: local mode changes the error texts
  // and sends notices back to the asker instead of through the notifier.
  Asker tcp(false);
  server.dispatcher.ProcessRequests(tcp, text, size);
  Asker local(true);
  server.dispatcher.ProcessRequests(local, text, size);
  return 0;
}
