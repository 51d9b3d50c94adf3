// The application object's translation of a dialog's texts into the user's language.
#include "client/framework/Application.h"

#include "Translate.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

namespace {

// Translates one window's text, or each item of a combination box.
void TranslateWindow(QWidget* window) {
  if (gw::QueryClassName(window) == "combobox") {
    const int count = gw::ListItemCount(window);
    for (int i = 0; i < count; ++i) {
      const std::string item = gw::ListItemText(window, i);
      if (!item.empty()) gw::ListSetItemText(window, i, gw::TranslateClientText(item));
    }
    return;
  }
  const std::string text = gw::QueryWindowText(window);
  if (!text.empty()) gw::SetWindowText(window, gw::TranslateClientText(text));
}

}  // namespace

bool CApplicationBase::TranslateDialog(QWidget* dialog) {
  if (!gw::IsWindow(dialog)) return false;
  const std::string title = gw::QueryWindowText(dialog);
  if (!title.empty()) gw::SetWindowText(dialog, gw::TranslateClientText(title));
  for (QWidget* child : gw::QueryChildWindows(dialog)) TranslateWindow(child);
  return true;
}

bool CApplicationBase::TranslateItemText(int controlId, QWidget* dialog) {
  if (!gw::IsWindow(dialog)) return false;
  QWidget* control = gw::WindowFromId(dialog, controlId);
  if (!control) return false;
  TranslateWindow(control);
  return true;
}
