#include "GuiTestSupport.h"

#include "TestSupport.h"
#include "platform/gui/Grab.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/StdDialogs.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>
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

// What the file list shows of one file, once the dialog has read its folder.
struct FileRow {
  QString size, type, date;
  bool cut = false;  // a column narrower than its widest text
};

// In German, the file list writes a file's size, type and date in German as its other texts are,
// and each of those columns is as wide as what it shows; in English they stay English.
TEST(StdDialogs, TheFileListWritesSizesTypesAndDatesInTheProgramsLanguageUncut) {
  test::UseTestResources();
  test::TempDir dir;
  const std::string file = dir.Write("notes.txt", std::string(772, 'x'));
  const QDateTime modified = QFileInfo(QString::fromStdString(file)).lastModified();
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Open;
  request.initialPath = dir.Path();
  // The file's type as shared-mime-info names it in a locale.
  const auto typeIn = [&](const QLocale& locale) {
    const QLocale previous;
    QLocale::setDefault(locale);
    const QString comment = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file)).comment();
    QLocale::setDefault(previous);
    return comment;
  };
  const QLocale de(QStringLiteral("de"));
  const QString germanType = typeIn(de);
  const QString englishType = typeIn(QLocale(QLocale::English));
  ASSERT_NE(germanType, englishType) << "no German names of file types here";
  const auto shownRow = [&](const QString& expectedType) {
    FileRow row;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      ASSERT_NE(view, nullptr);
      QAbstractItemModel* model = view->model();
      // The folder is read, and the file's type found, on Qt's own worker thread.
      const auto cell = [&](int column) {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r) {
          if (model->index(r, 0, root).data().toString() == QStringLiteral("notes.txt")) {
            return model->index(r, column, root).data().toString();
          }
        }
        return QString();
      };
      EXPECT_TRUE(test::PumpUntil([&] { return !cell(1).isEmpty() && cell(2) == expectedType; }))
          << cell(2).toStdString();
      row.size = cell(1);
      row.type = cell(2);
      row.date = cell(3);
      auto* columns = static_cast<QAbstractItemView*>(view);
      for (int column = 1; column <= 3; ++column) {
        QApplication::processEvents();
        if (view->header()->sectionSize(column) < columns->sizeHintForColumn(column)) row.cut = true;
      }
      dialog->reject();
    });
    EXPECT_FALSE(RunFileDialog(nullptr, request).has_value());
    return row;
  };

  ASSERT_TRUE(UseQtTranslations("GE"));
  const FileRow german = shownRow(germanType);
  ASSERT_TRUE(UseQtTranslations("EN"));
  const FileRow english = shownRow(englishType);

  EXPECT_EQ(german.size.toStdString(), "772 Bytes");
  EXPECT_EQ(german.date.toStdString(), de.toString(modified, QLocale::ShortFormat).toStdString());
  EXPECT_EQ(german.type.toStdString(), germanType.toStdString());
  EXPECT_FALSE(german.cut);
  EXPECT_EQ(english.type.toStdString(), englishType.toStdString());
  EXPECT_FALSE(english.cut);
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
