// Qt's own dialogs speak the program's language: the file dialog Qt draws (as the PDF printing
// asks for its file) shows "Look in", "File name" and "Save" translated, and English again after.
#include "platform/gui/QtTranslations.h"

#include "QtTestApp.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(QtTranslations, EachLanguageCodeNamesQtsLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"FR", "fr"}, {"GE", "de"}, {"SP", "es"}, {"EN", ""}, {"", ""}, {"fr", ""}, {"XX", ""}};
  for (const auto& [code, locale] : cases) EXPECT_EQ(QtTranslationLocale(code), locale) << code;
}

// The texts of Qt's own file dialog: the folder label, the name label and the accept button.
std::vector<std::string> FileDialogTexts() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  std::vector<std::string> texts;
  for (const char* name : {"lookInLabel", "fileNameLabel"}) {
    auto* label = dialog.findChild<QLabel*>(name);
    texts.push_back(label != nullptr ? label->text().toStdString() : std::string("(no ") + name + ")");
  }
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  QPushButton* accept = buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
  if (accept == nullptr && buttons != nullptr) accept = buttons->button(QDialogButtonBox::Open);
  texts.push_back(accept != nullptr ? accept->text().toStdString() : "(no accept button)");
  return texts;
}

TEST(QtTranslations, QtsFileDialogFollowsTheProgramsLanguage) {
  test::EnsureQtApplication();
  ASSERT_TRUE(UseQtTranslations("EN"));
  const std::vector<std::string> english = FileDialogTexts();
  ASSERT_EQ(english, (std::vector<std::string>{"Look in:", "File &name:", "&Save"}));
  for (const char* language : {"FR", "GE", "SP"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(UseQtTranslations(language)) << "no Qt translation in " << QtTranslationsFolder();
    const std::vector<std::string> translated = FileDialogTexts();
    ASSERT_EQ(translated.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
      EXPECT_NE(translated[i], english[i]) << "still English";
      EXPECT_FALSE(translated[i].empty());
    }
  }
  ASSERT_TRUE(UseQtTranslations("EN"));
  EXPECT_EQ(FileDialogTexts(), english);
}

}  // namespace
}  // namespace gw
