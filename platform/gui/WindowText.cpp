/*
 * Converts between the layer's texts (UTF-8, "~" marking a mnemonic) and Qt strings, and reads or
 * writes the text of a widget by testing its Qt class. QueryWindowText and SetWindowText try the
 * same widget classes in nearly the same order, and each maps the text to that class's own field:
 * contents, caption, title or window title. After any widget passes IsWindow, SetWindowText
 * records the text as given in ControlData::text. QueryWindowText falls back on that stored text
 * for picture buttons and for widgets with no Qt text of their own.
 */
#include "platform/gui/WindowText.h"

#include "platform/gui/detail/Window_p.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace gw {

using detail::ControlData;
using detail::ToQt;

namespace detail {

// The size is passed explicitly because a string_view need not end in a null character; the bytes
// are read as UTF-8.
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Example: "Save & ~Exit" becomes "Save && &Exit". The literal ampersand is doubled so Qt does not
// take it as a mnemonic, and every tilde, not only the first, becomes Qt's "&".
QString ToQtMnemonic(std::string_view text) {
  QString out;
  const QString in = ToQt(text);
  out.reserve(in.size());
  for (const QChar c : in) {
    if (c == QLatin1Char('&')) out += QStringLiteral("&&");
    else if (c == QLatin1Char('~')) out += QLatin1Char('&');
    else out += c;
  }
  return out;
}

// This undoes ToQtMnemonic. "&&" collapses to "&", and any single "&", a trailing one included,
// becomes "~". So "Save && &Exit" comes back as "Save & ~Exit".
std::string FromQtMnemonic(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      } else {
        out += QLatin1Char('~');
      }
    } else {
      out += text[i];
    }
  }
  return out.toStdString();
}

// Only the first tilde is dropped. Without the style "mnemonic" the tilde is shown as typed.
QString StaticText(const std::string& text, const StyleSet& style) {
  QString q = ToQt(text);
  if (style.Has("mnemonic")) {
    const qsizetype tilde = q.indexOf(QLatin1Char('~'));
    if (tilde >= 0) q.remove(tilde, 1);
  }
  return q;
}

}  // namespace detail

// A non-editable combo box with no current item (index -1) reports its placeholder. That is where
// SetWindowText puts a text that matched no list entry. A button styled "icon" or "bitmap" answers
// the text as last given rather than its Qt caption. A widget without ControlData and without a Qt
// text answers an empty string.
std::string QueryWindowText(const QWidget* window) {
  if (!IsWindow(window)) return {};
  const ControlData* data = ControlData::Of(window);
  if (auto* edit = qobject_cast<const QLineEdit*>(window)) return edit->text().toStdString();
  if (auto* mle = qobject_cast<const QPlainTextEdit*>(window)) return mle->toPlainText().toStdString();
  if (auto* spin = qobject_cast<const QSpinBox*>(window)) return spin->text().toStdString();
  if (auto* combo = qobject_cast<const QComboBox*>(window)) {
    if (combo->isEditable() || combo->currentIndex() >= 0) return combo->currentText().toStdString();
    return combo->placeholderText().toStdString();
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(window)) {
    if (data && (data->style.Has("icon") || data->style.Has("bitmap"))) return data->text;
    return detail::FromQtMnemonic(button->text());
  }
  if (auto* box = qobject_cast<const QGroupBox*>(window)) return box->title().toStdString();
  if (window->isWindow()) return window->windowTitle().toStdString();
  return data ? data->text : std::string();
}

bool SetWindowText(QWidget* window, std::string_view text) {
  if (!IsWindow(window)) return false;
  const QString q = ToQt(text);
  // Ensure creates the ControlData when it is missing, so the text stored at the end always has a
  // place to go.
  ControlData& data = ControlData::Ensure(window);
  if (auto* edit = qobject_cast<QLineEdit*>(window)) {
    edit->setText(q);
  } else if (auto* mle = qobject_cast<QPlainTextEdit*>(window)) {
    mle->setPlainText(q);
  } else if (auto* spin = qobject_cast<QSpinBox*>(window)) {
    // The text goes straight into the spin box's inner field; the value is not set from it here.
    if (auto* field = spin->findChild<QLineEdit*>()) field->setText(q);
  } else if (auto* combo = qobject_cast<QComboBox*>(window)) {
    if (combo->isEditable()) {
      combo->setEditText(q);
    } else {
      // A choose-only box shows a text of its list; any other text stands in its empty field.
      const int i = combo->findText(q, Qt::MatchExactly);
      // Example: with the list {"Low", "High"}, "High" selects index 1 and clears the placeholder.
      // "Auto" leaves the placeholder "Auto" and sets index -1, which empties the selection so the
      // placeholder shows.
      combo->setPlaceholderText(i < 0 ? q : QString());
      combo->setCurrentIndex(i);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(window)) {
    // A button receives the raw text converted through ToQtMnemonic, not q, so "~" becomes its Qt
    // mnemonic.
    button->setText(detail::ToQtMnemonic(text));
  } else if (auto* box = qobject_cast<QGroupBox*>(window)) {
    box->setTitle(q);
  } else if (auto* label = qobject_cast<QLabel*>(window)) {
    // A picture static shows the picture its text names (a translated dialog sets every text
    // again); it never turns into a text.
    if (data.cls == "bitmap" || data.cls == "icon") {
      const bool icon = data.cls == "icon";
      label->setPixmap(detail::ImageFromText(text, icon, icon ? QSize(32, 32) : label->size()));
    } else {
      label->setText(detail::StaticText(std::string(text), data.style));
    }
  } else if (window->isWindow()) {
    window->setWindowTitle(q);
  } else {
    // Any other child widget has no Qt text, so only a repaint is scheduled; the text itself is
    // kept in data.text below.
    window->update();
  }
  // The text is stored for every widget kind with its tildes kept, which is what the fallbacks in
  // QueryWindowText return.
  data.text = std::string(text);
  return true;
}

}  // namespace gw
