// A dialog's texts in the user's language: its title, its controls and the items of its
// combination boxes.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "TestSupport.h"
#include "WorkingDirectory.h"
#include "client/app/Translate.h"
#include "client/framework/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

namespace {

// Window procedure for the host class registered in SetUp; it passes every message to the default
// handler, so the test dialog has no behaviour of its own.
gw::MResult Ignore(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  return gw::DefWindowProc(window, msg, mp1, mp2);
}

// Fixture that builds a dialog with a push button, two static texts and a drop-down combination
// box, and writes a language file into a temporary folder that the tests enter as the current
// directory.
class TranslateDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    gw::test::EnsureQtApplication();
    gw::RegisterWindowClass("TranslateHost", Ignore);
    // Each section names an English text in upper case and gives its French text under FR. The
    // tests expect mixed-case texts such as "Display Options" to find these sections. "Not in the
    // file" and "Klingon" have no section, so they check that an unmatched text is kept.
    m_dir.Write("client.lng",
                "[DISPLAY OPTIONS]\nFR=Options d'affichage\n[CANCEL]\nFR=Annuler\n[DATE FORMAT]\nFR=Format de date\n"
                "[ENGLISH]\nFR=Anglais\n[GERMAN]\nFR=Allemand\n");
    m_dialog = gw::CreateWindow(nullptr, nullptr, "TranslateHost", 1, "Display Options", {0, 0, 300, 200});
    ASSERT_NE(m_dialog, nullptr);
    m_button = gw::CreateWindow(m_dialog, m_dialog, "pushbutton", 2, "Cancel", {10, 10, 80, 24});
    m_label = gw::CreateWindow(m_dialog, m_dialog, "static", 300, "Date Format", {10, 40, 120, 16});
    m_untranslated = gw::CreateWindow(m_dialog, m_dialog, "static", 301, "Not in the file", {10, 60, 120, 16});
    m_combo = gw::CreateWindow(m_dialog, m_dialog, "combobox", 400, "", {10, 80, 150, 80}, "dropdownlist");
    ASSERT_NE(m_combo, nullptr);
    // The empty item and the item with no section must keep their places and texts among the
    // translated ones.
    for (const char* item : {"English", "", "German", "Klingon"}) gw::ListInsertItem(m_combo, gw::LIT_END, item);
  }
  // Sets English back so a language chosen by one test does not carry over into the next.
  void TearDown() override {
    gw::SetClientLanguage("EN");
    gw::DestroyWindow(m_dialog);
  }

  // Reads the combination box items in list order, so a test can compare both their texts and
  // their positions.
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < gw::ListItemCount(m_combo); ++i) items.push_back(gw::ListItemText(m_combo, i));
    return items;
  }

  gw::test::TempDir m_dir;
  QWidget* m_dialog = nullptr;
  QWidget* m_button = nullptr;
  QWidget* m_label = nullptr;
  QWidget* m_untranslated = nullptr;
  QWidget* m_combo = nullptr;
};

TEST_F(TranslateDialog, TheTitleEveryControlAndEachComboBoxItemAppearInTheUsersLanguage) {
  // Puts client.lng in the current directory for the translation calls; the previous folder is
  // restored when the scope ends.
  gw::test::InFolder cwd(m_dir.Path());
  gw::SetClientLanguage("FR");
  EXPECT_TRUE(CApplicationBase::TranslateDialog(m_dialog));
  EXPECT_EQ(gw::QueryWindowText(m_dialog), "Options d'affichage");
  EXPECT_EQ(gw::QueryWindowText(m_button), "Annuler");
  EXPECT_EQ(gw::QueryWindowText(m_label), "Format de date");
  EXPECT_EQ(gw::QueryWindowText(m_untranslated), "Not in the file");
  EXPECT_EQ(Items(), (std::vector<std::string>{"Anglais", "", "Allemand", "Klingon"}));
}

// Qt's own dialogs (Job Properties' print dialog, the PDF file dialog) take the client's
// language with the client's own texts, and English again with English.
TEST_F(TranslateDialog, QtsOwnDialogsTakeTheClientsLanguage) {
  struct Text {
    const char* context;
    const char* english;
  };
  // Qt translation contexts with English source texts. The test expects each of FR, GE and SP to
  // give a different text, and EN to give the English text again.
  const Text texts[] = {{"QPrintDialog", "Print"}, {"QPrintDialog", "Print to File (PDF)"},
                        {"QFileDialog", "Look in:"}, {"QFileDialog", "File &name:"}};
  const auto shown = [](const Text& t) { return QCoreApplication::translate(t.context, t.english).toStdString(); };
  for (const char* language : {"FR", "GE", "SP"}) {
    gw::SetClientLanguage(language);
    for (const Text& t : texts) EXPECT_NE(shown(t), t.english) << language << " " << t.context;
  }
  gw::SetClientLanguage("EN");
  for (const Text& t : texts) EXPECT_EQ(shown(t), t.english) << t.context;
}

// No language is set here, so the fixture's English is in force and the file's French entries are
// not applied.
TEST_F(TranslateDialog, InEnglishNothingChanges) {
  gw::test::InFolder cwd(m_dir.Path());
  EXPECT_TRUE(CApplicationBase::TranslateDialog(m_dialog));
  EXPECT_EQ(gw::QueryWindowText(m_dialog), "Display Options");
  EXPECT_EQ(gw::QueryWindowText(m_button), "Cancel");
  EXPECT_EQ(Items(), (std::vector<std::string>{"English", "", "German", "Klingon"}));
}

// Translating by control id changes only that control: the label changes while the button keeps
// "Cancel". The combo id translates its items. An unknown id or a null dialog returns false.
TEST_F(TranslateDialog, OneControlAtATime) {
  gw::test::InFolder cwd(m_dir.Path());
  gw::SetClientLanguage("FR");
  EXPECT_TRUE(CApplicationBase::TranslateItemText(300, m_dialog));
  EXPECT_EQ(gw::QueryWindowText(m_label), "Format de date");
  EXPECT_EQ(gw::QueryWindowText(m_button), "Cancel");
  EXPECT_TRUE(CApplicationBase::TranslateItemText(400, m_dialog));
  EXPECT_EQ(Items()[2], "Allemand");
  EXPECT_FALSE(CApplicationBase::TranslateItemText(999, m_dialog));
  EXPECT_FALSE(CApplicationBase::TranslateItemText(300, nullptr));
  EXPECT_FALSE(CApplicationBase::TranslateDialog(nullptr));
}

}  // namespace
