// The text of a window: a control's caption or contents, or the title of a top-level window.
// GUI thread only; a stale handle is refused (Window.h).
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace gw {

// The text of a control (a button's caption, an entry field's contents, a static text) or
// the title of a top-level window. "~" marks a mnemonic, as in the templates.
std::string QueryWindowText(const QWidget* window);
bool SetWindowText(QWidget* window, std::string_view text);

}  // namespace gw
