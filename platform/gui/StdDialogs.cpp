#include "platform/gui/StdDialogs.h"

#include "platform/gui/QtTranslations.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/Window_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QTreeView>

namespace gw {
namespace {

// The columns of Qt's file list.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Qt's file list writes sizes and dates by the machine's locale whatever the program's language;
// this one writes them by Qt's default locale, which follows the program's language
// ("772 Bytes", "16.12.26 10:01").
class FileListInLanguage final : public QIdentityProxyModel {
 public:
  explicit FileListInLanguage(QObject* parent) : QIdentityProxyModel(parent) {}

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || (index.column() != kSizeColumn && index.column() != kDateColumn)) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    const QLocale locale;
    if (index.column() == kDateColumn) return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    // Folders and drives have no size of their own.
    if (files->isDir(source)) return QString();
    return locale.formattedDataSize(files->size(source));
  }
};

// Size, type and date each as wide as their widest text, however long the translation; the name
// takes the rest, and the list (with the dialog) grows so that every column lies inside it with
// room for a name, as the columns widen while the folder is read.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (const int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  const auto fitWidth = [view, header] {
    const int nameRoom = view->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 24;
    int columns = nameRoom;
    for (const int column : {kSizeColumn, kTypeColumn, kDateColumn}) columns += header->sectionSize(column);
    const int frame = view->width() - view->viewport()->width();
    if (view->minimumWidth() < columns + frame) view->setMinimumWidth(columns + frame);
  };
  QObject::connect(header, &QHeaderView::sectionResized, view, [fitWidth](int column, int, int) {
    if (column != 0) fitWidth();
  });
  fitWidth();
}

// Every file dialog made from now on, as Qt polishes it before it is first shown.
class FileDialogWatcher final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish) {
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) PrepareFileList(*dialog);
    }
    return false;
  }
};

}  // namespace

void PrepareFileList(QFileDialog& dialog) {
  // A dialog the desktop draws itself has no list of Qt's.
  if (dynamic_cast<FileListInLanguage*>(dialog.proxyModel()) != nullptr ||
      dialog.findChild<QTreeView*>(QStringLiteral("treeView")) == nullptr) {
    return;
  }
  dialog.setProxyModel(new FileListInLanguage(&dialog));
  FitDetailColumns(dialog);
}

void WatchFileDialogs() {
  static QPointer<QObject> watcher;  // goes with the application object that owns it
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || watcher) return;
  watcher = new FileDialogWatcher(app);
  app->installEventFilter(watcher);
}

std::optional<std::string> RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
  QFileDialog dialog(IsWindow(owner) ? owner->window() : nullptr, detail::ToQt(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  PrepareFileList(dialog);
  switch (request.mode) {
    case FileDialogRequest::Mode::Open:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
      break;
    case FileDialogRequest::Mode::Save:
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
      break;
    case FileDialogRequest::Mode::Directory:
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      break;
  }
  if (!request.okButton.empty()) dialog.setLabelText(QFileDialog::Accept, detail::ToQtMnemonic(request.okButton));
  if (!request.filter.empty()) dialog.setNameFilter(detail::ToQt(request.filter));
  if (!request.initialPath.empty()) {
    const QString initial = detail::ToQt(request.initialPath);
    const QFileInfo info(initial);
    if (info.isDir()) {
      dialog.setDirectory(initial);
    } else {
      dialog.setDirectory(info.absolutePath());
      dialog.selectFile(info.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

std::optional<FontSpec> RunFontDialog(QWidget* owner, std::string_view title, const FontSpec& preset) {
  QFontDialog dialog(FontFromSpec(preset), IsWindow(owner) ? owner->window() : nullptr);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(detail::ToQt(title));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return SpecFromFont(dialog.selectedFont());
}

}  // namespace gw
