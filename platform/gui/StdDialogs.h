// The standard file dialog (open, save, choose a folder) and font dialog. Both run modally,
// owned by `owner`, and answer nullopt when cancelled. GUI thread only.
#pragma once

#include "platform/gui/FontSpec.h"

#include <optional>
#include <string>
#include <string_view>

class QFileDialog;
class QWidget;

namespace gw {

struct FileDialogRequest {
  enum class Mode { Open, Save, Directory };
  Mode mode = Mode::Open;
  std::string title;
  std::string okButton;     // "~Open"; empty for the dialog's own
  std::string initialPath;  // a file or a folder
  std::string filter;       // "Text files (*.txt)"; empty for all files
  // Save: the dialog asks before a chosen file that exists is overwritten. A caller that asks
  // itself turns this off, so the user is asked once.
  bool confirmOverwrite = true;
};

std::optional<std::string> RunFileDialog(QWidget* owner, const FileDialogRequest& request);

// A file dialog's list (Qt's own, where the desktop does not draw the dialog) writes sizes, dates
// and types by Qt's default locale, which follows the program's language, and shows each column
// whole inside the list, the dialog growing to hold them. Once per dialog; RunFileDialog's do it.
void PrepareFileList(QFileDialog& dialog);
// From now on every file dialog the program shows, the ones Qt's own dialogs open (the print
// dialog's output file) included, is prepared so as it is first shown. Once per program.
void WatchFileDialogs();
std::optional<FontSpec> RunFontDialog(QWidget* owner, std::string_view title, const FontSpec& preset);

}  // namespace gw
