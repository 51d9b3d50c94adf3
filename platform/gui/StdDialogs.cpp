#include "platform/gui/StdDialogs.h"

#include "platform/gui/QtTranslations.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/Window_p.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace gw {
namespace {

// The columns of Qt's file list.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Qt's file list writes sizes and dates by the machine's locale whatever the program's language;
// this one writes them by the locale of the language Qt's texts are in ("772 Bytes", "16.12.26 10:01").
class FileListInLanguage final : public QIdentityProxyModel {
 public:
  FileListInLanguage(const QLocale& locale, QObject* parent) : QIdentityProxyModel(parent), m_locale(locale) {}

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || (index.column() != kSizeColumn && index.column() != kDateColumn)) {
      return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn) return m_locale.toString(files->lastModified(source), QLocale::ShortFormat);
    // Folders and drives have no size of their own.
    if (files->isDir(source)) return QString();
    return m_locale.formattedDataSize(files->size(source));
  }

 private:
  QLocale m_locale;
};

// The default locale (which names file types, "Einfaches Textdokument") for the dialog's life.
class DefaultLocaleWhile {
 public:
  explicit DefaultLocaleWhile(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocaleWhile() { QLocale::setDefault(m_previous); }
  DefaultLocaleWhile(const DefaultLocaleWhile&) = delete;
  DefaultLocaleWhile& operator=(const DefaultLocaleWhile&) = delete;

 private:
  QLocale m_previous;
};

// Size, type and date each as wide as their widest text, however long the translation.
void FitDetailColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  for (const int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
    view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace

std::optional<std::string> RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
  // Sizes, types and dates in the language of Qt's own texts (the program's language).
  const std::string localeName = QtTranslationLocaleInUse();
  std::optional<DefaultLocaleWhile> typesInLanguage;
  if (!localeName.empty()) typesInLanguage.emplace(QLocale(QString::fromStdString(localeName)));
  QFileDialog dialog(IsWindow(owner) ? owner->window() : nullptr, detail::ToQt(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (!localeName.empty()) dialog.setProxyModel(new FileListInLanguage(QLocale(), &dialog));
  FitDetailColumns(dialog);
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
