// A stand-in for the server's side of log-file retrieval, scripted per transfer, with the link
// a retrieval job talks to it through. Requests the job sends go to the server's own thread,
// which answers 380 with a scripted list and 801 by connecting back to the job's port (from
// 127.0.0.1, after any impostors the script names), sending the file (whole, cut, or not at
// all) and reporting 803. Its replies reach the job the way the client's reply dispatcher hands
// them over: on the GUI thread, to whatever job stands in the test's slot 30 at that moment.
#pragma once

#include "client/app/RetrievalLink.h"
#include "client/app/TransferJob.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gw::test {

class ScriptedLogServer {
 public:
  // What the server does with one request 801.
  struct Transfer {
    bool connect = true;                     // false: no connection back, only the report
    std::vector<std::string> impostors;      // addresses that connect first and send "evil"
    std::size_t cutAfter = std::string::npos;  // bytes sent before the data ends
    int report = 1;                          // the 803 result; -1: no report
    bool reportBeforeData = false;           // the report overtakes the data
    std::function<void()> duringData;        // runs after the first bytes went out
    std::function<void()> beforeConnect;     // runs before the connection back
  };

  explicit ScriptedLogServer(CTransferJob** slot) : m_slot(slot), m_thread([this] { Run(); }) {}
  ~ScriptedLogServer() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }
  ScriptedLogServer(const ScriptedLogServer&) = delete;
  ScriptedLogServer& operator=(const ScriptedLogServer&) = delete;

  void AddFile(const std::string& name, const std::string& content) {
    std::lock_guard lock(m_mutex);
    m_files[name] = content;
  }
  // The fields of reply 381.
  void SetList(const std::string& fields) {
    std::lock_guard lock(m_mutex);
    m_list = fields;
    m_listSilent = false;
  }
  // Request 380 goes unanswered.
  void SetListSilent() {
    std::lock_guard lock(m_mutex);
    m_listSilent = true;
  }
  // The scripts of the transfers in the order their 801s come; later ones are plain.
  void SetTransfers(std::vector<Transfer> transfers) {
    std::lock_guard lock(m_mutex);
    m_transfers.assign(transfers.begin(), transfers.end());
  }
  // Every request received, in order.
  std::vector<std::string> Requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  // The requests that begin with `code` + ",".
  std::vector<std::string> RequestsOf(const std::string& code) {
    std::vector<std::string> found;
    for (const std::string& request : Requests()) {
      if (request.rfind(code + ",", 0) == 0) found.push_back(request);
    }
    return found;
  }
  // Whether every request received so far has been answered.
  bool Idle() {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
  }

  void Receive(const std::string& request) {
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
      m_queue.push_back(request);
    }
    m_changed.notify_all();
  }

 private:
  // Hands `call` to the GUI thread, as the dispatcher hands a reply to slot 30.
  // A reply still queued when the server (and the test's slot) has gone is dropped.
  void ToSlot(std::function<void(CTransferJob&)> call) {
    CTransferJob** slot = m_slot;
    std::weak_ptr<int> alive = m_alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [slot, call, alive] {
          if (alive.lock() && *slot) call(**slot);
        },
        Qt::QueuedConnection);
  }

  static int ConnectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  static void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  void Serve(const std::string& request) {
    if (request.rfind("380,", 0) == 0) {
      std::string list;
      {
        std::lock_guard lock(m_mutex);
        if (m_listSilent) return;
        list = m_list;
      }
      ToSlot([list](CTransferJob& job) { job.OnFileList(list); });
      return;
    }
    if (request.rfind("801,", 0) != 0) return;
    // 801,<port>,<number>,<name>,<kind>
    std::vector<std::string> fields;
    std::size_t at = 4;
    for (int i = 0; i < 3; ++i) {
      const std::size_t comma = request.find(',', at);
      fields.push_back(request.substr(at, comma - at));
      at = comma == std::string::npos ? request.size() : comma + 1;
    }
    const int port = std::atoi(fields[0].c_str());
    const std::string number = fields[1];
    const std::string name = fields[2];
    Transfer script;
    std::string content;
    bool known = false;
    {
      std::lock_guard lock(m_mutex);
      if (!m_transfers.empty()) {
        script = m_transfers.front();
        m_transfers.pop_front();
      }
      const auto found = m_files.find(name);
      known = found != m_files.end();
      if (known) content = found->second;
    }
    const auto report = [&](int result, const std::string& text) {
      if (result < 0) return;
      const std::string body = number + "," + std::to_string(result) + "," + text;
      ToSlot([body](CTransferJob& job) { job.OnTransferReport(body); });
    };
    if (!known || !script.connect) {
      report(script.report < 0 ? -1 : 0, "Data/" + name + " : Couldn't Open File");
      return;
    }
    if (script.beforeConnect) script.beforeConnect();
    for (const std::string& impostor : script.impostors) {
      const int fd = ConnectFrom(impostor, port);
      if (fd >= 0) {
        SendAll(fd, "evil\n");
        ::close(fd);
      }
    }
    const int fd = ConnectFrom("127.0.0.1", port);
    if (fd < 0) {
      report(0, "Error on connect - 111");
      return;
    }
    const std::string sent = script.cutAfter < content.size() ? content.substr(0, script.cutAfter) : content;
    if (script.reportBeforeData) report(script.report, "Data/" + name);
    const std::size_t first = std::min<std::size_t>(sent.size(), 16);
    SendAll(fd, sent.substr(0, first));
    if (script.duringData) script.duringData();
    SendAll(fd, sent.substr(first));
    ::close(fd);
    if (!script.reportBeforeData) report(script.report, script.report == 1 ? "Data/" + name : "Error Send 104");
  }

  void Run() {
    for (;;) {
      std::string request;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_stop) return;
        request = m_queue.front();
        m_queue.pop_front();
        m_busy = true;
      }
      Serve(request);
      std::lock_guard lock(m_mutex);
      m_busy = false;
    }
  }

  CTransferJob** m_slot;
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::string> m_queue;
  std::vector<std::string> m_requests;
  std::map<std::string, std::string> m_files;
  std::string m_list;
  bool m_listSilent = false;
  std::deque<Transfer> m_transfers;
  bool m_busy = false;
  bool m_stop = false;
  std::thread m_thread;
};

// The link to a ScriptedLogServer: a TCP link (number 1) at 127.0.0.1 until Drop, or the
// shared-memory link when made with `tcp` false.
class ScriptedLink : public RetrievalLink {
 public:
  ScriptedLink(ScriptedLogServer& server, bool tcp = true) : m_server(server), m_link(tcp ? 1 : 0) {}

  int SendRequest(const std::string& request) override {
    if (m_dropped) return -1;
    m_server.Receive(request);
    return static_cast<int>(request.size() + 2);
  }
  std::uint32_t CurrentTcpLink() override { return m_dropped ? 0 : m_link; }
  int SendOnTcpLink(std::uint32_t link, const std::string& request) override {
    if (m_dropped || link == 0 || link != m_link) return -1;
    m_server.Receive(request);
    return static_cast<int>(request.size() + 2);
  }
  std::string ServerAddress(std::uint32_t link) override {
    return m_dropped || link == 0 || link != m_link ? std::string() : "127.0.0.1";
  }
  // The server link is gone (the client has disconnected).
  void Drop() { m_dropped = true; }

 private:
  ScriptedLogServer& m_server;
  std::uint32_t m_link;
  std::atomic<bool> m_dropped{false};
};

}  // namespace gw::test
