// A real headless gwserver on the simulated UPS whose data, event and network-alert folders hold
// the fixture logs of March 1998 (day, week and month files): what the retrieval and the log
// viewers fetch end to end. Made once per test suite.
#pragma once

#include "EndToEndSupport.h"
#include "SimulatedUpsProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace gw::test {

class LogServer {
 public:
  // `moreSettings`: further sections of Server.ini (a suite that writes its own data-log lines
  // turns the server's own data logging off there).
  explicit LogServer(const std::string& moreSettings = {}) {
    m_ups = std::make_unique<SimulatedUpsProcess>("q1");
    if (m_ups->Port().empty()) return;
    m_install.AddShippedDriver("q1line");
    m_install.WriteSettings("q1line", m_ups->Port(), 1000);
    if (!moreSettings.empty()) {
      std::ofstream(m_install.ServerDirectory() + "/Server.ini", std::ios::app | std::ios::binary) << moreSettings;
    }
    const std::string server = m_install.ServerDirectory();
    m_server = std::make_unique<ServerProcess>(server);
    m_port = ClientPort(*m_server);
    // The logs go in once the server runs: a first start with a new driver configuration sets
    // the data logs that were there aside.
    const std::pair<const char*, std::string> folders[] = {
        {"Data", server + "/q1line/Data"}, {"Event", server + "/q1line/Event"}, {"NETCHIME", NetworkAlertFolder()}};
    for (const auto& [fixture, folder] : folders) {
      std::filesystem::create_directories(folder);
      for (const auto& entry : std::filesystem::directory_iterator(Fixture(fixture))) {
        std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
  }
  ~LogServer() {
    m_server.reset();
    m_ups.reset();
  }

  // The clients' TCP port; 0 when the server did not start.
  int Port() const { return m_port; }
  std::string Output() const { return m_server ? m_server->Output() : std::string(); }
  std::string NetworkAlertFolder() const { return m_install.ServerDirectory() + "/../NETCHIME"; }
  std::string DataFolder() const { return m_install.ServerDirectory() + "/q1line/Data"; }

  // A file of the fixture logs (client/app/tests/logs).
  static std::string Fixture(const std::string& relative) { return std::string(GW_LOGS_DIR) + "/" + relative; }

 private:
  TestInstallation m_install;
  std::unique_ptr<SimulatedUpsProcess> m_ups;
  std::unique_ptr<ServerProcess> m_server;
  int m_port = 0;
};

}  // namespace gw::test
