// The window tests' harness itself: the real templates load, clicks and texts reach a dialog,
// boxes are answered and recorded, modal dialogs can be driven, the scripted peer records and
// answers, and reply text fills the tables.
#include "ClientHarness.h"
#include "QtTestApp.h"

#include "client/app/tests/RecordingTarget.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Window.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace gw::test {
namespace {

// The commands the recording dialog procedure has received.
struct Seen {
  std::vector<int> commands;
};

MResult RecordingProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  // Window pointer slot 0 holds the Seen passed as creation data. It stays null until WM_INITDLG
  // stores it, so no command is recorded before then.
  auto* seen = static_cast<Seen*>(QueryWindowPtr(window, 0));
  if (msg == WM_INITDLG) SetWindowPtr(window, 0, PtrFromMp<void>(mp2));
  if (msg == WM_COMMAND && seen) seen->commands.push_back(Short1FromMp(mp1));
  return DefDialogProc(window, msg, mp1, mp2);
}

TEST(ClientHarness, TheRealTemplatesAreDrivenById) {
  UseClientResources();
  Seen seen;
  // Template 168 is loaded from the client's resources, with &seen as its creation data.
  QWidget* dialog = LoadDialog(nullptr, nullptr, &RecordingProc, 168, &seen);
  ASSERT_NE(dialog, nullptr);
  SetText(dialog, 226, "admin");
  EXPECT_EQ(Text(dialog, 226), "admin");
  EXPECT_TRUE(IsEnabled(dialog, 1));
  // The handler runs once ProcessDialog shows dialog 168; clicking control 2 ends the dialog with
  // 2 and is recorded as a command.
  WhenDialogShown(168, [](QWidget* shown) { EXPECT_TRUE(Click(shown, 2)); });
  EXPECT_EQ(ProcessDialog(dialog), 2);
  EXPECT_EQ(seen.commands, std::vector<int>{2});
  // Clicking a control the dialog does not have returns false.
  EXPECT_FALSE(Click(dialog, 9999));
  DestroyWindow(dialog);
}

TEST(ClientHarness, BoxesAreRecordedAndAnswered) {
  MessageBoxRecorder boxes;
  // The one queued answer goes to the first box. The next two take their default button: the
  // second one (No) with MB_DEFBUTTON2, and the first one (Yes) otherwise.
  boxes.QueueAnswer(MBID_NO);
  EXPECT_EQ(MessageBox(nullptr, "first", "Gridwarden", 0, MB_YESNO), MBID_NO);
  EXPECT_EQ(MessageBox(nullptr, "second", "Gridwarden", 0, MB_YESNO | MB_DEFBUTTON2), MBID_NO);
  EXPECT_EQ(MessageBox(nullptr, "third", "Gridwarden", 0, MB_YESNO), MBID_YES);
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(ClientHarness, TheScriptedPeerRecordsAndAnswers) {
  EnsureQtApplication();
  ScriptedPeer peer;
  // The peer answers any message beginning "100," with the given reply.
  peer.AnswerWith("100,", "101,10,1,0||");
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(peer.Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // "||" ends a message, so this send carries a complete "100,..." message and an unfinished
  // "190|". The single "|" sent later completes it, and only then is "190" recorded.
  const std::string hello = "100,10,1,1,ALPHA,HOST||190|";
  ASSERT_EQ(::send(fd, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
  ASSERT_TRUE(peer.WaitForMessage("100,"));
  char answer[64] = {};
  ASSERT_GT(::recv(fd, answer, sizeof answer - 1, 0), 0);
  EXPECT_STREQ(answer, "101,10,1,0||");
  ASSERT_EQ(::send(fd, "|", 1, 0), 1);
  ASSERT_TRUE(peer.WaitForMessage("190"));
  EXPECT_EQ(peer.Received(), (std::vector<std::string>{"100,10,1,1,ALPHA,HOST", "190"}));
  ::close(fd);
}

TEST(ClientHarness, ReplyTextFillsTheTables) {
  ClientTables tables;
  RecordingTarget target;
  // Three replies, each ended by "||", fill the variable, event and server tables as checked
  // below.
  ApplyReplies(tables, target, "204,0,Input Voltage,1,1,1,V,230.0,0,1,Power Source,2,1,0,Utility|Battery,1,0||"
                               "401,0,On Battery,On Utility,2,1,3,0,11111,1||311,1,01/01/1998,10.1,ccnono||");
  EXPECT_EQ(tables.variables.Count, 2);
  EXPECT_EQ(tables.variables.Variables[1].DisplayText, "Battery");
  EXPECT_EQ(tables.events.Count, 1);
  EXPECT_EQ(tables.server.mode, 1);
}

}  // namespace
}  // namespace gw::test
