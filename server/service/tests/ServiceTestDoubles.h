// Test doubles for the client service: a server host with a real recursive lock that records
// its log lines, an asker that records what it was sent, and a request handler that records
// what it was handed.
#pragma once

#include "server/interfaces/ServerStatusDisplay.h"

#include "server/service/ClientAsker.h"
#include "server/service/ClientServiceHost.h"
#include "server/service/RequestHandler.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace gw::test {

class FakeHost : public ClientServiceHost {
 public:
  void LockServer() override { m_lock.lock(); }
  void UnlockServer() override { m_lock.unlock(); }
  int ServerMode() override { return mode; }
  void LogLine(const std::string& text) override {
    std::lock_guard lock(m_logMutex);
    m_log.push_back(text);
  }
  void ShowMessage(const std::string& text, int style) override {
    std::lock_guard lock(m_logMutex);
    messages.push_back(text + " [" + std::to_string(style) + "]");
  }
  void OnSharedMemoryMode() override { ++sharedMemorySwitches; }

  std::vector<std::string> Log() {
    std::lock_guard lock(m_logMutex);
    return m_log;
  }
  bool LogContains(const std::string& part) {
    for (const auto& line : Log()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> Messages() {
    std::lock_guard lock(m_logMutex);
    return messages;
  }
  // Lets a test hold the server lock as another thread would.
  std::recursive_mutex& Lock() { return m_lock; }

  int mode = 0;
  std::atomic<int> sharedMemorySwitches{0};

 private:
  std::recursive_mutex m_lock;
  std::mutex m_logMutex;
  std::vector<std::string> m_log;
  std::vector<std::string> messages;
};

class FakeAsker : public ClientAsker {
 public:
  explicit FakeAsker(bool local = false) : m_local(local) {}
  int SendReply(const std::string& text) override {
    if (m_local && !attached) return 1;
    wire += text + "||";
    replies.push_back(text);
    return static_cast<int>(text.size() + 2);
  }
  bool IsLocal() const override { return m_local; }
  void Leave() override {
    ++leaves;
    if (m_local) attached = false;
  }
  void Attach() override {
    if (m_local) attached = true;
  }
  std::string Description() const override { return m_local ? "local client" : "test client"; }

  std::vector<std::string> replies;
  std::string wire;
  int leaves = 0;
  bool attached = false;

 private:
  bool m_local;
};

class RecordingHandler : public RequestHandler {
 public:
  bool HandleRequest(int code, std::string_view fields, RequestContext& context) override {
    calls.push_back(std::to_string(code) + "|" + std::string(fields) + (context.LoggedIn() ? "|in" : "|out"));
    askers.push_back(context.Asker().Id());
    if (code == 310) {
      context.Reply("311,0,01/01/2000,1.0,test");
      return true;
    }
    if (code == 700) {
      context.Reply("701,12/31/1998,23:58,0,-1");
      return true;
    }
    if (onRequest) onRequest(code);
    return code != 205;  // pretend 205 is not served yet
  }
  std::vector<std::string> calls;
  std::vector<std::uint64_t> askers;   // the asker id of each call
  std::function<void(int)> onRequest;  // runs inside the dispatch, under the server lock
};

// The window's status line, recorded as "{text}|{communications flag}".
class RecordingStatusDisplay : public ServerStatusDisplay {
 public:
  void PostStatus(const std::string& text, int communicationsLost) override {
    posted.push_back(text + "|" + std::to_string(communicationsLost));
  }
  std::vector<std::string> posted;
};

}  // namespace gw::test
