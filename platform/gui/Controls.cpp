/*
 * Implements the control operations declared in Controls.h on top of Qt widgets. Each function
 * casts the given widget with As<T> to the Qt classes it serves, tries them in turn, and answers
 * false, -1 or an empty value when none matches. Spin-button operations that need the typed text,
 * a text array or a read-only field go through detail::SpinBox, reached by a dynamic_cast on the
 * QSpinBox. Font and colour calls accept any window IsWindow knows and use FontSpec for the text
 * form of fonts. No state is kept between calls beyond the widgets themselves.
 */
#include "platform/gui/Controls.h"

#include "platform/gui/FontSpec.h"
#include "platform/gui/detail/ControlFactory_p.h"
#include "platform/gui/detail/Window_p.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOption>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cctype>

namespace gw {

using detail::As;
using detail::ToQt;

int QueryCheck(const QWidget* button) {
  auto* b = As<QAbstractButton>(button);
  // A button that is not checkable answers 0, the same as an unchecked one; SetCheck answers -1
  // for it instead.
  if (!b || !b->isCheckable()) return 0;
  return b->isChecked() ? 1 : 0;
}

int SetCheck(QWidget* button, int state) {
  auto* b = As<QAbstractButton>(button);
  if (!b || !b->isCheckable()) return -1;
  const int previous = b->isChecked() ? 1 : 0;
  // Blocks the button's signals while setChecked runs, so a change made by the program emits no
  // toggled signal to its owner. The block lifts when `block` leaves scope. Any nonzero state
  // checks: 2 checks, 0 clears.
  const QSignalBlocker block(b);
  b->setChecked(state != 0);
  return previous;
}

int QueryCheckIndex(const QWidget* radio) {
  if (!As<QRadioButton>(radio)) return -1;
  // The answer is the checked button's position in the list detail::RadioGroup returns, counted
  // from 0.
  const auto group = detail::RadioGroup(radio);
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

bool SetControlImage(QWidget* control, const QPixmap& image) {
  if (auto* button = As<QPushButton>(control)) {
    button->setIcon(QIcon(image));
    return true;
  }
  if (auto* label = As<QLabel>(control)) {
    label->setPixmap(image);
    return true;
  }
  return false;
}

bool SetControlImage(QWidget* control, const QIcon& icon) {
  if (auto* button = As<QPushButton>(control)) {
    button->setIcon(icon);
    return true;
  }
  if (auto* label = As<QLabel>(control)) {
    // The icon is rendered once, at the label's size when this call runs.
    label->setPixmap(icon.pixmap(label->size()));
    return true;
  }
  return false;
}

bool SetTextLimit(QWidget* field, int limit) {
  QLineEdit* edit = As<QLineEdit>(field);
  if (!edit) {
    // For a combo box the limit goes to its text part; when lineEdit() gives null, the check below
    // answers false.
    if (auto* combo = As<QComboBox>(field)) edit = combo->lineEdit();
  }
  if (!edit || limit < 0) return false;
  // A limit of 0 means the largest length, and larger limits are cut to it: 0 and 50000 both give
  // 32767, while 40 stays 40.
  edit->setMaxLength(limit == 0 ? 32767 : std::min(limit, 32767));
  return true;
}

int QueryTextLimit(const QWidget* field) {
  const auto* edit = As<QLineEdit>(field);
  return edit ? edit->maxLength() : -1;
}

bool SetReadOnly(QWidget* control, bool readOnly) {
  if (auto* edit = As<QLineEdit>(control)) {
    edit->setReadOnly(readOnly);
    return true;
  }
  if (auto* mle = As<QPlainTextEdit>(control)) {
    mle->setReadOnly(readOnly);
    return true;
  }
  // Only detail::SpinBox has a read-only field. A QSpinBox that is not one passes As but fails the
  // dynamic_cast, and the call answers false.
  if (auto* spin = dynamic_cast<detail::SpinBox*>(As<QSpinBox>(control))) {
    spin->SetFieldReadOnly(readOnly);
    return true;
  }
  return false;
}

bool SetTextSelection(QWidget* field, int start, int end) {
  QLineEdit* edit = As<QLineEdit>(field);
  if (!edit) {
    if (auto* combo = As<QComboBox>(field)) edit = combo->lineEdit();
  }
  if (!edit || start < 0 || end < start) return false;
  // setSelection takes a start and a length: start 2 and end 5 select 3 characters.
  edit->setSelection(start, end - start);
  if (start == end) edit->setCursorPosition(start);
  return true;
}

bool SpinSetLimits(QWidget* spin, long upper, long lower) {
  auto* s = As<QSpinBox>(spin);
  if (!s || upper < lower) return false;
  // The arguments come upper first. Both are narrowed to int.
  s->setRange(static_cast<int>(lower), static_cast<int>(upper));
  return true;
}

bool SpinSetValue(QWidget* spin, long value) {
  auto* s = As<QSpinBox>(spin);
  if (!s) return false;
  s->setValue(static_cast<int>(value));
  return true;
}

std::optional<long> SpinQueryValue(QWidget* spin, bool commitTyped) {
  auto* s = dynamic_cast<detail::SpinBox*>(As<QSpinBox>(spin));
  if (!s) return std::nullopt;
  if (commitTyped) {
    // interpretText makes Qt take the typed text into value() before it is read.
    s->interpretText();
    return s->value();
  }
  const QString typed = s->TypedText().trimmed();
  // An exact match of the trimmed text against the array gives its index. Any other text gives the
  // control's current value.
  if (s->HasArray()) {
    const qsizetype i = s->Items().indexOf(typed);
    return i >= 0 ? static_cast<long>(i) : static_cast<long>(s->value());
  }
  // Leading sign and digits, as typed; the control's value when there are none.
  const std::string text = typed.toStdString();
  size_t pos = 0;
  bool negative = false;
  // Only the first character may be a sign. A text of "-" alone, or one without digits, falls to
  // the control's value below.
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return s->value();
  long value = 0;
  // Digits stop once value reaches 100000000, so the value cannot overflow. "+1234567890" stops
  // after nine digits at 123456789, and "-42abc" gives -42.
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && value < 100000000) {
    value = value * 10 + (text[pos++] - '0');
  }
  return negative ? -value : value;
}

bool SpinSetArray(QWidget* spin, const std::vector<std::string>& items) {
  auto* s = dynamic_cast<detail::SpinBox*>(As<QSpinBox>(spin));
  if (!s) return false;
  QStringList list;
  for (const auto& item : items) list << ToQt(item);
  s->SetArray(list);
  return true;
}

bool SetSliderRange(QWidget* slider, int minimum, int maximum) {
  // The range is checked before the class, so minimum > maximum answers false for any widget.
  if (minimum > maximum) return false;
  if (auto* s = As<QSlider>(slider)) {
    s->setRange(minimum, maximum);
    return true;
  }
  if (auto* p = As<QProgressBar>(slider)) {
    p->setRange(minimum, maximum);
    return true;
  }
  return false;
}

bool SetSliderPosition(QWidget* slider, int value) {
  if (auto* s = As<QSlider>(slider)) {
    s->setValue(value);
    return true;
  }
  if (auto* p = As<QProgressBar>(slider)) {
    // The value is kept inside the bar's range: with 0..100, 150 becomes 100 and -5 becomes 0.
    p->setValue(std::clamp(value, p->minimum(), p->maximum()));
    return true;
  }
  return false;
}

std::optional<int> QuerySliderPosition(const QWidget* slider) {
  if (auto* s = As<QSlider>(slider)) return s->value();
  if (auto* p = As<QProgressBar>(slider)) return p->value();
  return std::nullopt;
}

bool SetWindowFont(QWidget* window, std::string_view fontSpec) {
  FontSpec spec;
  // The spec is parsed first, so a text that does not parse leaves the font unchanged.
  if (!IsWindow(window) || !ParseFontSpec(fontSpec, spec)) return false;
  window->setFont(FontFromSpec(spec));
  return true;
}

int GroupBoxContentsTop(const QWidget* box) {
  const auto* group = qobject_cast<const QGroupBox*>(box);
  if (group == nullptr) return -1;
  // The template's group box: its title's line, the frame's edge through its middle; without a
  // title, that edge alone.
  if (group->property("_gw_group_title_line").toBool()) {
    const QFontMetrics fm(group->font());
    // With font height 16: 16 with a title, 16/2+2 = 10 without one.
    return group->title().isEmpty() ? fm.height() / 2 + 2 : fm.height();
  }
  // Any other: where its style puts the contents.
  QStyleOptionGroupBox option;
  // The option is filled the way a group box describes itself to its style, so the contents rect
  // matches what the style draws.
  option.initFrom(group);
  option.text = group->title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | (group->title().isEmpty() ? QStyle::SC_None : QStyle::SC_GroupBoxLabel);
  if (group->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group).top();
}

std::string QueryWindowFont(const QWidget* window) {
  if (!IsWindow(window)) return {};
  // Goes through SpecFromFont, so a classic face that FontFromSpec mapped to a Liberation face is
  // reported by its classic name.
  return FontSpecText(SpecFromFont(window->font()));
}

bool SetWindowColour(QWidget* window, ColourRole role, const QColor& colour) {
  if (!IsWindow(window)) return false;
  QPalette palette = window->palette();
  switch (role) {
    // Sets three roles so that labels, edit text and button text all take the colour.
    case ColourRole::Foreground:
      palette.setColor(QPalette::WindowText, colour);
      palette.setColor(QPalette::Text, colour);
      palette.setColor(QPalette::ButtonText, colour);
      break;
    case ColourRole::Background:
      palette.setColor(QPalette::Window, colour);
      palette.setColor(QPalette::Base, colour);
      palette.setColor(QPalette::Button, colour);
      // Without auto-fill, the window would not paint its Window role, and the new background
      // would not show.
      window->setAutoFillBackground(true);
      break;
    case ColourRole::HiliteForeground:
      palette.setColor(QPalette::HighlightedText, colour);
      break;
    case ColourRole::HiliteBackground:
      palette.setColor(QPalette::Highlight, colour);
      break;
  }
  window->setPalette(palette);
  return true;
}

}  // namespace gw
