// What the configuration dialogs' window tests share: the client's application on a scratch
// client.ini, connected to a scripted peer that records what the dialogs send, the replies the
// peer sends handed to the open dialogs as the program hands them, and a logged-in user.
#pragma once

#include <algorithm>

#include "ClientWindowTest.h"

#include <string>
#include <vector>

namespace gw::test {

class ConfigDialogTest : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    app->LinkHooks().toDialog = [this](int slot, int code, std::string_view body) {
      OpenDialog* dialog = app->OpenDialogTable.Get(slot);
      return dialog && dialog->OnReply(code, body);
    };
    app->LinkHooks().loggedIn = [this] { app->OpenDialogTable.EnableLoginControls(1); };
    ConnectTo(peer);
    app->m_bLoggedIn = true;
    ClientTables& tables = app->Tables();
    tables.variables.Count = 3;
    tables.variables.Variables[0].Name = "Input Voltage";
    tables.variables.Variables[1].Name = "Battery Capacity";
    tables.variables.Variables[2].Name = "Output Load";
    tables.meters[0].m_nVariable = 2;
    tables.textVariables[1] = 0;
    app->SetSystemName("ALPHA");
  }

  std::string IniText() const override {
    return "[Display]\nSummary=1\n\n[Application]\nLanguage=EN\nServer Name=ALPHA\n"
           "Language List=English,EN,French,FR,German,GE,Spanish,SP\n\n"
           "[System List]\nServer0=ALPHA\nDesc0=the first\nServer1=beta\nDesc1=\n";
  }

  // The messages of `prefix` the client sent; a keep-alive sent after the dialog has ended marks
  // the point up to which everything has arrived.
  std::vector<std::string> Sent(const std::string& prefix) {
    const auto keepAlives = [this] {
      const auto received = peer.Received();
      return std::count(received.begin(), received.end(), std::string("190"));
    };
    const auto before = keepAlives();
    EXPECT_GT(app->SendRequest("190"), 0);
    EXPECT_TRUE(PumpUntil([&] { return keepAlives() > before; }));
    std::vector<std::string> found;
    for (const std::string& message : peer.Received()) {
      if (message.rfind(prefix, 0) == 0) found.push_back(message);
    }
    return found;
  }

  // Hands `reply` ("code,body") to the open dialogs as the dispatcher does.
  void Reply(const std::string& reply) { app->DispatchReceived(reply + "||"); }

  ScriptedPeer peer;
};

}  // namespace gw::test
