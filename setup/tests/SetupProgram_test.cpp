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
#include "setup/window/VariableGridDlg.h"
#include "platform/Profile.h"

#include <QLineEdit>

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

// Says hello, then asks for the variable list and returns reply 204 (without "204," and "||"),
// or "" when it did not come within 30 seconds.
std::string VariableList(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string list;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string requests = "100,10,1,1,SETUP||205||";
    if (::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(requests.size())) {
      std::string received;
      char buffer[4096];
      while (list.empty() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) break;
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        for (auto end = received.find("||"); end != std::string::npos; end = received.find("||")) {
          const std::string message = received.substr(0, end);
          received.erase(0, end + 2);
          if (message.rfind("204,", 0) == 0) list = message.substr(4);
        }
      }
    }
  }
  ::close(fd);
  return list;
}

// The value of variable `name` in a variable list: groups of index, name, type, mask, digits,
// units, value and colour.
std::string ListedValue(const std::string& list, const std::string& name) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (;;) {
    const auto comma = list.find(',', begin);
    fields.push_back(list.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  for (std::size_t i = 1; i + 5 < fields.size(); ++i) {
    if (fields[i] == name) return fields[i + 5];
  }
  return "<not listed>";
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

// The grid's values, written at OK, are the values a server started afterwards gives its clients.
TEST(SetupProgram, TheGridsValuesReachTheServer) {
  SetupFolder folder;
  MessageBoxes boxes;
  folder.Write("Drivers/q1line.drv", ReadResource("Drivers/q1line.drv"));
  folder.Write("Server/Server.ini", "[Driver]\nDriverFile=q1line\n");
  ASSERT_TRUE(gw::ProfileWriteString("Gridwarden", "InstallDate", "20240607"));
  gw::test::SimulatedUpsProcess ups("q1");
  ASSERT_FALSE(ups.Port().empty());
  const int port = FreePort();
  ASSERT_GT(port, 0);

  CVariableGrid grid;
  Script script({
      Script::Until([] {
        QWidget* d = VisibleDialog(IDD_SETUP);
        auto* self = d ? static_cast<CSetupDlg*>(gw::QueryWindowPtr(d, 0)) : nullptr;
        return self && self->DriverFile() == "q1line";
      }),
      Script::OnDialog(IDD_SETUP, [&](QWidget* d) {
        auto* container = dynamic_cast<Container*>(gw::WindowFromId(d, ID_VARIABLE_GRID));
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->RowCount(), 2);
        EXPECT_EQ(container->CellText(container->RowRecord(1), 2), "06/07/2024");
        EXPECT_EQ(container->CellText(container->RowRecord(2), 2), "Not set");
        ASSERT_TRUE(container->OpenEdit(container->RowRecord(2), 2));
        container->findChild<QLineEdit*>()->setText("Rack 4");
        SetText(d, ID_PORT, ups.Port());
        SetText(d, ID_NETWORK_PORT, std::to_string(port));
        Command(d, DID_OK);
      }),
  });
  SetupPlugins plugins;
  plugins.grid = &grid;
  CSetupDlg dialog(nullptr, plugins);
  ASSERT_EQ(dialog.DoModal(), DID_OK);
  ASSERT_TRUE(script.Finished());
  ASSERT_EQ(boxes.boxes.size(), 0u) << boxes.boxes[0].text;
  const std::string configuration = folder.Read("Server/q1line/q1line.DRC");
  EXPECT_NE(configuration.find("Name=UPS Location\nCommandType=F\nType=S\nDefault=Rack 4\n"), std::string::npos);
  EXPECT_NE(configuration.find("Name=Date UPS Installed\nCommandType=F\nType=D\nDefault=20240607\n"),
            std::string::npos);

  gw::test::ServerProcess server(folder.ServerFolder(), {"--headless"}, GWSERVER_PATH);
  ASSERT_GT(server.Pid(), 0);
  server.WaitForLine("Gridwarden Server running (");
  const std::string list = VariableList(port);
  ASSERT_FALSE(list.empty()) << server.Output();
  EXPECT_EQ(ListedValue(list, "UPS Location"), "Rack 4") << list;
  EXPECT_EQ(ListedValue(list, "Date UPS Installed"), "20240607") << list;
  EXPECT_EQ(server.Stop(), 0) << server.Output();
  EXPECT_TRUE(gw::ProfileDeleteKey("Gridwarden", "InstallDate"));
}

}  // namespace
}  // namespace gw::setup::test
