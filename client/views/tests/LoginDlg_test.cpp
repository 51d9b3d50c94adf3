// The Log In dialogs on their templates: the checks and their order, the focus, the limits, the
// slot, and the login they start.
#include "ClientWindowTest.h"

#include "client/app/LoginPromptTexts.h"
#include "client/app/Translate.h"
#include "client/views/LoginDlg.h"
#include "common/TranslateText.h"

#include <QFontMetrics>
#include <QLabel>

namespace gw::test {
namespace {

using LoginDialogs = ClientWindowTest;

TEST_F(LoginDialogs, LogInChecksTheNameThenThePasswordAndStartsTheLogin) {
  ScriptedPeer peer;
  ConnectTo(peer);
  WhenDialogShown(168, [&](QWidget* d) {
    PictureOnFailure picture([d] { return d; });
    EXPECT_NE(app->OpenDialogTable.Get(SLOT_LOGIN), nullptr);
    // A name of 12 characters cannot be typed; a password of 64 can, not 65.
    SetText(d, 226, "abcdefghijkl");
    EXPECT_EQ(Text(d, 226), "abcdefghijk");
    SetText(d, 246, std::string(65, 'p'));
    EXPECT_EQ(Text(d, 246), std::string(64, 'p'));

    // Both empty: the name is reported first.
    SetText(d, 226, "");
    SetText(d, 246, "");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 226);
    SetText(d, 226, "admin");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 246);
    EXPECT_NE(FindDialog(168), nullptr) << "the dialog stays open";
    SetText(d, 246, "secret");
    EXPECT_TRUE(Click(d, 1));
  });
  int result = 0;
  {
    CLoginDlg dialog(nullptr);
    result = dialog.Process();
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_LOGIN), nullptr);
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "A name is required");
  EXPECT_EQ(shown[1].text, "A password is required");
  for (const auto& box : shown) {
    EXPECT_EQ(box.caption, "Gridwarden");
    EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK | MB_NOICON | MB_MOVEABLE));
  }
  // The login is the link's: its first message names the user, never the password.
  ASSERT_TRUE(peer.WaitForMessage("104,n,,n=admin,r="));
  for (const std::string& message : peer.Received()) EXPECT_EQ(message.find("secret"), std::string::npos);
}

TEST_F(LoginDialogs, CancelSendsNothing) {
  ScriptedPeer peer;
  ConnectTo(peer);
  WhenDialogShown(168, [](QWidget* d) {
    SetText(d, 226, "admin");
    SetText(d, 246, "secret");
    EXPECT_TRUE(Click(d, 2));
  });
  {
    CLoginDlg dialog(nullptr);
    EXPECT_EQ(dialog.Process(), 2);
  }
  ASSERT_TRUE(app->SendRequest("190") > 0);
  ASSERT_TRUE(peer.WaitForMessage("190"));
  for (const std::string& message : peer.Received()) EXPECT_NE(message.rfind("104", 0), 0u) << message;
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LoginDialogs, ThePromptShowsItsMessageWithEmptyFieldsAndTheSameChecks) {
  ScriptedPeer peer;
  ConnectTo(peer);
  const std::string message = "Your attempt to log in was unsuccessful, please try again";
  WhenDialogShown(170, [&](QWidget* d) {
    EXPECT_NE(app->OpenDialogTable.Get(SLOT_LOGIN_PROMPT), nullptr);
    EXPECT_EQ(Text(d, 483), message);
    EXPECT_EQ(Text(d, 226), "");
    EXPECT_EQ(Text(d, 246), "");
    SetText(d, 226, "abcdefghijkl");
    EXPECT_EQ(Text(d, 226), "abcdefghijk");
    SetText(d, 226, "");
    EXPECT_TRUE(Click(d, 1));
    EXPECT_EQ(FocusId(d), 226);
    SetText(d, 226, "op");
    SetText(d, 246, "pw");
    EXPECT_TRUE(Click(d, 1));
  });
  {
    CLoginPromptDlg prompt(message, nullptr);
    EXPECT_EQ(prompt.Process(), 1);
  }
  EXPECT_EQ(app->OpenDialogTable.Get(SLOT_LOGIN_PROMPT), nullptr);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"A name is required"});
  ASSERT_TRUE(peer.WaitForMessage("104,n,,n=op,r="));
}

// Every message the prompt is opened with, in every language: its text, wrapped at the message
// line's width in the line's font, lies whole in the line, and the line stays clear of the Name
// row below it and inside the prompt.
TEST_F(LoginDialogs, ThePromptHoldsEachOfItsMessagesWholeInEveryLanguage) {
  const std::string folder = TranslationFolder();
  SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
  for (const char* language : {"EN", "FR", "GE", "SP"}) {
    SetClientLanguage(language);
    for (const char* english : kLoginPromptMessages) {
      const std::string message = TranslateClientText(english);
      SCOPED_TRACE(std::string(language) + ": " + message);
      WhenDialogShown(170, [&](QWidget* d) {
        PictureOnFailure picture([d] { return d; });
        auto* line = qobject_cast<QLabel*>(Control(d, 483));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text().toStdString(), message);
        const QRect inside = line->contentsRect();
        const QRect text = QFontMetrics(line->font())
                               .boundingRect(QRect(0, 0, inside.width(), 1 << 20), Qt::TextWordWrap, line->text());
        EXPECT_LE(text.height(), inside.height());
        EXPECT_LE(text.width(), inside.width());
        const QRect at = line->geometry();
        EXPECT_TRUE(d->rect().contains(at));
        for (int below : {234, 226}) EXPECT_LE(at.bottom(), Control(d, below)->geometry().top()) << below;
        EXPECT_TRUE(Click(d, DID_CANCEL));
      });
      CLoginPromptDlg prompt(message, nullptr);
      EXPECT_EQ(prompt.Process(), DID_CANCEL);
    }
  }
  SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

}  // namespace
}  // namespace gw::test
