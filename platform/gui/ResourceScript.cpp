/*
 * Parses resource script text into a ResourceScript, line by line. Tokenize splits one line into
 * words, numbers, quoted texts and equals signs. Parser pulls non-empty token lines through
 * NextLine and dispatches each statement by its first word; the block statements strings, menu,
 * accelerators and dialog keep calling NextLine until a line holding only "end". Trailing style
 * words go through ReadStyles, which checks them against word lists when lists are given. The
 * first error sets m_failed and a "file:line: what" message, and from then on NextLine returns
 * false, so parsing stops.
 */
#include "platform/gui/ResourceScript.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <set>

namespace gw {
namespace {

// Style words each standard control class accepts, beside the common ones.
struct ClassStyles {
  std::string_view cls;
  // flags are words that stand alone; values are words written as word=value.
  std::vector<std::string_view> flags;
  std::vector<std::string_view> values;
};

// Accepted by every standard control class and by registered classes; a registered class also
// accepts "style=".
const std::vector<std::string_view> kCommonFlags = {"hidden", "disabled", "group", "tabstop"};
const std::vector<std::string_view> kCommonValues = {"font"};

// Built once on first use; FindClass searches its 18 entries in order.
const std::vector<ClassStyles>& StandardClasses() {
  static const std::vector<ClassStyles> classes = {
      {"pushbutton", {"default", "help", "syscommand", "icon", "bitmap", "nopointerfocus"}, {}},
      {"checkbox", {}, {}},
      {"autocheckbox", {}, {}},
      {"radiobutton", {}, {}},
      {"autoradiobutton", {}, {}},
      {"entryfield", {"readonly", "unreadable", "margin", "left", "center", "right", "autoscroll"}, {"limit"}},
      {"static", {"left", "center", "right", "top", "vcenter", "bottom", "wordbreak", "mnemonic", "halftone"}, {}},
      {"bitmap", {}, {}},
      {"icon", {}, {}},
      {"groupbox", {}, {}},
      {"listbox", {"multiplesel", "extendedsel", "horzscroll"}, {}},
      {"combobox", {"simple", "dropdown", "dropdownlist"}, {}},
      {"spinbutton", {"numeric", "readonly", "left", "center", "right", "noborder", "arrows"}, {"min", "max"}},
      {"slider", {"horizontal", "vertical", "readonly"}, {"min", "max"}},
      {"progressbar", {}, {"min", "max"}},
      {"mle", {"readonly", "wordwrap", "hscroll", "vscroll", "border", "ignoretab"}, {"limit"}},
      {"container", {"details", "tree", "readonly", "singlesel", "multiplesel", "extendedsel"}, {}},
      {"notebook", {}, {}},
  };
  return classes;
}

// An exact, case-sensitive match: "PushButton" is not found and yields nullptr.
const ClassStyles* FindClass(std::string_view cls) {
  for (const auto& c : StandardClasses()) {
    if (c.cls == cls) return &c;
  }
  return nullptr;
}

// Dialogs, menu items and accelerators take only their own flags plus the valued style font=, not
// the control flags.
const std::vector<std::string_view> kDialogFlags = {
    "titlebar", "sysmenu", "dlgborder", "sizeborder", "border", "minbutton", "maxbutton", "visible"};
const std::vector<std::string_view> kMenuItemFlags = {"checked", "disabled", "help", "syscommand"};
const std::vector<std::string_view> kAccelFlags = {"help", "syscommand"};

bool Contains(const std::vector<std::string_view>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

enum class TokenKind { Word, Number, String, Equals };

struct Token {
  TokenKind kind;
  std::string text;  // a word, a string's decoded text, a number's spelling
  // Set only for Number tokens; the other kinds carry 0.
  long number = 0;
};

// Accepts an optional leading minus, then decimal or 0x/0X hexadecimal, and fails unless every
// character is consumed. Example: "-0x1F" strips "-" and "0x", reads 31, and stores -31;
// "8.Helvetica" reads 8, stops at '.', and fails.
bool ParseNumber(std::string_view s, long& out) {
  if (s.empty()) return false;
  bool negative = false;
  std::string_view digits = s;
  if (digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  int base = 10;
  // The size check needs a digit after the prefix: "0x" alone stays base 10, parses "0", stops at
  // 'x' and fails.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return false;
  long value = 0;
  // A value too large for long comes back as an error code, so overflow fails here too.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return false;
  out = negative ? -value : value;
  return true;
}

// Words start with a letter or underscore and may then hold digits, '+', '-' and '.', so "Ctrl+S"
// and "F5" are each one word.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) {
  return IsWordStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Splits one line into tokens; a comment ("#" outside a text) ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  // Cleared first, so the caller can reuse one vector for every line.
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // A carriage return counts as a blank, so lines ending in CRLF tokenize like lines ending in
    // LF.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '=') {
      // Equals is its own token, so "limit=11" yields word, equals, number.
      tokens.push_back({TokenKind::Equals, "=", 0});
      ++i;
    } else if (c == '"') {
      // The text is read up to its closing quote, so a '#' inside quotes is kept as text and does
      // not start a comment.
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          text.push_back(d);
          continue;
        }
        // A backslash as the last character leaves closed false, and the line fails as text
        // without its closing quote.
        if (i >= line.size()) break;
        const char e = line[i++];
        switch (e) {
          case 'n': text.push_back('\n'); break;
          case 't': text.push_back('\t'); break;
          case 'r': text.push_back('\r'); break;
          case '"': text.push_back('"'); break;
          case '\\': text.push_back('\\'); break;
          default:
            error = std::string("unknown escape \\") + e;
            return false;
        }
      }
      if (!closed) {
        error = "text without its closing quote";
        return false;
      }
      tokens.push_back({TokenKind::String, std::move(text), 0});
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t j = i + 1;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])))) ++j;
      const std::string_view spelling = line.substr(i, j - i);
      long value = 0;
      if (!ParseNumber(spelling, value)) {
        error = "bad number '" + std::string(spelling) + "'";
        return false;
      }
      // The spelling is kept as the token's text, so "limit=0x10" stores "0x10" and
      // StyleSet::Number parses it again.
      tokens.push_back({TokenKind::Number, std::string(spelling), value});
      i = j;
    } else if (IsWordStart(c)) {
      size_t j = i + 1;
      while (j < line.size() && IsWordChar(line[j])) ++j;
      tokens.push_back({TokenKind::Word, std::string(line.substr(i, j - i)), 0});
      i = j;
    } else {
      // Any other character outside quotes, such as '(' or a non-ASCII byte, ends the parse.
      error = std::string("unexpected character '") + c + "'";
      return false;
    }
  }
  return true;
}

// Reads style words from tokens[pos...] to the end of the line.
bool ReadStyles(const std::vector<Token>& tokens, size_t pos, const std::vector<std::string_view>* flags,
                const std::vector<std::string_view>* values, StyleSet& styles, std::string& error) {
  // A null list accepts any word. A valued style takes the text of the token after "=": a string's
  // decoded text, a number's spelling or a word.
  while (pos < tokens.size()) {
    const Token& word = tokens[pos];
    // A number or quoted text where a style word belongs is an error.
    if (word.kind != TokenKind::Word) {
      error = "expected a style word, found '" + word.text + "'";
      return false;
    }
    if (pos + 1 < tokens.size() && tokens[pos + 1].kind == TokenKind::Equals) {
      // Catches "limit=" at the end of the line and "limit==5".
      if (pos + 2 >= tokens.size() || tokens[pos + 2].kind == TokenKind::Equals) {
        error = "style '" + word.text + "=' without a value";
        return false;
      }
      if (values && !Contains(*values, word.text)) {
        error = "unknown style '" + word.text + "='";
        return false;
      }
      // A valued style given twice is an error rather than a silent overwrite.
      if (styles.values.count(word.text)) {
        error = "style '" + word.text + "' given twice";
        return false;
      }
      styles.values[word.text] = tokens[pos + 2].text;
      pos += 3;
      continue;
    }
    if (flags && !Contains(*flags, word.text)) {
      error = "unknown style '" + word.text + "'";
      return false;
    }
    styles.flags.push_back(word.text);
    ++pos;
  }
  return true;
}

// Three cases. A registered class gets the common words plus "style=". A standard class gets the
// common words plus its own, so an entryfield accepts "tabstop readonly limit=11" but rejects
// "wordbreak". A class that is neither standard nor marked custom gets no checking.
bool CheckStyles(std::string_view cls, bool custom, const std::vector<Token>& tokens, size_t pos,
                 StyleSet& styles, std::string& error) {
  if (custom) {
    std::vector<std::string_view> values = kCommonValues;
    values.push_back("style");
    return ReadStyles(tokens, pos, &kCommonFlags, &values, styles, error);
  }
  const ClassStyles* c = FindClass(cls);
  if (!c) {
    return ReadStyles(tokens, pos, nullptr, nullptr, styles, error);
  }
  std::vector<std::string_view> flags = kCommonFlags;
  flags.insert(flags.end(), c->flags.begin(), c->flags.end());
  std::vector<std::string_view> values = kCommonValues;
  values.insert(values.end(), c->values.begin(), c->values.end());
  return ReadStyles(tokens, pos, &flags, &values, styles, error);
}

// Holds references to the caller's script and error string. m_pos is the byte offset of the next
// line, m_line the number of the line read last (first line is 1), and m_failed latches the first
// error.
class Parser {
 public:
  Parser(std::string_view text, std::string_view fileName, ResourceScript& script, std::string& error)
      : m_text(text), m_fileName(fileName), m_script(script), m_error(error) {}

  bool Run() {
    std::vector<Token> tokens;
    while (NextLine(tokens)) {
      // Statement returns false on its own errors; the m_failed check after the loop catches a
      // tokenize error that stopped NextLine.
      if (!Statement(tokens)) return false;
    }
    return !m_failed;
  }

 private:
  // The next line with tokens; false at the end of the text or on a tokenizing error.
  bool NextLine(std::vector<Token>& tokens) {
    // Skips lines that are blank or hold only a comment. After a last line without '\n', m_pos
    // becomes one past the end, which ends the loop.
    while (!m_failed && m_pos < m_text.size()) {
      size_t end = m_text.find('\n', m_pos);
      if (end == std::string_view::npos) end = m_text.size();
      const std::string_view line = m_text.substr(m_pos, end - m_pos);
      m_pos = end + 1;
      // Counted before tokenizing, so a tokenize error reports the line it occurred on.
      ++m_line;
      std::string what;
      if (!Tokenize(line, tokens, what)) {
        Fail(what);
        return false;
      }
      if (!tokens.empty()) return true;
    }
    return false;
  }

  // Always returns false, so callers can write "return Fail(...)".
  bool Fail(const std::string& what) {
    m_failed = true;
    m_error = std::string(m_fileName) + ":" + std::to_string(m_line) + ": " + what;
    return false;
  }

  static bool IsEnd(const std::vector<Token>& t) {
    // "end" must stand alone; "end  # done" still counts because the comment yields no tokens, but
    // "end 5" does not.
    return t.size() == 1 && t[0].kind == TokenKind::Word && t[0].text == "end";
  }

  bool Expect(const std::vector<Token>& t, const std::vector<TokenKind>& kinds, const char* shape) {
    // Checks only the leading kinds; tokens after them are left for the caller.
    if (t.size() < kinds.size()) return Fail(std::string("expected: ") + shape);
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (t[i].kind != kinds[i]) return Fail(std::string("expected: ") + shape);
    }
    return true;
  }

  bool Id(long value, int& id, const char* what) {
    // Example: "static -1 ..." stores id 65535; any other negative or a value above 65535 fails.
    if (value == -1) value = 0xFFFF;  // the usual id of static controls
    if (value < 0 || value > 0xFFFF) return Fail(std::string(what) + " id out of range 0..65535");
    id = static_cast<int>(value);
    return true;
  }

  bool Statement(const std::vector<Token>& t) {
    // t is never empty here, because NextLine returns only lines that have tokens.
    if (t[0].kind != TokenKind::Word) return Fail("expected a statement, found '" + t[0].text + "'");
    const std::string& kw = t[0].text;
    if (kw == "strings") return Strings(t);
    if (kw == "bitmap" || kw == "icon" || kw == "help") return FileEntry(t);
    if (kw == "menu") return Menu(t);
    if (kw == "accelerators") return Accelerators(t);
    if (kw == "dialog") return Dialog(t);
    return Fail("unknown statement '" + kw + "'");
  }

  bool Strings(const std::vector<Token>& t) {
    if (t.size() != 1) return Fail("expected: strings");
    std::vector<Token> line;
    while (NextLine(line)) {
      if (IsEnd(line)) return true;
      if (line.size() != 2 || line[0].kind != TokenKind::Number || line[1].kind != TokenKind::String) {
        return Fail("expected: <id> \"text\"");
      }
      int id = 0;
      if (!Id(line[0].number, id, "string")) return false;
      if (!m_script.strings.emplace(id, line[1].text).second) {
        return Fail("string " + std::to_string(id) + " defined twice");
      }
    }
    // NextLine returned false: either a tokenize error already set the message, or the text ended
    // before "end". MenuItems, Accelerators and Dialog finish the same way.
    return m_failed ? false : Fail("strings without end");
  }

  bool FileEntry(const std::vector<Token>& t) {
    if (t.size() != 3 || t[1].kind != TokenKind::Number || t[2].kind != TokenKind::String) {
      return Fail("expected: " + t[0].text + " <id> \"path\"");
    }
    int id = 0;
    if (!Id(t[1].number, id, t[0].text.c_str())) return false;
    const std::string& path = t[2].text;
    // Rejects empty and absolute paths and any path containing "..", including "a..b.png", so
    // every path stays under the program's resource folder.
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos) {
      return Fail("path must be relative to the program's folder: '" + path + "'");
    }
    // Statement sends only bitmap, icon or help here, so the last choice is the help table.
    auto& table = t[0].text == "bitmap" ? m_script.bitmaps : t[0].text == "icon" ? m_script.icons : m_script.help;
    if (!table.emplace(id, path).second) {
      return Fail(t[0].text + " " + std::to_string(id) + " defined twice");
    }
    return true;
  }

  bool Menu(const std::vector<Token>& t) {
    if (t.size() != 2 || t[1].kind != TokenKind::Number) {
      return Fail("expected: menu <id>");
    }
    MenuTemplate menu;
    if (!Id(t[1].number, menu.id, "menu")) return false;
    if (m_script.menus.count(menu.id)) return Fail("menu " + std::to_string(menu.id) + " defined twice");
    if (!MenuItems(menu.items, 0)) return false;
    // The menu is stored only after its whole block has parsed, so a failure inside it adds no
    // entry.
    m_script.menus.emplace(menu.id, std::move(menu));
    return true;
  }

  bool MenuItems(std::vector<MenuItemTemplate>& items, int depth) {
    // The top level has depth 0, so eight levels of nested submenus are allowed and a ninth fails.
    // Each nested call consumes its own "end" and returns to the outer loop.
    if (depth > 8) return Fail("menus nested too deeply");
    std::vector<Token> line;
    while (NextLine(line)) {
      if (IsEnd(line)) return true;
      if (line[0].kind != TokenKind::Word) return Fail("expected: item, separator or submenu");
      const std::string& kw = line[0].text;
      MenuItemTemplate item;
      if (kw == "separator") {
        if (line.size() != 1) return Fail("expected: separator");
        item.kind = MenuItemTemplate::Kind::Separator;
        items.push_back(std::move(item));
        continue;
      }
      if (kw != "item" && kw != "submenu") return Fail("unknown menu entry '" + kw + "'");
      if (!Expect(line, {TokenKind::Word, TokenKind::Number, TokenKind::String}, "item <id> \"text\" [styles]")) {
        return false;
      }
      if (!Id(line[1].number, item.id, "menu item")) return false;
      item.text = line[2].text;
      std::string what;
      // ReadStyles' message goes through Fail to gain the file:line prefix.
      if (!ReadStyles(line, 3, &kMenuItemFlags, &kCommonValues, item.style, what)) return Fail(what);
      if (kw == "submenu") {
        item.kind = MenuItemTemplate::Kind::Submenu;
        if (!MenuItems(item.items, depth + 1)) return false;
      }
      items.push_back(std::move(item));
    }
    return m_failed ? false : Fail("menu without end");
  }

  bool Accelerators(const std::vector<Token>& t) {
    if (t.size() != 2 || t[1].kind != TokenKind::Number) {
      return Fail("expected: accelerators <id>");
    }
    AcceleratorTable table;
    if (!Id(t[1].number, table.id, "accelerator table")) return false;
    if (m_script.accelerators.count(table.id)) {
      return Fail("accelerators " + std::to_string(table.id) + " defined twice");
    }
    std::vector<Token> line;
    while (NextLine(line)) {
      if (IsEnd(line)) {
        m_script.accelerators.emplace(table.id, std::move(table));
        return true;
      }
      // The key may be a word ("Ctrl+S") or quoted text; a key spelt with digits only, such as 5,
      // would tokenize as a number and so must be quoted.
      if (line.size() < 2 || (line[0].kind != TokenKind::Word && line[0].kind != TokenKind::String) ||
          line[1].kind != TokenKind::Number) {
        return Fail("expected: <key> <command> [help|syscommand]");
      }
      AcceleratorTemplate key;
      key.key = line[0].text;
      if (!Id(line[1].number, key.command, "command")) return false;
      std::string what;
      if (!ReadStyles(line, 2, &kAccelFlags, &kCommonValues, key.style, what)) return Fail(what);
      table.keys.push_back(std::move(key));
    }
    return m_failed ? false : Fail("accelerators without end");
  }

  bool Geometry(const std::vector<Token>& t, size_t pos, int& x, int& y, int& cx, int& cy) {
    // Positions may be negative; each value must lie in -32768..32767 and sizes must not be
    // negative. Tokens after the four numbers are left for the styles.
    if (t.size() < pos + 4) return Fail("expected: <x> <y> <cx> <cy>");
    for (size_t i = pos; i < pos + 4; ++i) {
      if (t[i].kind != TokenKind::Number) return Fail("expected: <x> <y> <cx> <cy>");
      if (t[i].number < -32768 || t[i].number > 32767) return Fail("position or size out of range");
    }
    x = static_cast<int>(t[pos].number);
    y = static_cast<int>(t[pos + 1].number);
    cx = static_cast<int>(t[pos + 2].number);
    cy = static_cast<int>(t[pos + 3].number);
    if (cx < 0 || cy < 0) return Fail("negative size");
    return true;
  }

  bool Dialog(const std::vector<Token>& t) {
    // Header layout: keyword, id and title at 0..2, geometry at 3..6, styles from 7.
    if (!Expect(t, {TokenKind::Word, TokenKind::Number, TokenKind::String}, "dialog <id> \"title\" x y cx cy")) {
      return false;
    }
    DialogTemplate dialog;
    if (!Id(t[1].number, dialog.id, "dialog")) return false;
    if (m_script.dialogs.count(dialog.id)) return Fail("dialog " + std::to_string(dialog.id) + " defined twice");
    dialog.title = t[2].text;
    if (!Geometry(t, 3, dialog.x, dialog.y, dialog.cx, dialog.cy)) return false;
    std::string what;
    if (!ReadStyles(t, 7, &kDialogFlags, &kCommonValues, dialog.style, what)) return Fail(what);

    std::vector<Token> line;
    while (NextLine(line)) {
      if (IsEnd(line)) {
        m_script.dialogs.emplace(dialog.id, std::move(dialog));
        return true;
      }
      ControlTemplate control;
      // Records the script line for messages raised later about this control.
      control.line = m_line;
      size_t pos = 0;
      // Two forms: control "ClassName" for a registered class, with fields from token 2, or a
      // standard class word, with fields from token 1.
      if (line[0].kind == TokenKind::Word && line[0].text == "control") {
        if (line.size() < 2 || line[1].kind != TokenKind::String || line[1].text.empty()) {
          return Fail("expected: control \"ClassName\" <id> \"text\" x y cx cy");
        }
        control.cls = line[1].text;
        control.custom = true;
        pos = 2;
      } else if (line[0].kind == TokenKind::Word && FindClass(line[0].text)) {
        control.cls = line[0].text;
        pos = 1;
      } else {
        // A misspelt class word such as "Pushbutton" lands here.
        return Fail("unknown control class '" + line[0].text + "'");
      }
      if (line.size() < pos + 2 || line[pos].kind != TokenKind::Number || line[pos + 1].kind != TokenKind::String) {
        return Fail("expected: " + control.cls + " <id> \"text\" x y cx cy [styles]");
      }
      if (!Id(line[pos].number, control.id, "control")) return false;
      control.text = line[pos + 1].text;
      if (!Geometry(line, pos + 2, control.x, control.y, control.cx, control.cy)) return false;
      // Styles follow the id, the text and the four geometry numbers.
      if (!CheckStyles(control.cls, control.custom, line, pos + 6, control.style, what)) return Fail(what);
      if (control.cls == "combobox") {
        // The bools add as 0 or 1: "dropdown dropdownlist" gives 2 and fails, while giving none is
        // allowed.
        const int kinds = control.style.Has("simple") + control.style.Has("dropdown") + control.style.Has("dropdownlist");
        if (kinds > 1) return Fail("a combobox is one of simple, dropdown or dropdownlist");
      }
      dialog.controls.push_back(std::move(control));
    }
    return m_failed ? false : Fail("dialog without end");
  }

  std::string_view m_text;
  std::string_view m_fileName;
  ResourceScript& m_script;
  std::string& m_error;
  size_t m_pos = 0;
  int m_line = 0;
  bool m_failed = false;
};

}  // namespace

// A linear, exact-match search of the flags in the order they were written.
bool StyleSet::Has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::optional<std::string> StyleSet::Value(std::string_view key) const {
  const auto it = values.find(std::string(key));
  if (it == values.end()) return std::nullopt;
  return it->second;
}

// Example: style=0x10 gives 16; font="8.Helvetica" gives nullopt because ParseNumber rejects it.
std::optional<long> StyleSet::Number(std::string_view key) const {
  const auto value = Value(key);
  long n = 0;
  if (!value || !ParseNumber(*value, n)) return std::nullopt;
  return n;
}

bool ParseResourceScript(std::string_view text, std::string_view fileName, ResourceScript& script,
                         std::string& error) {
  // The script is not cleared, so calls for several files add to one script, and an id already
  // defined by an earlier file fails as defined twice.
  Parser parser(text, fileName, script, error);
  return parser.Run();
}

bool ParseStyles(std::string_view text, std::string_view cls, StyleSet& styles, std::string& error) {
  std::vector<Token> tokens;
  if (!Tokenize(text, tokens, error)) return false;
  // The whole text is read as one line, and '#' ends it. Any class that is not standard is checked
  // as a registered class, so only common words and "style=" pass.
  return CheckStyles(cls, !IsStandardControlClass(cls), tokens, 0, styles, error);
}

bool IsStandardControlClass(std::string_view cls) { return FindClass(cls) != nullptr; }

}  // namespace gw
