/*
 * Builds menu bars, popup menus, system menus and accelerator shortcuts from resource templates
 * and turns their use into window messages. Each QAction carries its item id, the message it posts
 * and its checked state as dynamic properties; the top menu carries its owner window's address.
 * When an item is chosen, its handler walks up the QObject parents to the owner and posts the
 * item's message, with the id in mp1 and CMDSRC_MENU in mp2. Opening a submenu sends WM_INITMENU
 * first, so the owner can adjust the items. Items are found by id through a depth-first search of
 * the menu tree.
 */
#include "platform/gui/Menu.h"

#include "platform/gui/Message.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "platform/gui/detail/Window_p.h"

#include <QAction>
#include <QActionEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace gw {

using detail::AsWindow;
using detail::ToQt;
using detail::ToQtMnemonic;

namespace {

// Dynamic property names on menus and actions; the system menu's object name lets QuerySystemMenu
// find it among the top-level window's children.
constexpr char kOwnerProperty[] = "_gw_menu_owner";
constexpr char kIdProperty[] = "_gw_item_id";
constexpr char kCheckedProperty[] = "_gw_checked";
constexpr char kMessageProperty[] = "_gw_item_msg";
constexpr char kSystemMenuName[] = "_gw_system_menu";

// The nearest object up the parent chain that carries the owner property decides the answer; the
// owner is kept as a plain address, so it is checked with IsWindow before use and gives null once
// that window is gone.
QWidget* MenuOwner(QObject* menuObject) {
  for (QObject* o = menuObject; o; o = o->parent()) {
    const QVariant v = o->property(kOwnerProperty);
    if (v.isValid()) {
      auto* owner = reinterpret_cast<QWidget*>(v.value<quintptr>());
      return IsWindow(owner) ? owner : nullptr;
    }
  }
  return nullptr;
}

// Separators and actions not created here carry no id and give -1.
int ActionId(const QAction* action) {
  const QVariant v = action->property(kIdProperty);
  return v.isValid() ? v.toInt() : -1;
}

// Depth-first, in menu order: a submenu's own action is compared before its items, and the first
// match wins when ids repeat.
QAction* FindAction(const QWidget* menu, int id) {
  if (!menu) return nullptr;
  for (QAction* action : menu->actions()) {
    if (ActionId(action) == id) return action;
    if (action->menu()) {
      if (QAction* inner = FindAction(action->menu(), id)) return inner;
    }
  }
  return nullptr;
}

QAction* ActionAt(QWidget* menu, int position) {
  const QList<QAction*> actions = menu->actions();
  return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

// insertAction with a null `before` appends, so any position outside the current items adds at the
// end.
void Insert(QWidget* menu, int position, QAction* action) {
  menu->insertAction(ActionAt(menu, position), action);
}

void WatchSubmenu(QMenu* submenu, int id) {
  // WM_INITMENU is sent, not posted, so the owner's changes to the items are in place before the
  // submenu appears; mp1 holds the id and mp2 the submenu.
  QObject::connect(submenu, &QMenu::aboutToShow, submenu, [submenu, id] {
    if (QWidget* owner = MenuOwner(submenu)) {
      SendMsg(owner, WM_INITMENU, MpFrom2Short(static_cast<std::uint16_t>(id), 0), MpFromPtr(submenu));
    }
  });
}

// The message is stored per action so one handler serves WM_COMMAND, WM_SYSCOMMAND and WM_HELP
// items.
QAction* MakeItem(QWidget* menu, int id, std::string_view text, unsigned attributes, Msg msg) {
  auto* action = new QAction(ToQtMnemonic(text), menu);
  action->setProperty(kIdProperty, id);
  action->setProperty(kMessageProperty, static_cast<uint>(msg));
  action->setEnabled(!(attributes & MIA_DISABLED));
  if (attributes & MIA_CHECKED) {
    action->setCheckable(true);
    action->setChecked(true);
    action->setProperty(kCheckedProperty, true);
  }
  QObject::connect(action, &QAction::triggered, action, [action] {
    const QVariant checked = action->property(kCheckedProperty);
    // Qt flips a checkable action's state when it is triggered; restoring the stored state means
    // only CheckMenuItem changes the check mark.
    if (action->isCheckable()) action->setChecked(checked.isValid() && checked.toBool());
    QWidget* owner = MenuOwner(action);
    if (!owner) return;
    const Msg m = action->property(kMessageProperty).toUInt();
    PostMsg(owner, m, MpFrom2Short(static_cast<std::uint16_t>(ActionId(action)), 0), MpFrom2Short(CMDSRC_MENU, 0));
  });
  return action;
}

QMenu* MakeSubmenu(QWidget* menu, int id, std::string_view text) {
  auto* submenu = new QMenu(ToQtMnemonic(text), menu);
  // The id goes on the submenu's menu action, which is what FindAction and MenuItemIdAt see in the
  // parent menu.
  submenu->menuAction()->setProperty(kIdProperty, id);
  WatchSubmenu(submenu, id);
  return submenu;
}

void BuildItems(QWidget* menu, const std::vector<MenuItemTemplate>& items) {
  for (const MenuItemTemplate& item : items) {
    switch (item.kind) {
      case MenuItemTemplate::Kind::Separator: {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        menu->addAction(separator);
        break;
      }
      case MenuItemTemplate::Kind::Submenu: {
        QMenu* submenu = MakeSubmenu(menu, item.id, item.text);
        submenu->menuAction()->setEnabled(!item.style.Has("disabled"));
        BuildItems(submenu, item.items);
        menu->addAction(submenu->menuAction());
        break;
      }
      case MenuItemTemplate::Kind::Item: {
        // "help" wins over "syscommand"; an item with neither posts WM_COMMAND.
        const Msg msg = item.style.Has("help") ? WM_HELP : item.style.Has("syscommand") ? WM_SYSCOMMAND : WM_COMMAND;
        unsigned attributes = 0;
        if (item.style.Has("checked")) attributes |= MIA_CHECKED;
        if (item.style.Has("disabled")) attributes |= MIA_DISABLED;
        menu->addAction(MakeItem(menu, item.id, item.text, attributes, msg));
        break;
      }
    }
  }
}

// A callback answer of nullopt keeps the item's text. SetMenuItemText searches the whole tree from
// `menu`, so nested items are renamed too; with a repeated id, only the first match changes.
void SetTemplateItemTexts(QWidget* menu, const std::vector<MenuItemTemplate>& items, const MenuTextOf& text) {
  for (const MenuItemTemplate& item : items) {
    if (item.kind == MenuItemTemplate::Kind::Separator) continue;
    if (const std::optional<std::string> shown = text(item.id, item.text)) SetMenuItemText(menu, item.id, *shown);
    if (item.kind == MenuItemTemplate::Kind::Submenu) SetTemplateItemTexts(menu, item.items, text);
  }
}

// Keeps the window's decorations in step with its system menu's items.
class SystemMenuWatcher : public QObject {
 public:
  // Parented to the menu, so it is destroyed with the menu; the window is held through QPointer
  // and may outlive or predate it.
  SystemMenuWatcher(QMenu* menu, QWidget* topLevel) : QObject(menu), m_topLevel(topLevel) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ActionRemoved || event->type() == QEvent::ActionAdded) Sync();
    // Returning false lets the menu handle the event as usual.
    return false;
  }

 private:
  void Sync() {
    if (!m_topLevel) return;
    auto* menu = static_cast<QMenu*>(parent());
    const bool close = FindAction(menu, SC_CLOSE) != nullptr;
    const bool minimize = FindAction(menu, SC_MINIMIZE) != nullptr;
    const bool maximize = FindAction(menu, SC_MAXIMIZE) != nullptr;
    Qt::WindowFlags flags = m_topLevel->windowFlags();
    const Qt::WindowFlags before = flags;
    // A hint is only ever cleared, never added: a button stays only while its item remains and the
    // window already had it. Removing SC_MINIMIZE takes the minimize button away; adding it back
    // does not restore the button.
    flags.setFlag(Qt::WindowCloseButtonHint, close && (before & Qt::WindowCloseButtonHint));
    flags.setFlag(Qt::WindowMinimizeButtonHint, minimize && (before & Qt::WindowMinimizeButtonHint));
    flags.setFlag(Qt::WindowMaximizeButtonHint, maximize && (before & Qt::WindowMaximizeButtonHint));
    if (flags == before) return;
    const bool visible = m_topLevel->isVisible();
    // setWindowFlags hides a visible window, so it is shown again afterwards.
    m_topLevel->setWindowFlags(flags);
    if (visible) m_topLevel->show();
  }
  QPointer<QWidget> m_topLevel;
};

}  // namespace

namespace detail {

void SetMenuOwner(QWidget* menu, QWidget* owner) {
  menu->setProperty(kOwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(owner)));
}

// The menu is a child of `topLevel` but its owner is `target`, so its WM_SYSCOMMAND messages go to
// `target`. Restore starts disabled, Move and Close are always enabled, and the other items follow
// the arguments. Alt+Space pops the menu up at the window's top-left corner.
QMenu* CreateSystemMenu(QWidget* topLevel, QWidget* target, bool size, bool minimize, bool maximize) {
  auto* menu = new QMenu(topLevel);
  menu->setObjectName(kSystemMenuName);
  SetMenuOwner(menu, target);
  const struct {
    std::uint16_t id;
    const char* text;
    bool enabled;
  } items[] = {{SC_RESTORE, "~Restore", false},      {SC_MOVE, "~Move", true},
               {SC_SIZE, "~Size", size},              {SC_MINIMIZE, "Mi~nimize", minimize},
               {SC_MAXIMIZE, "Ma~ximize", maximize}};
  for (const auto& item : items) {
    menu->addAction(MakeItem(menu, item.id, item.text, item.enabled ? 0u : static_cast<unsigned>(MIA_DISABLED), WM_SYSCOMMAND));
  }
  menu->addSeparator();
  menu->addAction(MakeItem(menu, SC_CLOSE, "~Close\tAlt+F4", 0, WM_SYSCOMMAND));
  menu->installEventFilter(new SystemMenuWatcher(menu, topLevel));
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Alt+Space")), topLevel);
  QObject::connect(shortcut, &QShortcut::activated, menu, [menu, topLevel] {
    menu->popup(topLevel->mapToGlobal(QPoint(0, 0)));
  });
  return menu;
}

// A window without a system menu may always close; one with a system menu may close only while its
// Close item exists and is enabled.
bool SystemMenuAllowsClose(const QWidget* window) {
  const QMenu* menu = QuerySystemMenu(window);
  if (!menu) return true;
  const QAction* close = FindAction(menu, SC_CLOSE);
  return close && close->isEnabled();
}

// Window state commands act on the top-level window. Close is refused as the system menu dictates
// and otherwise sends WM_CLOSE to `window` itself. Move and Size hand over to the window system,
// and do nothing until a native window exists. Unknown commands give false.
bool RunSystemCommand(QWidget* window, std::uint16_t command) {
  QWidget* top = window->window();
  switch (command) {
    case SC_CLOSE:
      if (!SystemMenuAllowsClose(window)) return false;
      SendMsg(window, WM_CLOSE, 0, 0);
      return true;
    case SC_MINIMIZE: top->showMinimized(); return true;
    case SC_MAXIMIZE: top->showMaximized(); return true;
    case SC_RESTORE: top->showNormal(); return true;
    case SC_MOVE:
      if (top->windowHandle()) top->windowHandle()->startSystemMove();
      return true;
    case SC_SIZE:
      if (top->windowHandle()) top->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
      return true;
    default:
      return false;
  }
}

}  // namespace detail

bool SetMenuTextsFromTemplate(QWidget* menu, int menuId, const MenuTextOf& text, const ResourceSet* resources) {
  const MenuTemplate* tpl = (resources ? *resources : ProgramResources()).Menu(menuId);
  if (!tpl || !menu || !text) return false;
  SetTemplateItemTexts(menu, tpl->items, text);
  return true;
}

// A QMainWindow takes the bar as its own menu bar. A detail::Window gets the bar as a child at its
// top and grows by the bar's height, less any bar it replaces, so the area below keeps its size: a
// 200 x 150 window swapping a 20-pixel bar for a 24-pixel one becomes 200 x 154. Any other window
// gets null.
QMenuBar* LoadMenuBar(QWidget* window, int menuId, const ResourceSet* resources) {
  if (!IsWindow(window)) return nullptr;
  const MenuTemplate* tpl = (resources ? *resources : ProgramResources()).Menu(menuId);
  if (!tpl) return nullptr;
  QWidget* top = window->window();
  if (auto* frame = qobject_cast<QMainWindow*>(top)) {
    auto* bar = new QMenuBar(frame);
    detail::SetMenuOwner(bar, window);
    BuildItems(bar, tpl->items);
    frame->setMenuBar(bar);  // deletes an earlier bar
    return bar;
  }
  detail::Window* w = AsWindow(window);
  if (!w) return nullptr;
  int grow = 0;
  if (w->menuBar) {
    grow = -w->menuBar->height();
    delete w->menuBar;
  }
  auto* bar = new QMenuBar(w);
  detail::SetMenuOwner(bar, window);
  BuildItems(bar, tpl->items);
  const int h = bar->sizeHint().height();
  bar->setGeometry(0, 0, w->width(), h);
  bar->show();
  w->menuBar = bar;
  grow += h;
  if (grow != 0) {
    // resize is clamped by a fixed window's minimum and maximum sizes, so a fixed window must be
    // given a new fixed size instead.
    const bool fixed = w->minimumSize() == w->maximumSize();
    if (fixed) w->setFixedSize(w->width(), w->height() + grow);
    else w->resize(w->width(), w->height() + grow);
  }
  return bar;
}

QMenuBar* QueryMenuBar(const QWidget* window) {
  if (!IsWindow(window)) return nullptr;
  if (auto* frame = qobject_cast<QMainWindow*>(window->window())) {
    return frame->menuWidget() ? qobject_cast<QMenuBar*>(frame->menuWidget()) : nullptr;
  }
  const detail::Window* w = AsWindow(window);
  return w ? w->menuBar.data() : nullptr;
}

QMenu* LoadPopupMenu(QWidget* owner, int menuId, const ResourceSet* resources) {
  const MenuTemplate* tpl = (resources ? *resources : ProgramResources()).Menu(menuId);
  if (!tpl || !IsWindow(owner)) return nullptr;
  QMenu* menu = CreatePopupMenu(owner);
  BuildItems(menu, tpl->items);
  return menu;
}

// Parented to the top-level window so it is deleted with it; messages go to `owner`, which may be
// a child window.
QMenu* CreatePopupMenu(QWidget* owner) {
  if (!IsWindow(owner)) return nullptr;
  auto* menu = new QMenu(owner->window());
  detail::SetMenuOwner(menu, owner);
  return menu;
}

bool PopupMenu(QWidget* owner, QMenu* menu, Point at) {
  if (!IsWindow(owner) || !menu) return false;
  // Turns bottom-up window coordinates into Qt's top-down ones: with a height of 100, y 0 becomes
  // Qt y 99, the bottom row. popup returns at once without waiting for a choice.
  menu->popup(owner->mapToGlobal(QPoint(at.x, owner->height() - 1 - at.y)));
  return true;
}

bool DestroyMenu(QMenu* menu) {
  if (!menu) return false;
  menu->hide();
  // Deferred deletion, so the menu may be destroyed from a handler its own signal is running.
  menu->deleteLater();
  return true;
}

bool InsertMenuItem(QWidget* menu, int position, int id, std::string_view text, unsigned attributes) {
  if (!menu) return false;
  // Items inserted this way always post WM_COMMAND.
  Insert(menu, position, MakeItem(menu, id, text, attributes, WM_COMMAND));
  return true;
}

QMenu* InsertSubmenu(QWidget* menu, int position, int id, std::string_view text) {
  if (!menu) return nullptr;
  QMenu* submenu = MakeSubmenu(menu, id, text);
  Insert(menu, position, submenu->menuAction());
  return submenu;
}

bool InsertMenuSeparator(QWidget* menu, int position) {
  if (!menu) return false;
  auto* separator = new QAction(menu);
  separator->setSeparator(true);
  Insert(menu, position, separator);
  return true;
}

namespace {

// Deletes one item; false for none.
bool DeleteItem(QAction* action) {
  if (!action) return false;
  // A submenu item is its menu's action, so deleting the menu also removes the item.
  if (QMenu* submenu = action->menu()) {
    // The item of a submenu is its menu action: deleting the menu removes the item as well.
    delete submenu;
    return true;
  }
  delete action;
  return true;
}

}  // namespace

bool DeleteMenuItem(QWidget* menu, int id) { return DeleteItem(FindAction(menu, id)); }

bool DeleteMenuItemAt(QWidget* menu, int position) { return menu && DeleteItem(ActionAt(menu, position)); }

bool SetMenuItemText(QWidget* menu, int id, std::string_view text) {
  QAction* action = FindAction(menu, id);
  if (!action) return false;
  action->setText(ToQtMnemonic(text));
  return true;
}

std::string QueryMenuItemText(const QWidget* menu, int id) {
  const QAction* action = FindAction(menu, id);
  return action ? detail::FromQtMnemonic(action->text()) : std::string();
}

bool EnableMenuItem(QWidget* menu, int id, bool enable) {
  QAction* action = FindAction(menu, id);
  if (!action) return false;
  action->setEnabled(enable);
  return true;
}

bool IsMenuItemEnabled(const QWidget* menu, int id) {
  const QAction* action = FindAction(menu, id);
  return action && action->isEnabled();
}

bool CheckMenuItem(QWidget* menu, int id, bool check) {
  QAction* action = FindAction(menu, id);
  // Submenu items cannot be checked. The stored property keeps the new state through later
  // triggers.
  if (!action || action->menu()) return false;
  action->setCheckable(true);
  action->setChecked(check);
  action->setProperty(kCheckedProperty, check);
  return true;
}

bool IsMenuItemChecked(const QWidget* menu, int id) {
  const QAction* action = FindAction(menu, id);
  return action && action->isCheckable() && action->isChecked();
}

QMenu* QuerySubmenu(const QWidget* menu, int id) {
  const QAction* action = FindAction(menu, id);
  return action ? action->menu() : nullptr;
}

int MenuItemCount(const QWidget* menu) { return menu ? static_cast<int>(menu->actions().size()) : 0; }

// -1 for separators, positions out of range and items carrying no id.
int MenuItemIdAt(const QWidget* menu, int position) {
  if (!menu) return -1;
  const QList<QAction*> actions = menu->actions();
  if (position < 0 || position >= actions.size() || actions[position]->isSeparator()) return -1;
  return ActionId(actions[position]);
}

bool LoadAccelTable(QWidget* window, int tableId, const ResourceSet* resources) {
  if (!IsWindow(window)) return false;
  const AcceleratorTable* table = (resources ? *resources : ProgramResources()).Accelerators(tableId);
  if (!table) return false;
  std::vector<QKeySequence> seen;
  for (const AcceleratorTemplate& key : table->keys) {
    // A key that does not parse fails the whole load, but shortcuts already made for earlier keys
    // stay in place.
    const QKeySequence sequence = QKeySequence::fromString(ToQt(key.key), QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) return false;
    // "Ctrl+S" and "Ctrl+s" are one key to Qt; a second shortcut on it would make both ambiguous.
    if (std::find(seen.begin(), seen.end(), sequence) != seen.end()) continue;
    seen.push_back(sequence);
    const Msg msg = key.style.Has("help") ? WM_HELP : key.style.Has("syscommand") ? WM_SYSCOMMAND : WM_COMMAND;
    auto* shortcut = new QShortcut(sequence, window->window());
    // The shortcut lives on the top-level window and fires while that window is active; connecting
    // it with `window` as context ends the connection when `window` is destroyed.
    shortcut->setContext(Qt::WindowShortcut);
    const int command = key.command;
    QObject::connect(shortcut, &QShortcut::activated, window, [window, msg, command] {
      // Posted with the command id in mp1 and CMDSRC_ACCELERATOR in mp2, the same form menu items
      // use.
      PostMsg(window, msg, MpFrom2Short(static_cast<std::uint16_t>(command), 0), MpFrom2Short(CMDSRC_ACCELERATOR, 0));
    });
  }
  return true;
}

QMenu* QuerySystemMenu(const QWidget* window) {
  if (!IsWindow(window)) return nullptr;
  const QWidget* top = window->window();
  // Only a direct child of the top-level window bearing the system menu's object name counts.
  return top->findChild<QMenu*>(kSystemMenuName, Qt::FindDirectChildrenOnly);
}

}  // namespace gw
