// The whole gwserver on the simulated UPS with a shipped driver (q1line unless given) at a
// 100 ms poll, in a test installation of its own; the simulated UPS with `upsOptions` (the variant
// it answers as), the installation's copy of the driver rewritten by `edit` when one is given.
// `port` is its clients' TCP port, 0 when it did not start (its output then says why).
#pragma once

#include "EndToEndSupport.h"
#include "SimulatedUpsProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gw::test {

struct ServerRun {
  explicit ServerRun(const std::string& driver = "q1line", const std::string& protocol = "q1",
                     std::vector<std::string> upsOptions = {},
                     const std::function<std::string(std::string)>& edit = {})
      : ups(protocol, std::move(upsOptions)) {
    install.AddShippedDriver(driver, edit);
    if (ups.Port().empty()) return;
    install.WriteSettings(driver, ups.Port(), 100);
    server = std::make_unique<ServerProcess>(install.ServerDirectory());
    port = ClientPort(*server);
  }
  std::string Output() const { return server ? server->Output() : "the simulated UPS did not start"; }

  TestInstallation install;
  SimulatedUpsProcess ups;
  std::unique_ptr<ServerProcess> server;
  int port = 0;
};

}  // namespace gw::test
