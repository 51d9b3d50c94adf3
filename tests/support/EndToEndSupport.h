// What the end-to-end tests of gwserver share: a temporary installation for the program whose
// every way out of the test is a recorder, and a monitoring client that keeps every message it
// receives, so that a test can wait for several notices in whatever order they come.
#pragma once

#include "ServerProcess.h"

#include "TestSupport.h"
#include "common/Scram.h"
#include "platform/Profile.h"
#include "server/service/tests/LoopbackClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gw::test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// <tmp>/install is the installation the profile names: Server/ (gwserver's working directory),
// Drivers/ and NETCHIME/. The LAN program, the LAN message command, the shutdown program gwsd
// and the shutdown command are recorders: each appends its arguments as one line to its log in
// <tmp> (net.log, messages.log, gwsd.log, poweroff.log) and does nothing else. The gwsd recorder
// also says that it ran on its standard output, which is the server's.
class TestInstallation {
 public:
  TestInstallation() {
    std::filesystem::create_directories(ServerDirectory());
    std::filesystem::create_directories(m_dir.File("install/NETCHIME"));
    EXPECT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDirectory", m_dir.File("install")));
    EXPECT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "NetProgram", Recorder("net.sh", "net.log")));
    EXPECT_TRUE(gw::ProfileWriteString("Gridwarden LAN", "MessageCommand", Recorder("message.sh", "messages.log")));
    EXPECT_TRUE(gw::ProfileWriteString("Gridwarden", "ShutdownCommand", Recorder("poweroff.sh", "poweroff.log")));
    Recorder("install/Server/gwsd", "gwsd.log", "echo \"gwsd stand-in ran: $*\"\n");
  }
  ~TestInstallation() {
    for (const char* key : {"InstallDirectory", "DirtyShutdown", "ShutdownCommand"}) {
      gw::ProfileDeleteKey("Gridwarden", key);
    }
    for (const char* key : {"NetProgram", "MessageCommand"}) gw::ProfileDeleteKey("Gridwarden LAN", key);
  }
  TestInstallation(const TestInstallation&) = delete;
  TestInstallation& operator=(const TestInstallation&) = delete;

  // A second server of the same installation runs in a folder of its own (`folder`).
  std::string ServerDirectory(const std::string& folder = "Server") const { return m_dir.File("install/" + folder); }
  std::string File(const std::string& relative) const { return m_dir.File(relative); }

  // Copies the shipped driver file <stem>.drv into Drivers/, changed by `edit` when one is given.
  void AddShippedDriver(const std::string& stem, const std::function<std::string(std::string)>& edit = {}) {
    std::string text = ReadWholeFile(std::string(GW_RESOURCES_DIR) + "/Drivers/" + stem + ".drv");
    ASSERT_FALSE(text.empty()) << stem;
    if (edit) text = edit(std::move(text));
    m_dir.Write("install/Drivers/" + stem + ".drv", text);
  }

  // Server.ini in `folder`: the driver, clients on a free TCP port, the UPS on `port`, a poll
  // step every `pollMilliseconds`.
  void WriteSettings(const std::string& driver, const std::string& port, int pollMilliseconds,
                     const std::string& folder = "Server") {
    m_dir.Write("install/" + folder + "/Server.ini",
                "[Driver]\r\nDriverFile=" + driver + "\r\n\r\n[Application]\r\nListeningPort=0\r\n\r\n"
                "[Communications]\r\nPort=" + port + "\r\nPollInterval=" + std::to_string(pollMilliseconds) +
                    "\r\n\r\n");
  }

  // The lines recorder `log` wrote; "" when it never ran.
  std::string RecorderLog(const std::string& log) const { return m_dir.Read(log); }

  // The driver's event-log files, oldest first, as one text.
  std::string EventLog(const std::string& driver) const {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ServerDirectory() + "/" + driver + "/Event", error)) {
      files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) text += ReadWholeFile(file);
    return text;
  }

 private:
  // A script at `relative` that appends its arguments to `log`, then runs `more`; its path.
  std::string Recorder(const std::string& relative, const std::string& log, const std::string& more = {}) {
    const std::string path = m_dir.Write(relative, "#!/bin/sh\necho \"$*\" >> '" + m_dir.File(log) + "'\n" + more);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  TempDir m_dir;
};

// The TCP port of a running headless gwserver, from its start line; 0 when it did not start.
inline int ClientPort(ServerProcess& server) {
  const std::string running = server.WaitForLine("Gridwarden Server running (");
  const auto at = running.find("clients on TCP port ");
  return at == std::string::npos ? 0 : std::atoi(running.c_str() + at + 20);
}

// A monitoring client (class 1) of a running server. Every message it receives is kept, without
// its "||"; Mark() starts a new stretch, and WaitFor looks only at what is read after the mark.
// A message still on its way at the mark counts as after it: wait for the last notice of one
// stretch before marking the next when both may send the same kind.
class MonitorClient {
 public:
  using Seconds = std::chrono::seconds;

  explicit MonitorClient(int port) : m_client(port) {}
  bool Connected() const { return m_client.Connected(); }

  // Says hello as a monitoring client; the answer ("101,10,1,{mode}").
  std::string Hello() {
    const std::size_t from = m_messages.size();
    m_client.Send("100,10,1,1,END-TO-END||");
    return WaitFrom(from, "10", Seconds(30));
  }

  // Logs in as `user` (request 104: challenge 108, then 105); false when no acceptance came.
  bool LogIn(const std::string& user, const std::string& password) {
    gw::scram::ClientExchange exchange(user, password);
    const std::string challenge = Ask("104," + exchange.Start(), "108,");
    if (challenge.empty()) return false;
    const auto final = exchange.Finish(challenge.substr(4));
    return final.has_value() && !Ask("104," + *final, "105,").empty();
  }

  void Mark() { m_from = m_messages.size(); }

  // The first message since the mark that begins with `prefix`; "" when none has come within
  // `limit`.
  std::string WaitFor(const std::string& prefix, Seconds limit = Seconds(30)) {
    return WaitFrom(m_from, prefix, limit);
  }

  // The next message from now on that begins with `prefix`; "" when none comes within `limit`.
  std::string WaitForNext(const std::string& prefix, Seconds limit = Seconds(30)) {
    return WaitFrom(m_messages.size(), prefix, limit);
  }

  // Sends `request` and returns its answer, the first message after it that begins with
  // `answerPrefix`.
  std::string Ask(const std::string& request, const std::string& answerPrefix) {
    const std::size_t from = m_messages.size();
    m_client.Send(request + "||");
    return WaitFrom(from, answerPrefix, Seconds(30));
  }

  // Every message since the mark that begins with `prefix`, without waiting for more.
  std::vector<std::string> Received(const std::string& prefix) const {
    std::vector<std::string> found;
    for (std::size_t i = m_from; i < m_messages.size(); ++i) {
      if (m_messages[i].rfind(prefix, 0) == 0) found.push_back(m_messages[i]);
    }
    return found;
  }

  // Everything received, for failure messages.
  std::string Transcript() const {
    std::string text;
    for (const auto& message : m_messages) text += message + "\n";
    return text;
  }

 private:
  std::string WaitFrom(std::size_t from, const std::string& prefix, Seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (std::size_t i = from;; ++i) {
      while (i >= m_messages.size()) {
        if (!ReadMessage(until)) return {};
      }
      if (m_messages[i].rfind(prefix, 0) == 0) return m_messages[i];
    }
  }

  // Reads one more whole message; false when none is complete in time (or the server closed
  // the connection).
  bool ReadMessage(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    std::string message;
    if (left.count() <= 0 || !m_client.ReadMessage(message, left)) return false;
    m_messages.push_back(std::move(message));
    return true;
  }

  LoopbackClient m_client;
  std::vector<std::string> m_messages;
  std::size_t m_from = 0;
};

// The fields of a message separated by ",", the code first.
inline std::vector<std::string> Fields(const std::string& message) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto comma = message.find(',', start);
    fields.push_back(message.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace gw::test
