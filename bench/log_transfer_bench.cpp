// The cost of a log-file transfer as the server pays it. The file is opened in the dispatch of
// request 801; the connect back and the sending run on a transfer thread without the server
// lock, and the time one transfer takes is the time its client waits for the file and its
// report. Measured over the loopback address with a
// client that reads as fast as it can: a day's data log at the default 120-second interval
// (720 lines), a month's at the fastest 15-second interval (178,560 lines), and the list
// request 380 over a folder of 400 data logs.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "server/service/ClientService.h"
#include "server/service/RequestHandlerChain.h"
#include "server/service/handlers/LogTransferRequests.h"
#include "server/service/tests/ServiceTestDoubles.h"

namespace {

using gw::test::FakeHost;

// The asking client: a plain loopback connection that reads whole replies.
class Client {
 public:
  explicit Client(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  }
  ~Client() { ::close(m_fd); }
  void Send(const std::string& text) {
    if (::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) std::abort();
  }
  // The next message, "||" included.
  std::string ReadMessage() {
    for (;;) {
      const std::size_t end = m_pending.find("||");
      if (end != std::string::npos) {
        std::string message = m_pending.substr(0, end + 2);
        m_pending.erase(0, end + 2);
        return message;
      }
      char buffer[1 << 16];
      const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (count <= 0) std::abort();
      m_pending.append(buffer, static_cast<std::size_t>(count));
    }
  }

 private:
  int m_fd = -1;
  std::string m_pending;
};

// A server folder with a driver's Data folder, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    if (!::mkdtemp(m_root)) std::abort();
    std::filesystem::create_directories(Data());
  }
  ~BenchFolder() { std::filesystem::remove_all(m_root); }
  std::string Root() const { return m_root; }
  std::string Data() const { return std::string(m_root) + "/BENCH/Data"; }
  // A data log of `lines` records in the server's line format.
  void WriteLog(const std::string& name, int lines) const {
    std::ofstream out(Data() + "/" + name, std::ios::binary);
    char line[128];
    for (int i = 0; i < lines; ++i) {
      std::snprintf(line, sizeof line, "1998,04,%02d,%02d:%02d:%02d,230.5,229.8,35,100,50.0,27.4,41\r\n",
                    1 + i / 5760 % 28, i / 240 % 24, i / 4 % 60, i % 4 * 15);
      out << line;
    }
  }

 private:
  char m_root[32] = "/tmp/gw-transfer-bench-XXXXXX";
};

// The client's listening socket: accepts each connection back and reads it to its end.
class Sink {
 public:
  Sink() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 8) != 0) std::abort();
    socklen_t length = sizeof address;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
      char buffer[1 << 16];
      for (;;) {
        const int data = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (data < 0) return;
        while (::recv(data, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(data);
      }
    });
  }
  ~Sink() {
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
  std::thread m_thread;
};

// The server's side: a client service on a free loopback port with the transfer family.
struct Server {
  explicit Server(const BenchFolder& folder)
      : service(host, Settings()), transfers(host, LogFolders::ForDriver(folder.Root(), "BENCH"), {}) {
    chain.Add(transfers);
    service.SetRequestHandler(&chain);
    if (service.OpenTcpLink(0) != 1) std::abort();
  }
  ~Server() { service.Stop(); }
  static ClientServiceSettings Settings() {
    ClientServiceSettings settings;
    settings.selfTestDelay = std::chrono::hours(1);
    settings.helloTimeout = std::chrono::hours(1);  // the bench's client needs no hello
    settings.requestBlockName = "gw-transfer-bench-" + std::to_string(::getpid()) + "-Server";
    settings.replyBlockName = "gw-transfer-bench-" + std::to_string(::getpid()) + "-Client";
    return settings;
  }

  FakeHost host;
  CClientService service;
  LogTransferRequests transfers;
  RequestHandlerChain chain;
};

void BM_TransferDataLog(benchmark::State& state) {
  BenchFolder folder;
  const int lines = static_cast<int>(state.range(0));
  folder.WriteLog("19980401.DAT", lines);
  const auto bytes = std::filesystem::file_size(folder.Data() + "/19980401.DAT");
  Server server(folder);
  Sink sink;
  Client client(server.service.ListeningPort());
  const std::string request = "801," + std::to_string(sink.Port()) + ",1,19980401.DAT,0||";
  for (auto _ : state) {
    client.Send(request);
    const std::string report = client.ReadMessage();
    if (report.rfind("803,1,1,", 0) != 0) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["lines"] = lines;
}
BENCHMARK(BM_TransferDataLog)->Arg(720)->Arg(178560)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListDataLogs(benchmark::State& state) {
  BenchFolder folder;
  for (int day = 0; day < 400; ++day) {
    char name[16];
    std::snprintf(name, sizeof name, "1998%04d.DAT", day);
    folder.WriteLog(name, 1);
  }
  Server server(folder);
  Client client(server.service.ListeningPort());
  for (auto _ : state) {
    client.Send("380,0,0||");
    benchmark::DoNotOptimize(client.ReadMessage());
  }
}
BENCHMARK(BM_ListDataLogs)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
