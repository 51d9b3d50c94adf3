// Inside the window layer: the factory of the standard controls (the class words of Controls.h)
// and what the control functions need of the widgets it makes. Not for use outside platform/gui.
// GUI thread only.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/ResourceScript.h"
#include "platform/gui/detail/Window_p.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

class QAbstractButton;

namespace gw::detail {

// Creates a standard control. Null when the class is not a standard one.
QWidget* CreateStandardControl(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos);

// The radio buttons of `radio`'s group, in creation order: the run of siblings from the last
// control with the style "group" up to the next one.
std::vector<QAbstractButton*> RadioGroup(const QWidget* radio);

// The spin button: numeric limits or a text array, the arrows reported to the owner.
class SpinBox : public QSpinBox {
 public:
  explicit SpinBox(QWidget* parent) : QSpinBox(parent) {}
  void SetArray(QStringList items) {
    m_items = std::move(items);
    setRange(0, std::max<int>(0, static_cast<int>(m_items.size()) - 1));
    lineEdit()->setText(textFromValue(value()));
  }
  bool HasArray() const { return !m_items.isEmpty(); }
  // Arrows only: no field is shown (an empty one would look like a value missing; the text
  // before the arrows says what the value means), only the arrows at the control's left edge,
  // beside that text; the value is kept and stepped all the same.
  void SetArrowsOnly(bool on) {
    m_arrowsOnly = on;
    lineEdit()->setText(textFromValue(value()));
    lineEdit()->setVisible(!on);
    update();
  }
  bool IsArrowsOnly() const { return m_arrowsOnly; }
  const QStringList& Items() const { return m_items; }
  QString TypedText() const { return lineEdit()->text(); }
  void SetFieldReadOnly(bool readOnly) { lineEdit()->setReadOnly(readOnly); }
  void stepBy(int steps) override {
    NotifyOwner(this, steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW, MpFromPtr(static_cast<QWidget*>(this)));
    QSpinBox::stepBy(steps);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Arrows only: the mouse on the arrows drawn at the left reaches them where the spin box
  // looks for them, at its right edge.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  QString textFromValue(int v) const override {
    if (m_arrowsOnly) return QString();
    if (m_items.isEmpty()) return QSpinBox::textFromValue(v);
    return v >= 0 && v < m_items.size() ? m_items[v] : QString();
  }
  int valueFromText(const QString& text) const override {
    if (m_arrowsOnly) return value();
    if (m_items.isEmpty()) return QSpinBox::valueFromText(text);
    const qsizetype i = m_items.indexOf(text);
    return i >= 0 ? static_cast<int>(i) : value();
  }
  QValidator::State validate(QString& input, int& pos) const override {
    if (m_arrowsOnly) return input.isEmpty() ? QValidator::Acceptable : QValidator::Invalid;
    if (m_items.isEmpty()) return QSpinBox::validate(input, pos);
    for (const QString& item : m_items) {
      if (item == input) return QValidator::Acceptable;
      if (item.startsWith(input)) return QValidator::Intermediate;
    }
    return QValidator::Invalid;
  }

 private:
  // The width of the arrows with their frame.
  int ArrowsWidth() const;
  // Hands `handle` the mouse event moved from the arrows as drawn to the arrows as the spin box
  // places them (as it stands without arrows only).
  void ForwardToArrows(QMouseEvent* event, const std::function<void(QMouseEvent*)>& handle);

  QStringList m_items;
  bool m_arrowsOnly = false;
};

}  // namespace gw::detail
