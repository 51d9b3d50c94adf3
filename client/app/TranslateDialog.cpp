// The application object's translation of a dialog's texts into the user's language.
#include "client/framework/Application.h"

#include "Translate.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

#include <QVariant>
#include <QWidget>

#include <string>

namespace {

// A translated window keeps the text it was translated from and the translation it was given,
// so that a later translation into another language starts from the source again. A text the
// program has since replaced (it no longer reads as the translation given) is the new source.
constexpr const char* kSourceProperty = "gwSourceText";
constexpr const char* kShownProperty = "gwTranslatedText";

std::string Translated(QObject* holder, const std::string& key, const std::string& current) {
  const std::string source = (key + kSourceProperty);
  const std::string shown = (key + kShownProperty);
  const QVariant stored = holder->property(source.c_str());
  std::string from = current;
  if (stored.isValid() && holder->property(shown.c_str()).toString().toStdString() == current) {
    from = stored.toString().toStdString();
  }
  if (from.empty()) return current;
  const std::string text = gw::TranslateClientText(from);
  holder->setProperty(source.c_str(), QString::fromStdString(from));
  holder->setProperty(shown.c_str(), QString::fromStdString(text));
  return text;
}

// Translates one window's text, or each item of a combination box.
void TranslateWindow(QWidget* window) {
  if (gw::QueryClassName(window) == "combobox") {
    const int count = gw::ListItemCount(window);
    for (int i = 0; i < count; ++i) {
      const std::string item = gw::ListItemText(window, i);
      const std::string text = Translated(window, std::to_string(i), item);
      if (text != item) gw::ListSetItemText(window, i, text);
    }
    return;
  }
  const std::string current = gw::QueryWindowText(window);
  const std::string text = Translated(window, "", current);
  if (text != current) gw::SetWindowText(window, text);
}

}  // namespace

bool CApplicationBase::TranslateDialog(QWidget* dialog) {
  if (!gw::IsWindow(dialog)) return false;
  TranslateWindow(dialog);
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
