#include "GuiTestSupport.h"

#include "TestSupport.h"
#include "platform/gui/Grab.h"
#include "platform/gui/QtTranslations.h"
#include "platform/gui/StdDialogs.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>
#include <QAbstractButton>
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include <functional>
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

// What the file list shows of one file, once the dialog has read its folder, as drawn.
struct FileRow {
  QString size, type, date;
  bool cut = false;       // a column narrower than its widest text
  bool pastEdge = false;  // columns running past the list's right edge
};

// Reads the row of `name` in the file dialog that `open` brings up (modal, on this thread, maybe
// from within another modal dialog), then cancels it. The folder is read, and the file's type
// found, on Qt's own worker thread: the dialog is looked at each time the loop turns until its
// row is complete (or, at the latest, after a bound no machine reaches).
FileRow ShownRow(const QString& name, const QString& expectedType, const std::function<void()>& open) {
  FileRow row;
  bool read = false;
  const QDeadlineTimer bound(60000);
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (bound.hasExpired()) poll.stop();
      return;
    }
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    const auto cell = [&](int column) {
      const QModelIndex root = view->rootIndex();
      for (int r = 0; r < model->rowCount(root); ++r) {
        if (model->index(r, 0, root).data().toString() == name) return model->index(r, column, root).data().toString();
      }
      return QString();
    };
    if (model == nullptr || cell(1).isEmpty() || cell(2) != expectedType) {
      if (!bound.hasExpired()) return;
      ADD_FAILURE() << "the file list never showed " << name.toStdString() << " as " << expectedType.toStdString();
    } else {
      // The columns take the widths of what they show once the view has laid the rows out.
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      row.size = cell(1);
      row.type = cell(2);
      row.date = cell(3);
      auto* columns = static_cast<QAbstractItemView*>(view);
      for (int column = 1; column <= 3; ++column) {
        if (view->header()->sectionSize(column) < columns->sizeHintForColumn(column)) row.cut = true;
      }
      row.pastEdge = view->header()->length() > view->viewport()->width();
      read = true;
    }
    poll.stop();
    dialog->reject();
  });
  poll.start();
  open();
  EXPECT_TRUE(read);
  return row;
}

// In German, every file list the program shows (its own file dialogs, and the one Qt's print
// dialog opens for its output file) writes a file's size, type and date in German as its other
// texts are, and each of those columns is as wide as what it shows, inside the list; in English
// they stay English, as wide and as whole.
TEST(StdDialogs, EveryFileListWritesSizesTypesAndDatesInTheProgramsLanguageUncut) {
  test::UseTestResources();
  test::TempDir dir;
  const std::string file = dir.Write("notes.txt", std::string(772, 'x'));
  const QDateTime modified = QFileInfo(QString::fromStdString(file)).lastModified();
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

  const auto ownDialog = [&](FileDialogRequest::Mode mode) {
    return [&, mode] {
      FileDialogRequest request;
      request.mode = mode;
      request.initialPath = dir.Path();
      EXPECT_FALSE(RunFileDialog(nullptr, request).has_value());
    };
  };
  // Print to a file, and the "..." beside the file's name.
  const auto printDialogsFile = [&] {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.File("out.pdf")));
    QPrintDialog print(&printer);
    QTimer::singleShot(0, [&] {
      auto* browse = print.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
      EXPECT_NE(browse, nullptr);
      if (browse != nullptr) browse->click();  // runs the file dialog until it is cancelled
      print.reject();
    });
    print.exec();
  };
  const std::pair<const char*, std::function<void()>> dialogs[] = {
      {"open", ownDialog(FileDialogRequest::Mode::Open)},
      {"save as", ownDialog(FileDialogRequest::Mode::Save)},
      {"print to file", printDialogsFile}};
  for (const auto& [what, open] : dialogs) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(UseQtTranslations("GE"));
    const FileRow german = ShownRow(QStringLiteral("notes.txt"), germanType, open);
    ASSERT_TRUE(UseQtTranslations("EN"));
    const FileRow english = ShownRow(QStringLiteral("notes.txt"), englishType, open);

    EXPECT_EQ(german.size.toStdString(), "772 Bytes");
    EXPECT_EQ(german.date.toStdString(), de.toString(modified, QLocale::ShortFormat).toStdString());
    EXPECT_EQ(german.type.toStdString(), germanType.toStdString());
    EXPECT_FALSE(german.cut);
    EXPECT_FALSE(german.pastEdge);
    EXPECT_EQ(english.type.toStdString(), englishType.toStdString());
    EXPECT_FALSE(english.cut);
    EXPECT_FALSE(english.pastEdge);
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
