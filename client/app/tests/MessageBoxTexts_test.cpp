// A message box of the client speaks the client's language, its buttons included: the shipped
// language file's texts, not the window system's English.
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "client/app/Application.h"
#include "client/app/Translate.h"
#include "platform/TextFile.h"
#include "platform/gui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ClientMessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::EnsureQtApplication();
    std::vector<std::string> lines;
    ASSERT_TRUE(gw::ReadTextLines(std::string(GW_RESOURCES_DIR) + "/gward/client.lng", lines));
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    m_dir.Write("client.lng", text);
  }
  void TearDown() override { gw::SetClientLanguage("EN"); }

  // Shows a real box with the standard sink and answers it with the button `press` names;
  // the texts of its buttons, in order, and the answer.
  static std::vector<std::string> ButtonsOfABox(unsigned style, QMessageBox::StandardButton press, int& answer) {
    std::vector<std::string> texts;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* button : box->buttons()) texts.push_back(button->text().toStdString());
      box->button(press)->click();
    });
    answer = gw::MessageBox(nullptr, "?", "Gridwarden", 0, style);
    return texts;
  }

  gw::test::TempDir m_dir;
};

TEST_F(ClientMessageBoxes, ButtonsUseTheLanguageFilesTexts) {
  gw::test::InFolder cwd(m_dir.Path());
  CApplication app;
  struct Case {
    const char* language;
    unsigned style;
    QMessageBox::StandardButton press;
    int answer;
    std::vector<std::string> buttons;  // in any order
  };
  const Case cases[] = {
      {"FR", gw::MB_YESNO, QMessageBox::No, gw::MBID_NO, {"&Oui", "&Non"}},
      {"GE", gw::MB_YESNO, QMessageBox::Yes, gw::MBID_YES, {"&Ja", "&Nein"}},
      {"SP", gw::MB_YESNO, QMessageBox::Yes, gw::MBID_YES, {"&Sí", "&No"}},
      {"SP", gw::MB_OK, QMessageBox::Ok, gw::MBID_OK, {"Aceptar"}},
      {"GE", gw::MB_OKCANCEL, QMessageBox::Cancel, gw::MBID_CANCEL, {"OK", "Abbrechen"}},
      {"EN", gw::MB_YESNO, QMessageBox::No, gw::MBID_NO, {"&Yes", "&No"}},
  };
  for (const Case& c : cases) {
    gw::SetClientLanguage(c.language);
    int answer = 0;
    std::vector<std::string> shown = ButtonsOfABox(c.style, c.press, answer);
    std::vector<std::string> expected = c.buttons;
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected) << c.language << " style " << c.style;
    EXPECT_EQ(answer, c.answer) << c.language;
  }
}

}  // namespace
