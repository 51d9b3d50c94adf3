// Menus: menu bars and pop-up menus from the program's menu templates or built by code, their
// items by id (in submenus too), accelerator tables, and the system menu of a dialog or frame.
// A chosen item posts WM_COMMAND(id, CMDSRC_MENU) to the menu's owner ("help" items WM_HELP,
// "syscommand" items WM_SYSCOMMAND); a submenu about to open sends WM_INITMENU(id, QMenu*).
// Checking an item is the owner's business: choosing a checked item does not uncheck it.
// A menu is a QMenuBar or QMenu; pass either where a `menu` is asked for. GUI thread only.
#pragma once

#include "platform/gui/Geometry.h"

#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gw {

class ResourceSet;

// Menu item attributes.
enum : unsigned {
  MIA_CHECKED = 0x2000,
  MIA_DISABLED = 0x4000,
};

// The menu bar of a dialog or frame window (a frame's commands go to its client). Replaces
// any earlier one; a dialog grows by the bar's height so its controls keep their places.
QMenuBar* LoadMenuBar(QWidget* window, int menuId, const ResourceSet* resources = nullptr);
QMenuBar* QueryMenuBar(const QWidget* window);
// A pop-up menu holding the template's items, or an empty one, reporting to `owner`.
QMenu* LoadPopupMenu(QWidget* owner, int menuId, const ResourceSet* resources = nullptr);
QMenu* CreatePopupMenu(QWidget* owner);
// Shows a pop-up menu at a point of `owner` (window coordinates), kept on the screen.
bool PopupMenu(QWidget* owner, QMenu* menu, Point at);
bool DestroyMenu(QMenu* menu);

// Items. `position` counts the menu's own items from 0; -1 appends.
bool InsertMenuItem(QWidget* menu, int position, int id, std::string_view text, unsigned attributes = 0);
QMenu* InsertSubmenu(QWidget* menu, int position, int id, std::string_view text);
bool InsertMenuSeparator(QWidget* menu, int position);
bool DeleteMenuItem(QWidget* menu, int id);
// Deletes the menu's own item at `position` (a separator too), with its submenu.
bool DeleteMenuItemAt(QWidget* menu, int position);
bool SetMenuItemText(QWidget* menu, int id, std::string_view text);
// Gives every item and submenu title of template `menuId` (into its submenus) found in `menu`
// the text `text` makes of the item's id and its template text; an item it gives no text keeps
// its own. Each call starts from the template, so a second language follows a first. False
// when the template is missing.
using MenuTextOf = std::function<std::optional<std::string>(int id, const std::string& templateText)>;
bool SetMenuTextsFromTemplate(QWidget* menu, int menuId, const MenuTextOf& text,
                              const ResourceSet* resources = nullptr);
std::string QueryMenuItemText(const QWidget* menu, int id);
bool EnableMenuItem(QWidget* menu, int id, bool enable);
bool IsMenuItemEnabled(const QWidget* menu, int id);
bool CheckMenuItem(QWidget* menu, int id, bool check);
bool IsMenuItemChecked(const QWidget* menu, int id);
QMenu* QuerySubmenu(const QWidget* menu, int id);
int MenuItemCount(const QWidget* menu);
int MenuItemIdAt(const QWidget* menu, int position);  // -1 for a separator or a bad position

// Accelerators of a template: WM_COMMAND(command, CMDSRC_ACCELERATOR) to `window` while its
// top-level window is active. False when the table is missing or a key cannot be read.
bool LoadAccelTable(QWidget* window, int tableId, const ResourceSet* resources = nullptr);

// The system menu of a dialog or frame (items carry SC_* ids), null when it has none.
// Removing its Close item makes the window impossible to close from the window manager;
// removing Minimize or Maximize takes those buttons away.
QMenu* QuerySystemMenu(const QWidget* window);

}  // namespace gw
