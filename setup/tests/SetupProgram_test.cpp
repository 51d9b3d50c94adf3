// The svconfig program as a process, and the way round from the dialog to a running server:
// the dialog picks the shipped q1line driver, the simulated UPS's pseudo-terminal and a free
// port; a headless gwserver started on that folder then answers a client's hello on that port
// and polls the simulated UPS. The tests start and end only their own children.
#include "SetupFixture.h"

#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "setup/SetupStart.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace gw::setup::test {
namespace {

// A TCP port nobody listens on at the moment: the one the system gives a socket bound to 0.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// Says hello as a monitoring client and collects the server's messages (without "||") until
// one begins with `until` or 30 seconds pass.
std::vector<std::string> HelloAndWaitFor(int port, const std::string& until) {
  std::vector<std::string> messages;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return messages;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string hello = "100,10,1,1,SETUP||";
    if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size())) {
      std::string received;
      char buffer[4096];
      while (std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) break;
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        for (auto end = received.find("||"); end != std::string::npos; end = received.find("||")) {
          messages.push_back(received.substr(0, end));
          received.erase(0, end + 2);
        }
        if (!messages.empty() && messages.back().rfind(until, 0) == 0) break;
      }
    }
  }
  ::close(fd);
  return messages;
}

TEST(SetupProgram, ASecondCopyEndsWithOneWithoutTheDialog) {
  SetupFolder folder;
  gw::SingleInstanceLock first;
  ASSERT_EQ(TakeSetupLock(first), CopyCheck::Alone);
  gw::test::ServerProcess second(folder.ServerFolder(), {}, SVCONFIG_PATH);
  ASSERT_GT(second.Pid(), 0);
  EXPECT_EQ(second.WaitForExit(), 1) << second.Output();
  EXPECT_NE(second.Output().find("Gridwarden Server Setup: Another copy of the Gridwarden Server Setup is already "
                                 "running on this machine."),
            std::string::npos)
      << second.Output();
}

TEST(SetupProgram, TheDialogsChoicesStartTheServerOnTheSimulatedUps) {
  SetupFolder folder;
  MessageBoxes boxes;
  folder.Write("Drivers/q1line.drv", ReadResource("Drivers/q1line.drv"));
  folder.Write("Drivers/smartsig.drv", ReadResource("Drivers/smartsig.drv"));
  gw::test::SimulatedUpsProcess ups("q1");
  ASSERT_FALSE(ups.Port().empty());
  const int port = FreePort();
  ASSERT_GT(port, 0);

  Script script({
      Script::OnDialog(IDD_SETUP, [](QWidget* d) {
        Container* tree = TreeOf(d);
        ContainerRecord* q1 = Child(tree, Child(tree, nullptr, "Generic"), "Q1 Line-Interactive");
        ASSERT_NE(q1, nullptr);
        tree->SelectRecord(q1);
      }),
      Script::Until([] {
        QWidget* d = VisibleDialog(IDD_SETUP);
        auto* self = d ? static_cast<CSetupDlg*>(gw::QueryWindowPtr(d, 0)) : nullptr;
        return self && self->DriverFile() == "q1line";
      }),
      Script::OnDialog(IDD_SETUP, [&](QWidget* d) {
        SetText(d, ID_PORT, ups.Port());
        SetText(d, ID_NETWORK_PORT, std::to_string(port));
        Command(d, DID_OK);
      }),
  });
  CSetupDlg dialog(nullptr);
  ASSERT_EQ(dialog.DoModal(), DID_OK);
  ASSERT_TRUE(script.Finished());
  ASSERT_EQ(boxes.boxes.size(), 0u) << boxes.boxes[0].text;
  const std::string settings = folder.Read("Server/Server.ini");
  EXPECT_NE(settings.find("\nPort=" + ups.Port() + "\n"), std::string::npos) << settings;

  gw::test::ServerProcess server(folder.ServerFolder(), {"--headless"}, GWSERVER_PATH);
  ASSERT_GT(server.Pid(), 0);
  const std::string running = server.WaitForLine("Gridwarden Server running (");
  ASSERT_NE(running.find("clients on TCP port " + std::to_string(port)), std::string::npos) << server.Output();
  const std::vector<std::string> messages = HelloAndWaitFor(port, "201,");
  ASSERT_FALSE(messages.empty()) << server.Output();
  EXPECT_EQ(messages.front().rfind("101,10,1,", 0), 0u) << messages.front();
  // A notice of new values comes only from the UPS's answers.
  EXPECT_EQ(messages.back().rfind("201,", 0), 0u) << server.Output();
  EXPECT_EQ(server.Stop(), 0) << server.Output();
}

}  // namespace
}  // namespace gw::setup::test
