// The svconfig program as a process, and the way round from the dialog to a running server:
// the dialog picks the shipped q1line driver, the simulated UPS's pseudo-terminal and a free
// port; a headless gwserver started on that folder then answers a client's hello on that port
// and polls the simulated UPS. The tests start and end only their own children.
#include "SetupFixture.h"

#include "EndToEndSupport.h"
#include "ServerProcess.h"
#include "SimulatedUpsProcess.h"
#include "setup/SetupStart.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupIds.h"
#include "setup/window/VariableGridDlg.h"
#include "platform/Profile.h"

#include <QLineEdit>


namespace gw::setup::test {
namespace {

// Says hello, then asks for the variable list and returns reply 204 (without "204,"), or ""
// when it did not come within 30 seconds.
std::string VariableList(int port) {
  gw::test::MonitorClient client(port);
  if (!client.Connected() || client.Hello().empty()) return {};
  const std::string list = client.Ask("205", "204,");
  return list.empty() ? list : list.substr(4);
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
  const int port = gw::test::FreeTcpPort();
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
  gw::test::MonitorClient client(port);
  ASSERT_TRUE(client.Connected()) << server.Output();
  const std::string hello = client.Hello();
  EXPECT_EQ(hello.rfind("101,10,1,", 0), 0u) << hello << "\n" << server.Output();
  // A notice of new values comes only from the UPS's answers.
  EXPECT_FALSE(client.WaitFor("201,").empty()) << client.Transcript() << server.Output();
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
  const int port = gw::test::FreeTcpPort();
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
        // The installation date is the profile's, as the server reports it: shown, not edited.
        EXPECT_FALSE(container->OpenEdit(container->RowRecord(1), 2));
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
