#include "platform/gui/Controls.h"

#include "platform/gui/Container.h"
#include "platform/gui/FontSpec.h"
#include "platform/gui/Notebook.h"
#include "platform/gui/Resources.h"
#include "platform/gui/detail/Window_p.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cctype>

namespace gw {

using detail::ControlData;
using detail::NotifyOwner;
using detail::ToQt;

namespace detail {
namespace {

// Focus notifications for the controls that report them.
class FocusNotifier : public QObject {
 public:
  FocusNotifier(QObject* parent, std::uint16_t gained, std::uint16_t lost) : QObject(parent), m_gained(gained), m_lost(lost) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && IsWindow(w)) NotifyOwner(w, event->type() == QEvent::FocusIn ? m_gained : m_lost, MpFromPtr(w));
    }
    return false;
  }

 private:
  std::uint16_t m_gained;
  std::uint16_t m_lost;
};

void NotifyFocus(QWidget* w, std::uint16_t gained, std::uint16_t lost) {
  w->installEventFilter(new FocusNotifier(w, gained, lost));
}

// The radio buttons of `radio`'s group, in creation order: the run of siblings from the last
// control with the style "group" up to the next one.
std::vector<QAbstractButton*> RadioGroup(const QWidget* radio) {
  std::vector<std::vector<QAbstractButton*>> groups(1);
  size_t mine = 0;
  const QWidget* parent = radio->parentWidget();
  if (!parent) return {};
  for (QObject* object : parent->children()) {
    auto* w = qobject_cast<QWidget*>(object);
    const ControlData* data = w ? ControlData::Of(w) : nullptr;
    if (!data || data->id < 0) continue;
    if (data->style.Has("group")) groups.emplace_back();
    if (data->cls == "radiobutton" || data->cls == "autoradiobutton") {
      groups.back().push_back(static_cast<QAbstractButton*>(w));
      if (w == radio) mine = groups.size() - 1;
    }
  }
  return groups[mine];
}

class SpinBox : public QSpinBox {
 public:
  explicit SpinBox(QWidget* parent) : QSpinBox(parent) {}
  void SetArray(QStringList items) {
    m_items = std::move(items);
    setRange(0, std::max<int>(0, static_cast<int>(m_items.size()) - 1));
    lineEdit()->setText(textFromValue(value()));
  }
  bool HasArray() const { return !m_items.isEmpty(); }
  const QStringList& Items() const { return m_items; }
  QString TypedText() const { return lineEdit()->text(); }
  void SetFieldReadOnly(bool readOnly) { lineEdit()->setReadOnly(readOnly); }
  void stepBy(int steps) override {
    NotifyOwner(this, steps > 0 ? SPBN_UPARROW : SPBN_DOWNARROW, MpFromPtr(static_cast<QWidget*>(this)));
    QSpinBox::stepBy(steps);
  }

 protected:
  QString textFromValue(int v) const override {
    if (m_items.isEmpty()) return QSpinBox::textFromValue(v);
    return v >= 0 && v < m_items.size() ? m_items[v] : QString();
  }
  int valueFromText(const QString& text) const override {
    if (m_items.isEmpty()) return QSpinBox::valueFromText(text);
    const qsizetype i = m_items.indexOf(text);
    return i >= 0 ? static_cast<int>(i) : value();
  }
  QValidator::State validate(QString& input, int& pos) const override {
    if (m_items.isEmpty()) return QSpinBox::validate(input, pos);
    for (const QString& item : m_items) {
      if (item == input) return QValidator::Acceptable;
      if (item.startsWith(input)) return QValidator::Intermediate;
    }
    return QValidator::Invalid;
  }

 private:
  QStringList m_items;
};

class ComboBox : public QComboBox {
 public:
  explicit ComboBox(QWidget* parent) : QComboBox(parent) {}
  void showPopup() override {
    NotifyOwner(this, CBN_SHOWLIST, MpFromPtr(static_cast<QWidget*>(this)));
    QComboBox::showPopup();
  }
};

QPixmap ImageFromText(std::string_view text, bool icon, QSize size) {
  if (text.size() < 2 || text[0] != '#') return {};
  int id = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return {};
    id = id * 10 + (c - '0');
    if (id > 0xFFFF) return {};
  }
  if (icon) return ProgramResources().Icon(id).pixmap(size);
  return ProgramResources().Bitmap(id);
}

Qt::Alignment StaticAlignment(const StyleSet& style) {
  Qt::Alignment a = style.Has("center") ? Qt::AlignHCenter : style.Has("right") ? Qt::AlignRight : Qt::AlignLeft;
  a |= style.Has("vcenter") ? Qt::AlignVCenter : style.Has("bottom") ? Qt::AlignBottom : Qt::AlignTop;
  return a;
}

QString StaticText(const std::string& text, const StyleSet& style) {
  QString q = ToQt(text);
  if (style.Has("mnemonic")) {
    const qsizetype tilde = q.indexOf(QLatin1Char('~'));
    if (tilde >= 0) q.remove(tilde, 1);
  }
  return q;
}

QWidget* MakePushButton(QWidget* parent, const ControlTemplate& spec, const WindowPos& pos) {
  auto* button = new QPushButton(parent);
  button->setAutoDefault(false);
  if (spec.style.Has("default")) button->setDefault(true);
  if (spec.style.Has("nopointerfocus")) button->setFocusPolicy(Qt::TabFocus);
  const bool image = spec.style.Has("icon") || spec.style.Has("bitmap");
  if (image) {
    const QPixmap pixmap = ImageFromText(spec.text, spec.style.Has("icon"), QSize(pos.cx, pos.cy));
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(std::max(1, pos.cx - 6), std::max(1, pos.cy - 6)));
  } else {
    button->setText(ToQtMnemonic(spec.text));
  }
  const Msg msg = spec.style.Has("help") ? WM_HELP : spec.style.Has("syscommand") ? WM_SYSCOMMAND : WM_COMMAND;
  QObject::connect(button, &QPushButton::clicked, button, [button, msg] {
    const ControlData* data = ControlData::Of(button);
    if (data) CommandToOwner(button, msg, static_cast<std::uint16_t>(data->id), CMDSRC_PUSHBUTTON);
  });
  return button;
}

QWidget* MakeCheckBox(QWidget* parent, const ControlTemplate& spec) {
  auto* box = new QCheckBox(ToQtMnemonic(spec.text), parent);
  const bool automatic = spec.cls == "autocheckbox";
  QObject::connect(box, &QCheckBox::clicked, box, [box, automatic] {
    if (!automatic) {
      const QSignalBlocker block(box);
      box->setChecked(!box->isChecked());  // the owner decides
    }
    NotifyOwner(box, BN_CLICKED, MpFromPtr(static_cast<QWidget*>(box)));
  });
  return box;
}

QWidget* MakeRadioButton(QWidget* parent, const ControlTemplate& spec) {
  auto* radio = new QRadioButton(ToQtMnemonic(spec.text), parent);
  radio->setAutoExclusive(false);  // groups follow the "group" styles, not Qt's parent rule
  const bool automatic = spec.cls == "autoradiobutton";
  QObject::connect(radio, &QRadioButton::clicked, radio, [radio, automatic] {
    {
      const QSignalBlocker block(radio);
      if (automatic) {
        radio->setChecked(true);
        for (QAbstractButton* other : RadioGroup(radio)) {
          if (other != radio) other->setChecked(false);
        }
      } else {
        radio->setChecked(!radio->isChecked());
      }
    }
    NotifyOwner(radio, BN_CLICKED, MpFromPtr(static_cast<QWidget*>(radio)));
  });
  return radio;
}

QWidget* MakeEntryField(QWidget* parent, const ControlTemplate& spec) {
  auto* field = new QLineEdit(parent);
  field->setFrame(spec.style.Has("margin"));
  if (spec.style.Has("readonly")) field->setReadOnly(true);
  if (spec.style.Has("unreadable")) field->setEchoMode(QLineEdit::Password);
  if (spec.style.Has("center")) field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  if (spec.style.Has("right")) field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (const auto limit = spec.style.Number("limit"); limit && *limit > 0) {
    field->setMaxLength(static_cast<int>(std::min<long>(*limit, 32767)));
  }
  field->setText(ToQt(spec.text));
  QObject::connect(field, &QLineEdit::textChanged, field,
                   [field] { NotifyOwner(field, EN_CHANGE, MpFromPtr(static_cast<QWidget*>(field))); });
  NotifyFocus(field, EN_SETFOCUS, EN_KILLFOCUS);
  return field;
}

QWidget* MakeStatic(QWidget* parent, const ControlTemplate& spec, const WindowPos& pos) {
  auto* label = new QLabel(parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (spec.cls == "bitmap" || spec.cls == "icon") {
    const bool icon = spec.cls == "icon";
    label->setPixmap(ImageFromText(spec.text, icon, icon ? QSize(32, 32) : QSize(pos.cx, pos.cy)));
    label->setAlignment(icon ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignBottom));
    return label;
  }
  label->setTextFormat(Qt::PlainText);
  label->setText(StaticText(spec.text, spec.style));
  label->setAlignment(StaticAlignment(spec.style));
  label->setWordWrap(spec.style.Has("wordbreak"));
  if (spec.style.Has("halftone")) label->setEnabled(false);
  return label;
}

QWidget* MakeGroupBox(QWidget* parent, const ControlTemplate& spec) {
  auto* box = new QGroupBox(ToQt(spec.text), parent);
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

QWidget* MakeListBox(QWidget* parent, const ControlTemplate& spec) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(spec.style.Has("multiplesel")   ? QAbstractItemView::MultiSelection
                         : spec.style.Has("extendedsel") ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(spec.style.Has("horzscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  list->setUniformItemSizes(true);
  QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                   [list] { NotifyOwner(list, LN_SELECT, MpFromPtr(static_cast<QWidget*>(list))); });
  QObject::connect(list, &QListWidget::itemActivated, list,
                   [list] { NotifyOwner(list, LN_ENTER, MpFromPtr(static_cast<QWidget*>(list))); });
  NotifyFocus(list, LN_SETFOCUS, LN_KILLFOCUS);
  return list;
}

QWidget* MakeComboBox(QWidget* parent, const ControlTemplate& spec) {
  auto* combo = new ComboBox(parent);
  const bool chooseOnly = spec.style.Has("dropdownlist");
  combo->setEditable(!chooseOnly);
  if (!chooseOnly) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditText(ToQt(spec.text));
  }
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, chooseOnly] {
    NotifyOwner(combo, CBN_LBSELECT, MpFromPtr(static_cast<QWidget*>(combo)));
    if (chooseOnly) NotifyOwner(combo, CBN_EFCHANGE, MpFromPtr(static_cast<QWidget*>(combo)));
  });
  if (!chooseOnly) {
    QObject::connect(combo, &QComboBox::editTextChanged, combo,
                     [combo] { NotifyOwner(combo, CBN_EFCHANGE, MpFromPtr(static_cast<QWidget*>(combo))); });
  }
  return combo;
}

QWidget* MakeSpinButton(QWidget* parent, const ControlTemplate& spec) {
  auto* spin = new SpinBox(parent);
  spin->setWrapping(true);
  spin->setRange(static_cast<int>(spec.style.Number("min").value_or(0)),
                 static_cast<int>(spec.style.Number("max").value_or(100)));
  spin->SetFieldReadOnly(spec.style.Has("readonly"));
  if (spec.style.Has("center")) spin->setAlignment(Qt::AlignHCenter);
  if (spec.style.Has("right")) spin->setAlignment(Qt::AlignRight);
  if (spec.style.Has("noborder")) spin->setFrame(false);
  QObject::connect(spin, &QSpinBox::valueChanged, spin,
                   [spin] { NotifyOwner(spin, SPBN_CHANGE, MpFromPtr(static_cast<QWidget*>(spin))); });
  NotifyFocus(spin, SPBN_SETFOCUS, SPBN_KILLFOCUS);
  return spin;
}

QWidget* MakeSlider(QWidget* parent, const ControlTemplate& spec) {
  auto* slider = new QSlider(spec.style.Has("vertical") ? Qt::Vertical : Qt::Horizontal, parent);
  slider->setRange(static_cast<int>(spec.style.Number("min").value_or(0)),
                   static_cast<int>(spec.style.Number("max").value_or(100)));
  if (spec.style.Has("readonly")) {
    slider->setAttribute(Qt::WA_TransparentForMouseEvents);
    slider->setFocusPolicy(Qt::NoFocus);
  }
  QObject::connect(slider, &QSlider::valueChanged, slider,
                   [slider] { NotifyOwner(slider, SLN_CHANGE, MpFromPtr(static_cast<QWidget*>(slider))); });
  QObject::connect(slider, &QSlider::sliderMoved, slider,
                   [slider] { NotifyOwner(slider, SLN_SLIDERTRACK, MpFromPtr(static_cast<QWidget*>(slider))); });
  return slider;
}

QWidget* MakeProgressBar(QWidget* parent, const ControlTemplate& spec) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(static_cast<int>(spec.style.Number("min").value_or(0)),
                static_cast<int>(spec.style.Number("max").value_or(100)));
  bar->setValue(bar->minimum());
  bar->setTextVisible(false);
  return bar;
}

QWidget* MakeMle(QWidget* parent, const ControlTemplate& spec) {
  auto* mle = new QPlainTextEdit(parent);
  mle->setReadOnly(spec.style.Has("readonly"));
  mle->setLineWrapMode(spec.style.Has("wordwrap") ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  mle->setHorizontalScrollBarPolicy(spec.style.Has("hscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  mle->setVerticalScrollBarPolicy(spec.style.Has("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  if (!spec.style.Has("border")) mle->setFrameShape(QFrame::NoFrame);
  mle->setTabChangesFocus(spec.style.Has("ignoretab"));
  mle->setPlainText(ToQt(spec.text));
  QObject::connect(mle, &QPlainTextEdit::textChanged, mle,
                   [mle] { NotifyOwner(mle, MLN_CHANGE, MpFromPtr(static_cast<QWidget*>(mle))); });
  NotifyFocus(mle, MLN_SETFOCUS, MLN_KILLFOCUS);
  return mle;
}

}  // namespace

QWidget* CreateStandardControl(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos) {
  const std::string& c = spec.cls;
  QWidget* qtParent = parent ? parent : (owner ? owner->window() : nullptr);
  QWidget* w = nullptr;
  if (c == "pushbutton") w = MakePushButton(qtParent, spec, pos);
  else if (c == "checkbox" || c == "autocheckbox") w = MakeCheckBox(qtParent, spec);
  else if (c == "radiobutton" || c == "autoradiobutton") w = MakeRadioButton(qtParent, spec);
  else if (c == "entryfield") w = MakeEntryField(qtParent, spec);
  else if (c == "static" || c == "bitmap" || c == "icon") w = MakeStatic(qtParent, spec, pos);
  else if (c == "groupbox") w = MakeGroupBox(qtParent, spec);
  else if (c == "listbox") w = MakeListBox(qtParent, spec);
  else if (c == "combobox") w = MakeComboBox(qtParent, spec);
  else if (c == "spinbutton") w = MakeSpinButton(qtParent, spec);
  else if (c == "slider") w = MakeSlider(qtParent, spec);
  else if (c == "progressbar") w = MakeProgressBar(qtParent, spec);
  else if (c == "mle") w = MakeMle(qtParent, spec);
  else if (c == "container") w = CreateContainerWidget(qtParent, spec);
  else if (c == "notebook") w = CreateNotebookWidget(qtParent, spec);
  if (!w) return nullptr;
  if (!parent) w->setWindowFlag(Qt::Window);

  ControlData& data = ControlData::Ensure(w);
  data.id = spec.id;
  data.cls = spec.cls;
  data.style = spec.style;
  data.owner = owner;
  data.text = spec.text;
  if (const auto font = spec.style.Value("font")) {
    FontSpec fs;
    if (ParseFontSpec(*font, fs)) w->setFont(FontFromSpec(fs));
  }
  WindowPos place = pos;
  if (c == "combobox" && !spec.style.Has("simple")) {
    // The template's rectangle includes the dropped-down list; the box sits at its top.
    const int h = std::min(pos.cy, w->sizeHint().height());
    place.y = pos.y + pos.cy - h;
    place.cy = h;
  }
  PlaceWidget(w, place);
  if (spec.style.Has("disabled")) w->setEnabled(false);
  if (spec.style.Has("tabstop")) w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::TabFocus : w->focusPolicy());
  RegisterLive(w);
  w->setVisible(!spec.style.Has("hidden") && parent != nullptr);
  return w;
}

}  // namespace detail

namespace {

template <class T>
T* As(const QWidget* w) {
  return IsWindow(w) ? qobject_cast<T*>(const_cast<QWidget*>(w)) : nullptr;
}

}  // namespace

int QueryCheck(const QWidget* button) {
  auto* b = As<QAbstractButton>(button);
  if (!b || !b->isCheckable()) return 0;
  return b->isChecked() ? 1 : 0;
}

int SetCheck(QWidget* button, int state) {
  auto* b = As<QAbstractButton>(button);
  if (!b || !b->isCheckable()) return -1;
  const int previous = b->isChecked() ? 1 : 0;
  const QSignalBlocker block(b);
  b->setChecked(state != 0);
  return previous;
}

int QueryCheckIndex(const QWidget* radio) {
  if (!As<QRadioButton>(radio)) return -1;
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
    label->setPixmap(icon.pixmap(label->size()));
    return true;
  }
  return false;
}

bool SetTextLimit(QWidget* field, int limit) {
  QLineEdit* edit = As<QLineEdit>(field);
  if (!edit) {
    if (auto* combo = As<QComboBox>(field)) edit = combo->lineEdit();
  }
  if (!edit || limit < 0) return false;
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
  edit->setSelection(start, end - start);
  if (start == end) edit->setCursorPosition(start);
  return true;
}

int ListInsertItem(QWidget* list, int index, std::string_view text) {
  const QString q = ToQt(text);
  if (auto* lb = As<QListWidget>(list)) {
    int at = index;
    if (index == LIT_SORTASCENDING) {
      at = 0;
      while (at < lb->count() && QString::compare(lb->item(at)->text(), q, Qt::CaseInsensitive) <= 0) ++at;
    } else if (index < 0 || index > lb->count()) {
      at = lb->count();
    }
    lb->insertItem(at, q);
    return at;
  }
  if (auto* combo = As<QComboBox>(list)) {
    int at = index;
    if (index == LIT_SORTASCENDING) {
      at = 0;
      while (at < combo->count() && QString::compare(combo->itemText(at), q, Qt::CaseInsensitive) <= 0) ++at;
    } else if (index < 0 || index > combo->count()) {
      at = combo->count();
    }
    // Inserting into an empty list selects nothing and leaves the entry text as it stands.
    const QSignalBlocker block(combo);
    const int current = combo->currentIndex();
    const QString text = combo->currentText();
    combo->insertItem(at, q);
    if (current < 0) {
      combo->setCurrentIndex(-1);
      if (combo->isEditable()) combo->setEditText(text);
    }
    return at;
  }
  return LIT_NONE;
}

bool ListDeleteItem(QWidget* list, int index) {
  if (auto* lb = As<QListWidget>(list)) {
    if (index < 0 || index >= lb->count()) return false;
    delete lb->takeItem(index);
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (index < 0 || index >= combo->count()) return false;
    combo->removeItem(index);
    return true;
  }
  return false;
}

bool ListDeleteAll(QWidget* list) {
  if (auto* lb = As<QListWidget>(list)) {
    lb->clear();
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    const QString text = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    if (combo->isEditable()) combo->setEditText(text);  // emptying the list leaves the entry text
    return true;
  }
  return false;
}

int ListItemCount(const QWidget* list) {
  if (auto* lb = As<QListWidget>(list)) return lb->count();
  if (auto* combo = As<QComboBox>(list)) return combo->count();
  return 0;
}

std::string ListItemText(const QWidget* list, int index) {
  if (auto* lb = As<QListWidget>(list)) {
    return index >= 0 && index < lb->count() ? lb->item(index)->text().toStdString() : std::string();
  }
  if (auto* combo = As<QComboBox>(list)) {
    return index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
  }
  return {};
}

bool ListSetItemText(QWidget* list, int index, std::string_view text) {
  if (auto* lb = As<QListWidget>(list)) {
    if (index < 0 || index >= lb->count()) return false;
    lb->item(index)->setText(ToQt(text));
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (index < 0 || index >= combo->count()) return false;
    combo->setItemText(index, ToQt(text));
    return true;
  }
  return false;
}

int ListSelection(const QWidget* list, int after) {
  const int from = after == LIT_FIRST ? 0 : after + 1;
  if (auto* lb = As<QListWidget>(list)) {
    for (int i = std::max(0, from); i < lb->count(); ++i) {
      if (lb->item(i)->isSelected()) return i;
    }
    return LIT_NONE;
  }
  if (auto* combo = As<QComboBox>(list)) {
    const int current = combo->currentIndex();
    return current >= std::max(0, from) ? current : LIT_NONE;
  }
  return LIT_NONE;
}

bool ListSelectItem(QWidget* list, int index, bool select) {
  if (auto* lb = As<QListWidget>(list)) {
    if (index == LIT_NONE && !select) {
      lb->clearSelection();
      return true;
    }
    if (index < 0 || index >= lb->count()) return false;
    if (select && lb->selectionMode() == QAbstractItemView::SingleSelection) {
      lb->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
      lb->item(index)->setSelected(select);
    }
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (!select) {
      if (index == LIT_NONE || index == combo->currentIndex()) combo->setCurrentIndex(-1);
      return true;
    }
    if (index < 0 || index >= combo->count()) return false;
    combo->setCurrentIndex(index);
    return true;
  }
  return false;
}

int ListSearch(const QWidget* list, std::string_view text, bool caseSensitive, bool prefix, int start) {
  const QString q = ToQt(text);
  const int count = ListItemCount(list);
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = start == LIT_FIRST ? 0 : std::max(0, start); i < count; ++i) {
    const QString item = ToQt(ListItemText(list, i));
    if (prefix ? item.startsWith(q, cs) : item.compare(q, cs) == 0) return i;
  }
  return LIT_NONE;
}

bool ListSetItemHandle(QWidget* list, int index, std::intptr_t handle) {
  const QVariant v = QVariant::fromValue(static_cast<qlonglong>(handle));
  if (auto* lb = As<QListWidget>(list)) {
    if (index < 0 || index >= lb->count()) return false;
    lb->item(index)->setData(Qt::UserRole, v);
    return true;
  }
  if (auto* combo = As<QComboBox>(list)) {
    if (index < 0 || index >= combo->count()) return false;
    combo->setItemData(index, v);
    return true;
  }
  return false;
}

std::intptr_t ListItemHandle(const QWidget* list, int index) {
  if (auto* lb = As<QListWidget>(list)) {
    return index >= 0 && index < lb->count() ? static_cast<std::intptr_t>(lb->item(index)->data(Qt::UserRole).toLongLong())
                                             : 0;
  }
  if (auto* combo = As<QComboBox>(list)) {
    return index >= 0 && index < combo->count() ? static_cast<std::intptr_t>(combo->itemData(index).toLongLong()) : 0;
  }
  return 0;
}

bool SpinSetLimits(QWidget* spin, long upper, long lower) {
  auto* s = As<QSpinBox>(spin);
  if (!s || upper < lower) return false;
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
    s->interpretText();
    return s->value();
  }
  const QString typed = s->TypedText().trimmed();
  if (s->HasArray()) {
    const qsizetype i = s->Items().indexOf(typed);
    return i >= 0 ? static_cast<long>(i) : static_cast<long>(s->value());
  }
  // Leading sign and digits, as typed; the control's value when there are none.
  const std::string text = typed.toStdString();
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return s->value();
  long value = 0;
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
  ControlData& data = ControlData::Ensure(window);
  if (auto* edit = qobject_cast<QLineEdit*>(window)) {
    edit->setText(q);
  } else if (auto* mle = qobject_cast<QPlainTextEdit*>(window)) {
    mle->setPlainText(q);
  } else if (auto* spin = qobject_cast<QSpinBox*>(window)) {
    if (auto* field = spin->findChild<QLineEdit*>()) field->setText(q);
  } else if (auto* combo = qobject_cast<QComboBox*>(window)) {
    if (combo->isEditable()) {
      combo->setEditText(q);
    } else {
      // A choose-only box shows a text of its list; any other text stands in its empty field.
      const int i = combo->findText(q, Qt::MatchExactly);
      combo->setPlaceholderText(i < 0 ? q : QString());
      combo->setCurrentIndex(i);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(window)) {
    button->setText(detail::ToQtMnemonic(text));
  } else if (auto* box = qobject_cast<QGroupBox*>(window)) {
    box->setTitle(q);
  } else if (auto* label = qobject_cast<QLabel*>(window)) {
    label->setText(detail::StaticText(std::string(text), data.style));
  } else if (window->isWindow()) {
    window->setWindowTitle(q);
  } else {
    window->update();
  }
  data.text = std::string(text);
  return true;
}

bool SetWindowFont(QWidget* window, std::string_view fontSpec) {
  FontSpec spec;
  if (!IsWindow(window) || !ParseFontSpec(fontSpec, spec)) return false;
  window->setFont(FontFromSpec(spec));
  return true;
}

std::string QueryWindowFont(const QWidget* window) {
  if (!IsWindow(window)) return {};
  return FontSpecText(SpecFromFont(window->font()));
}

bool SetWindowColour(QWidget* window, ColourRole role, const QColor& colour) {
  if (!IsWindow(window)) return false;
  QPalette palette = window->palette();
  switch (role) {
    case ColourRole::Foreground:
      palette.setColor(QPalette::WindowText, colour);
      palette.setColor(QPalette::Text, colour);
      palette.setColor(QPalette::ButtonText, colour);
      break;
    case ColourRole::Background:
      palette.setColor(QPalette::Window, colour);
      palette.setColor(QPalette::Base, colour);
      palette.setColor(QPalette::Button, colour);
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
