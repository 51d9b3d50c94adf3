// The resource script: the text format in which each program keeps its dialog templates, menus,
// accelerator tables, string table, and the ids of its bitmaps, icons and help panels.
// One statement per line, "#" starts a comment, texts are in double quotes with the escapes
// \n \t \r \" \\ ; a block ends with "end":
//
//   strings
//     900 "Version 10.1"
//   end
//   bitmap 150 "bitmaps/150.png"        # also: icon, help (paths inside the program's folder)
//   menu 100
//     submenu 200 "~Options"
//       item 201 "~Server Setup..." disabled
//       separator
//     end
//   end
//   accelerators 100
//     F5 203                            # Qt key names; flags: help, syscommand
//   end
//   dialog 102 "About" 0 0 160 90 titlebar sysmenu dlgborder font="8.Helvetica"
//     pushbutton 1 "OK" 60 8 40 14 default
//     control "DialGauge" 297 "" 10 10 38 115 style=1
//   end
//
// Positions and sizes are dialog units with the origin at the dialog's bottom-left corner.
// Style words are checked against the control class, so a misspelt style is an error and
// never silently ignored. Pure functions; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// Style words ("readonly") and valued styles ("limit=11", "font=\"8.Helvetica\"").
struct StyleSet {
  std::vector<std::string> flags;
  std::map<std::string, std::string> values;

  bool Has(std::string_view flag) const;
  std::optional<std::string> Value(std::string_view key) const;
  // A valued style read as a decimal or 0x hexadecimal number; nullopt when absent or not a number.
  std::optional<long> Number(std::string_view key) const;
};

struct ControlTemplate {
  std::string cls;        // a standard class word ("pushbutton") or a registered class name
  bool custom = false;    // written as: control "ClassName" ...
  int id = 0;             // 0..65535; -1 is stored as 65535
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  StyleSet style;
  int line = 0;
};

struct DialogTemplate {
  int id = 0;
  std::string title;
  int x = 0, y = 0, cx = 0, cy = 0;
  StyleSet style;         // frame words (titlebar, sysmenu, ...), visible, font="..."
  std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
  enum class Kind { Item, Separator, Submenu };
  Kind kind = Kind::Item;
  int id = 0;
  std::string text;
  StyleSet style;                       // checked, disabled, help, syscommand
  std::vector<MenuItemTemplate> items;  // a submenu's items
};

struct MenuTemplate {
  int id = 0;
  std::vector<MenuItemTemplate> items;
};

struct AcceleratorTemplate {
  std::string key;   // a Qt key sequence text ("Ctrl+S", "F5", "Return")
  int command = 0;
  StyleSet style;    // help, syscommand
};

struct AcceleratorTable {
  int id = 0;
  std::vector<AcceleratorTemplate> keys;
};

// Everything the scripts of one program declare. Ids are unique per kind.
struct ResourceScript {
  std::map<int, DialogTemplate> dialogs;
  std::map<int, MenuTemplate> menus;
  std::map<int, AcceleratorTable> accelerators;
  std::map<int, std::string> strings;
  std::map<int, std::string> bitmaps;  // id -> path relative to the program's folder
  std::map<int, std::string> icons;
  std::map<int, std::string> help;
};

// Adds the statements of `text` to `script`. On failure returns false with
// "<fileName>:<line>: <what>" in `error`; `script` may then hold part of the file.
bool ParseResourceScript(std::string_view text, std::string_view fileName, ResourceScript& script,
                         std::string& error);

// Style words as a template line writes them ("center wordbreak", "limit=11"), checked against
// the class `cls`: a standard class's own words, or for a registered class the common words
// and "style=<number>".
bool ParseStyles(std::string_view text, std::string_view cls, StyleSet& styles, std::string& error);

// True for the standard control class words the layer creates itself.
bool IsStandardControlClass(std::string_view cls);

}  // namespace gw
