#include "platform/gui/StdDialogs.h"

#include "platform/gui/Window.h"
#include "platform/gui/detail/Window_p.h"

#include <QFileDialog>
#include <QFontDialog>

namespace gw {

std::optional<std::string> RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
  QFileDialog dialog(IsWindow(owner) ? owner->window() : nullptr, detail::ToQt(request.title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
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
