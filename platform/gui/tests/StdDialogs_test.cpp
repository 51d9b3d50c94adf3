#include "GuiTestSupport.h"

#include "TestSupport.h"
#include "platform/gui/Grab.h"
#include "platform/gui/StdDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(StdDialogs, TheFileDialogAnswersTheChosenPathOrNothing) {
  test::UseTestResources();
  test::TempDir dir;
  const std::string file = dir.Write("readme.txt", "text");
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Open;
  request.title = "Open a Text File";
  request.okButton = "~Open";
  request.initialPath = dir.Path();
  QString title;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    dialog->selectFile(QString::fromStdString(file));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const auto chosen = RunFileDialog(nullptr, request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, file);
  EXPECT_EQ(title, "Open a Text File");

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(RunFileDialog(nullptr, request).has_value());
}

// A save over an existing file is asked about by the dialog, unless its caller asks itself.
TEST(StdDialogs, TheSaveDialogAsksBeforeOverwritingOnlyWhenTheCallerWantsIt) {
  test::UseTestResources();
  test::TempDir dir;
  const std::string file = dir.Write("existing.txt", "text");
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm);
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.initialPath = file;
    request.confirmOverwrite = confirm;
    bool asks = !confirm;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      asks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      dialog->reject();
    });
    EXPECT_FALSE(RunFileDialog(nullptr, request).has_value());
    EXPECT_EQ(asks, confirm);
  }
}

TEST(StdDialogs, TheFontDialogStartsFromThePresetAndAnswersTheChoice) {
  test::UseTestResources();
  FontSpec preset;
  ASSERT_TRUE(ParseFontSpec("10.Courier", preset));
  int presetSize = 0;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    presetSize = dialog->currentFont().pointSize();
    QFont font = dialog->currentFont();
    font.setPointSize(14);
    dialog->setCurrentFont(font);
    dialog->accept();
  });
  const auto chosen = RunFontDialog(nullptr, "Pick a Font", preset);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(presetSize, 10);
  EXPECT_EQ(chosen->points, 14);
  EXPECT_FALSE(chosen->face.empty());
  EXPECT_EQ(FontSpecText(*chosen).substr(0, 3), "14.");
}

TEST(Grab, AWindowIsSavedAsAPng) {
  test::UseTestResources();
  test::TempDir dir;
  QWidget* dialog = LoadDialog(nullptr, nullptr, DefDialogProc, 100);
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  const std::string path = dir.File("dialog.png");
  ASSERT_TRUE(GrabWindowToPng(dialog, path));
  const QImage saved(QString::fromStdString(path));
  EXPECT_EQ(saved.size(), dialog->size());
  DestroyWindow(dialog);
  EXPECT_TRUE(GrabWindow(dialog).isNull());
  EXPECT_FALSE(GrabWindowToPng(dialog, path));
}

}  // namespace
}  // namespace gw
