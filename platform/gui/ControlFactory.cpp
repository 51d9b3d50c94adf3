/*
 * Builds the standard controls of a template from their class names and style words, hooks each
 * widget's Qt signals up to owner notifications, and stores the template's id, class, style, owner
 * and text on the widget. CreateStandardControl picks a Make function by class, then sets the
 * font, adjusts placement for margin entry fields and drop-down combo boxes, applies the
 * "disabled", "tabstop" and "hidden" styles and registers the widget. The click handlers read the
 * control's id and style through ControlData when they run, because that data is filled in only
 * after the Make function returns. SpinBox can draw just its arrows and moves mouse positions so
 * they reach the arrows where QSpinBox looks for them. Radio groups come from "group" styles among
 * siblings (RadioGroup), and ImageFromText turns a "#number" text into a resource image.
 */
#include "platform/gui/detail/ControlFactory_p.h"

#include "platform/gui/FontSpec.h"
#include "platform/gui/Resources.h"
#include "platform/gui/detail/Window_p.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPainter>
#include <qdrawutil.h>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleOptionSpinBox>
#include <QStylePainter>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace gw::detail {

// The width of the up arrow plus the frame on both sides, but never wider than the spin box. For
// example, an arrow 16 wide and a frame of 2 give 20.
int SpinBox::ArrowsWidth() const {
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
  const int frame = style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, this);
  return std::min(option.rect.width(), up.width() + 2 * frame);
}

// In arrows-only mode it paints into a rectangle cut to ArrowsWidth at the left edge and leaves
// the rest unpainted.
void SpinBox::paintEvent(QPaintEvent* event) {
  if (!m_arrowsOnly) {
    QSpinBox::paintEvent(event);
    return;
  }
  // A spin box just wide enough for its arrows; right of it the dialog shows through.
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  // Leaving out SC_SpinBoxEditField keeps the number field from being drawn at all.
  option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
  // The style lays the arrows out inside this narrowed rectangle, so they are drawn at the
  // widget's left.
  option.rect.setWidth(ArrowsWidth());
  QStylePainter painter(this);
  painter.drawComplexControl(QStyle::CC_SpinBox, option);
}

// QSpinBox hit-tests its arrows at the right edge of the whole widget, but in arrows-only mode
// they are drawn at the left. Each position is moved right by width minus ArrowsWidth before the
// base handler sees it. With a width of 80 and arrows 20 wide, the shift is 60, so a click at x 5
// reaches QSpinBox at x 65.
void SpinBox::ForwardToArrows(QMouseEvent* event, const std::function<void(QMouseEvent*)>& handle) {
  if (!m_arrowsOnly) return handle(event);
  const QPointF shift(width() - ArrowsWidth(), 0);
  QMouseEvent shifted(event->type(), event->position() + shift, event->scenePosition() + shift,
                      event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                      event->pointingDevice());
  handle(&shifted);
  // Copies the base handler's accept decision back, so the event goes on to the parent only when
  // QSpinBox let it.
  event->setAccepted(shifted.isAccepted());
}

void SpinBox::mousePressEvent(QMouseEvent* event) {
  ForwardToArrows(event, [this](QMouseEvent* e) { QSpinBox::mousePressEvent(e); });
}
void SpinBox::mouseReleaseEvent(QMouseEvent* event) {
  ForwardToArrows(event, [this](QMouseEvent* e) { QSpinBox::mouseReleaseEvent(e); });
}
void SpinBox::mouseMoveEvent(QMouseEvent* event) {
  ForwardToArrows(event, [this](QMouseEvent* e) { QSpinBox::mouseMoveEvent(e); });
}

bool SpinBox::event(QEvent* event) {
  // Hovering would light the arrows where they are not drawn.
  if (m_arrowsOnly && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverMove)) return true;
  return QSpinBox::event(event);
}

namespace {

// Turns focus in and out on the watched widget into the owner notifications given at construction.
// It returns false so the widget still handles the focus event itself.
class FocusNotifier : public QObject {
 public:
  FocusNotifier(QObject* parent, std::uint16_t gained, std::uint16_t lost) : QObject(parent), m_gained(gained), m_lost(lost) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      auto* w = qobject_cast<QWidget*>(watched);
      // Notifies only while IsWindow accepts the widget.
      if (w && IsWindow(w)) NotifyOwner(w, event->type() == QEvent::FocusIn ? m_gained : m_lost, MpFromPtr(w));
    }
    return false;
  }

 private:
  std::uint16_t m_gained;
  std::uint16_t m_lost;
};

// The filter is a child of the widget, so it is deleted along with the widget.
void NotifyFocus(QWidget* w, std::uint16_t gained, std::uint16_t lost) {
  w->installEventFilter(new FocusNotifier(w, gained, lost));
}

// Sends CBN_SHOWLIST before the base class opens the list, so the owner's handler runs before the
// list appears.
class ComboBox : public QComboBox {
 public:
  explicit ComboBox(QWidget* parent) : QComboBox(parent) {}
  void showPopup() override {
    NotifyOwner(this, CBN_SHOWLIST, MpFromPtr(static_cast<QWidget*>(this)));
    QComboBox::showPopup();
  }
};


// "center" wins over "right" and "vcenter" over "bottom". Without either it is left and top, so
// "right bottom" gives AlignRight | AlignBottom.
Qt::Alignment StaticAlignment(const StyleSet& style) {
  Qt::Alignment a = style.Has("center") ? Qt::AlignHCenter : style.Has("right") ? Qt::AlignRight : Qt::AlignLeft;
  a |= style.Has("vcenter") ? Qt::AlignVCenter : style.Has("bottom") ? Qt::AlignBottom : Qt::AlignTop;
  return a;
}

// autoDefault is off, so focus alone never makes a button the default; only the "default" style
// does.
QWidget* MakePushButton(QWidget* parent, const ControlTemplate& spec, const WindowPos& pos) {
  auto* button = new QPushButton(parent);
  button->setAutoDefault(false);
  if (spec.style.Has("default")) button->setDefault(true);
  if (spec.style.Has("nopointerfocus")) button->setFocusPolicy(Qt::TabFocus);
  const bool image = spec.style.Has("icon") || spec.style.Has("bitmap");
  if (image) {
    const QPixmap pixmap = ImageFromText(spec.text, spec.style.Has("icon"), QSize(pos.cx, pos.cy));
    button->setIcon(QIcon(pixmap));
    // The image is the button's size less 6 pixels each way, at least 1. A 40 by 24 button gets a
    // 34 by 18 icon.
    button->setIconSize(QSize(std::max(1, pos.cx - 6), std::max(1, pos.cy - 6)));
  } else {
    button->setText(ToQtMnemonic(spec.text));
  }
  // "help" takes precedence over "syscommand". The id is looked up at click time because
  // ControlData is filled only after this function returns.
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
  // By the time clicked arrives, Qt has already toggled the box. A plain checkbox toggles it back,
  // so its state stays as it was.
  QObject::connect(box, &QCheckBox::clicked, box, [box, automatic] {
    if (!automatic) {
      // Blocks signals so that undoing the toggle does not emit toggled again.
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
  // An automatic radio checks itself and unchecks the others in its RadioGroup. A plain one undoes
  // Qt's toggle and leaves checking to the owner.
  QObject::connect(radio, &QRadioButton::clicked, radio, [radio, automatic] {
    {
      const QSignalBlocker block(radio);
      if (automatic) {
        // Clicking a radio that was already checked unchecks it when auto-exclusivity is off, so
        // this checks it again.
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
  // The frame is drawn only with "margin", and CreateStandardControl makes the widget larger for
  // it.
  field->setFrame(spec.style.Has("margin"));
  if (spec.style.Has("readonly")) field->setReadOnly(true);
  if (spec.style.Has("unreadable")) field->setEchoMode(QLineEdit::Password);
  if (spec.style.Has("center")) field->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  // Given both "center" and "right", "right" wins because it is applied last.
  if (spec.style.Has("right")) field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A limit above 32767 is cut down to 32767. A missing, zero or negative limit leaves QLineEdit's
  // default.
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
  // The label ignores the mouse, so clicks go to whatever lies beneath it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (spec.cls == "bitmap" || spec.cls == "icon") {
    const bool icon = spec.cls == "icon";
    // Icons always load at 32 by 32; bitmaps load at the template's size.
    label->setPixmap(ImageFromText(spec.text, icon, icon ? QSize(32, 32) : QSize(pos.cx, pos.cy)));
    label->setAlignment(icon ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignBottom));
    return label;
  }
  label->setTextFormat(Qt::PlainText);
  label->setText(StaticText(spec.text, spec.style));
  label->setAlignment(StaticAlignment(spec.style));
  label->setWordWrap(spec.style.Has("wordbreak"));
  // "halftone" is shown as Qt's disabled text.
  if (spec.style.Has("halftone")) label->setEnabled(false);
  return label;
}

// A group box as the templates lay their controls out: the title's line at the box's top, the
// frame's top edge through the middle of that line with the title over it, and the controls
// from the line below the title on. The frame is drawn here as an etched line at exactly that
// place: a style's own group-box frame may sit lower (some put it under a title line of their
// own, a few pixels further down still), which is where the templates have their first row.
constexpr char kGroupTitleLineProperty[] = "_gw_group_title_line";

class GroupFrame final : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  // Draws the frame with its top edge at half the font height, and the title over it in a box
  // cleared to the background. With a font 16 high, the edge runs at y 8. With a space 4 wide, pad
  // is 4/2+1 = 3, so the cleared box starts at the average character width plus 3.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics fm(font());
    const QRect frame = rect().adjusted(0, fm.height() / 2, 0, 0);
    qDrawShadeRect(&painter, frame, palette(), /*sunken=*/true, /*lineWidth=*/1, /*midLineWidth=*/0);
    if (title().isEmpty()) return;
    const int pad = fm.horizontalAdvance(QLatin1Char(' ')) / 2 + 1;
    const QString shown = title();
    // The width is measured without '&' because drawItemText shows the mnemonic as an underline,
    // not as a character.
    QRect text(fm.averageCharWidth() + pad, 0, fm.horizontalAdvance(QString(shown).remove(QLatin1Char('&'))) + 2 * pad,
               fm.height());
    // Clipping to the widget keeps a long title from clearing or drawing outside it.
    text = text.intersected(rect());
    painter.fillRect(text, palette().brush(backgroundRole()));  // the frame's edge stops at the title
    style()->drawItemText(&painter, text, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), shown,
                          QPalette::WindowText);
  }
};

QWidget* MakeGroupBox(QWidget* parent, const ControlTemplate& spec) {
  auto* box = new GroupFrame(ToQt(spec.text), parent);
  // Marks the widget with the title-line property whose layout is described above.
  box->setProperty(kGroupTitleLineProperty, true);
  // The box takes neither clicks nor focus, so both go to the controls inside it.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

QWidget* MakeListBox(QWidget* parent, const ControlTemplate& spec) {
  auto* list = new QListWidget(parent);
  // "multiplesel" takes precedence over "extendedsel"; without either, one item at a time can be
  // selected.
  list->setSelectionMode(spec.style.Has("multiplesel")   ? QAbstractItemView::MultiSelection
                         : spec.style.Has("extendedsel") ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(spec.style.Has("horzscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  list->setUniformItemSizes(true);
  // LN_SELECT fires on every selection change, including changes the program makes.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                   [list] { NotifyOwner(list, LN_SELECT, MpFromPtr(static_cast<QWidget*>(list))); });
  QObject::connect(list, &QListWidget::itemActivated, list,
                   [list] { NotifyOwner(list, LN_ENTER, MpFromPtr(static_cast<QWidget*>(list))); });
  NotifyFocus(list, LN_SETFOCUS, LN_KILLFOCUS);
  return list;
}

QWidget* MakeComboBox(QWidget* parent, const ControlTemplate& spec) {
  auto* combo = new ComboBox(parent);
  // A "dropdownlist" cannot be edited. For it, choosing an item also sends CBN_EFCHANGE, because
  // its field shows the chosen item.
  const bool chooseOnly = spec.style.Has("dropdownlist");
  combo->setEditable(!chooseOnly);
  if (!chooseOnly) {
    // NoInsert keeps Enter in the field from adding the typed text to the list.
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
  // The value wraps, so stepping past max goes to min. The range is 0 to 100 unless "min" or "max"
  // is given.
  spin->setWrapping(true);
  spin->setRange(static_cast<int>(spec.style.Number("min").value_or(0)),
                 static_cast<int>(spec.style.Number("max").value_or(100)));
  // "arrows" makes the field read-only as well as drawing only the arrows.
  spin->SetFieldReadOnly(spec.style.Has("readonly") || spec.style.Has("arrows"));
  if (spec.style.Has("arrows")) spin->SetArrowsOnly(true);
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
  // A "readonly" slider ignores the mouse and focus. The program can still set its value, which
  // still sends SLN_CHANGE.
  if (spec.style.Has("readonly")) {
    slider->setAttribute(Qt::WA_TransparentForMouseEvents);
    slider->setFocusPolicy(Qt::NoFocus);
  }
  QObject::connect(slider, &QSlider::valueChanged, slider,
                   [slider] { NotifyOwner(slider, SLN_CHANGE, MpFromPtr(static_cast<QWidget*>(slider))); });
  // sliderMoved fires only while the handle is being dragged, so SLN_SLIDERTRACK reports dragging
  // and SLN_CHANGE reports every value.
  QObject::connect(slider, &QSlider::sliderMoved, slider,
                   [slider] { NotifyOwner(slider, SLN_SLIDERTRACK, MpFromPtr(static_cast<QWidget*>(slider))); });
  return slider;
}

QWidget* MakeProgressBar(QWidget* parent, const ControlTemplate& spec) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(static_cast<int>(spec.style.Number("min").value_or(0)),
                static_cast<int>(spec.style.Number("max").value_or(100)));
  // The bar starts empty at its minimum and shows no percentage text.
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
  // With "ignoretab", Tab moves the focus instead of typing a tab.
  mle->setTabChangesFocus(spec.style.Has("ignoretab"));
  mle->setPlainText(ToQt(spec.text));
  QObject::connect(mle, &QPlainTextEdit::textChanged, mle,
                   [mle] { NotifyOwner(mle, MLN_CHANGE, MpFromPtr(static_cast<QWidget*>(mle))); });
  NotifyFocus(mle, MLN_SETFOCUS, MLN_KILLFOCUS);
  return mle;
}

}  // namespace

// Accepts only '#' followed by decimal digits for a value up to 0xFFFF; anything else gives a null
// pixmap. "#12" loads resource 12. "#70000" stops once the value passes 0xFFFF, which also keeps
// the value from overflowing. "#" alone is too short.
QPixmap ImageFromText(std::string_view text, bool icon, QSize size) {
  if (text.size() < 2 || text[0] != '#') return {};
  int id = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return {};
    id = id * 10 + (c - '0');
    if (id > 0xFFFF) return {};
  }
  // Icons are rendered at the requested size; bitmaps come back at their own size.
  if (icon) return ProgramResources().Icon(id).pixmap(size);
  return ProgramResources().Bitmap(id);
}

// Walks the siblings in child order, and each control with the "group" style starts a new group.
// Radios before the first "group" belong to group 0. Widgets without ControlData or with a
// negative id are skipped, even if they carry "group". With children A (radio), B (radio, "group")
// and C (radio), the groups are [A] and [B, C], and C gets [B, C].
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
  // If the radio itself was never found, mine stays 0 and group 0 is returned.
  return groups[mine];
}

QWidget* CreateStandardControl(QWidget* parent, QWidget* owner, const ControlTemplate& spec, const WindowPos& pos) {
  const std::string& c = spec.cls;
  // Without a parent, the widget is created under the owner's top-level window. An unknown class
  // produces no widget and returns null.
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
  // A control without a parent becomes a window of its own and is left hidden below.
  if (!parent) w->setWindowFlag(Qt::Window);

  ControlData& data = ControlData::Ensure(w);
  data.id = spec.id;
  data.cls = spec.cls;
  data.style = spec.style;
  data.owner = owner;
  data.text = spec.text;
  // The font is set before placement, so the size hints used for entry fields and combo boxes
  // measure with it.
  if (const auto font = spec.style.Value("font")) {
    FontSpec fs;
    if (ParseFontSpec(*font, fs)) w->setFont(FontFromSpec(fs));
  }
  WindowPos place = pos;
  if (c == "entryfield" && spec.style.Has("margin")) {
    // A field with a margin draws its border around the template's rectangle, which holds the
    // text: grow it by the border and to the height its text needs, about the same middle.
    const int border = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) + 1;
    const int height = std::max(pos.cy + 2 * border, w->minimumSizeHint().height());
    place = {pos.x - border, pos.y - (height - pos.cy) / 2, pos.cx + 2 * border, height};
  }
  if (c == "combobox" && !spec.style.Has("simple")) {
    // The template's rectangle includes the dropped-down list; the box sits at its top.
    const int h = std::min(pos.cy, w->sizeHint().height());
    place.y = pos.y + pos.cy - h;
    place.cy = h;
  }
  PlaceWidget(w, place);
  if (spec.style.Has("disabled")) w->setEnabled(false);
  // "tabstop" gives Tab focus only to widgets that had no focus at all and keeps any other
  // existing policy.
  if (spec.style.Has("tabstop")) w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::TabFocus : w->focusPolicy());
  RegisterLive(w);
  // The widget is shown only when it has a parent and lacks "hidden".
  w->setVisible(!spec.style.Has("hidden") && parent != nullptr);
  return w;
}

}  // namespace gw::detail
