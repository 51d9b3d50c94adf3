// The standard file dialog (open, save, choose a folder) and font dialog. Both run modally,
// owned by `owner`, and answer nullopt when cancelled. GUI thread only.
#pragma once

#include "platform/gui/FontSpec.h"

#include <optional>
#include <string>
#include <string_view>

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
std::optional<FontSpec> RunFontDialog(QWidget* owner, std::string_view title, const FontSpec& preset);

}  // namespace gw
