/*
 * Checks the parser for resource scripts, a line-based text format. It holds strings, bitmap, icon
 * and help file names, menus, accelerator tables and dialogs whose controls carry style words.
 * ParseOk parses one text under the name t.gwr and reports the error if it fails. The
 * parameterized suite feeds in broken scripts and requires each error to name the file and contain
 * an expected fragment. Parsing into the same script twice adds to it, so ids clash across files.
 * ParseStyles checks the style words of a control class on their own.
 */
#include "platform/gui/ResourceScript.h"

#include <ostream>

#include <gtest/gtest.h>

namespace gw {
namespace {

// It uses EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
// value. A failure still shows the error and returns whatever was parsed.
ResourceScript ParseOk(std::string_view text) {
  ResourceScript script;
  std::string error;
  EXPECT_TRUE(ParseResourceScript(text, "t.gwr", script, error)) << error;
  return script;
}

TEST(ResourceScript, ReadsEveryKindOfStatement) {
  // A raw string, so the backslashes and quotes reach the parser as written.
  const ResourceScript s = ParseOk(R"(
# comment line
strings
  900 "Version 10.1"   # trailing comment
  1000 "Line one\n\nLine \"two\"\\"
end
bitmap 150 "bitmaps/150.png"
icon 0x258 "icons/600.png"
help 100 "help/main.html"
menu 100
  submenu 200 "~Options"
    item 201 "~Server Setup..." disabled
    separator
    item 204 "E~xit" checked
  end
end
accelerators 100
  F5 203
  Ctrl+S 502 help
end
dialog 102 "About" 0 0 160 90 titlebar sysmenu dlgborder font="8.Helvetica"
  static -1 "Gridwarden" 10 60 140 8 center
  pushbutton 1 "OK" 60 8 40 14 default
  control "DialGauge" 297 "" 10 10 38 115 style=1
end
)");
  EXPECT_EQ(s.strings.at(900), "Version 10.1");
  EXPECT_EQ(s.strings.at(1000), "Line one\n\nLine \"two\"\\");
  EXPECT_EQ(s.bitmaps.at(150), "bitmaps/150.png");
  // Ids can be hexadecimal, so 0x258 is stored as 600.
  EXPECT_EQ(s.icons.at(600), "icons/600.png");
  EXPECT_EQ(s.help.at(100), "help/main.html");

  const MenuTemplate& menu = s.menus.at(100);
  ASSERT_EQ(menu.items.size(), 1u);
  const MenuItemTemplate& options = menu.items[0];
  // A submenu holds the items up to its own end, and the second end closes the menu.
  EXPECT_EQ(options.kind, MenuItemTemplate::Kind::Submenu);
  EXPECT_EQ(options.text, "~Options");
  ASSERT_EQ(options.items.size(), 3u);
  EXPECT_TRUE(options.items[0].style.Has("disabled"));
  EXPECT_EQ(options.items[1].kind, MenuItemTemplate::Kind::Separator);
  EXPECT_EQ(options.items[2].id, 204);
  EXPECT_TRUE(options.items[2].style.Has("checked"));

  const AcceleratorTable& keys = s.accelerators.at(100);
  ASSERT_EQ(keys.keys.size(), 2u);
  // Keys keep their written form, here "Ctrl+S", and words after the command become styles.
  EXPECT_EQ(keys.keys[1].key, "Ctrl+S");
  EXPECT_EQ(keys.keys[1].command, 502);
  EXPECT_TRUE(keys.keys[1].style.Has("help"));

  const DialogTemplate& d = s.dialogs.at(102);
  EXPECT_EQ(d.title, "About");
  EXPECT_EQ(d.cx, 160);
  EXPECT_EQ(d.cy, 90);
  EXPECT_EQ(d.style.Value("font"), "8.Helvetica");
  EXPECT_TRUE(d.style.Has("sysmenu"));
  // The custom control given by class name counts among the three.
  ASSERT_EQ(d.controls.size(), 3u);
  // -1 is kept as the 16-bit value 0xFFFF, and 70000 in the error cases is rejected as out of
  // range.
  EXPECT_EQ(d.controls[0].id, 0xFFFF);  // -1, the id of unnamed statics
  EXPECT_TRUE(d.controls[0].style.Has("center"));
  EXPECT_TRUE(d.controls[1].style.Has("default"));
  EXPECT_TRUE(d.controls[2].custom);
  EXPECT_EQ(d.controls[2].cls, "DialGauge");
  // A style written as name=value is read back by Number.
  EXPECT_EQ(d.controls[2].style.Number("style"), 1);
  EXPECT_EQ(d.controls[2].cy, 115);
}

struct BadScript {
  const char* text;
  const char* expected;  // part of the error
};

// Tells gtest to print each case by its expected fragment.
void PrintTo(const BadScript& bad, std::ostream* out) { *out << '"' << bad.expected << '"'; }

class ResourceScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ResourceScriptErrors, AreReportedWithFileAndLine) {
  ResourceScript script;
  std::string error;
  EXPECT_FALSE(ParseResourceScript(GetParam().text, "bad.gwr", script, error));
  // The message starts with the file name and a colon, as in "b.gwr:1: ...".
  EXPECT_NE(error.find("bad.gwr:"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Each case breaks one rule: an unknown keyword, a block without end, a bad string, a duplicate or
// out-of-range id, or a file name that is not relative. Others use a misspelled or wrong control
// class or style, a negative size, clashing styles, missing fields, a malformed number or a stray
// character.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceScriptErrors,
    ::testing::Values(BadScript{"window 1", "unknown statement"},
                      BadScript{"strings\n 1 \"a\"\n", "strings without end"},
                      BadScript{"strings\n 1 \"a\n end", "closing quote"},
                      BadScript{"strings\n 1 \"a\\q\"\nend", "unknown escape"},
                      BadScript{"strings\n 1 \"a\"\n 1 \"b\"\nend", "defined twice"},
                      BadScript{"strings\n 70000 \"a\"\nend", "out of range"},
                      BadScript{"bitmap 1 \"../etc/passwd\"", "relative"},
                      BadScript{"bitmap 1 \"/abs.png\"", "relative"},
                      BadScript{"dialog 1 \"T\" 0 0 10 10\n  pushbuton 1 \"OK\" 0 0 1 1\nend", "unknown control class"},
                      BadScript{"dialog 1 \"T\" 0 0 10 10\n  pushbutton 1 \"OK\" 0 0 1 1 defualt\nend", "unknown style 'defualt'"},
                      BadScript{"dialog 1 \"T\" 0 0 10 10\n  static 1 \"x\" 0 0 1 1 limit=3\nend", "unknown style 'limit='"},
                      BadScript{"dialog 1 \"T\" 0 0 10 10\n  entryfield 1 \"\" 0 0 1 1 limit=\nend", "without a value"},
                      BadScript{"dialog 1 \"T\" 0 0 10 -10\nend", "negative size"},
                      BadScript{"dialog 1 \"T\" 0 0 10 10\n  combobox 1 \"\" 0 0 1 1 simple dropdownlist\nend", "one of"},
                      BadScript{"dialog 1 \"T\" 0 0 10\nend", "<x> <y> <cx> <cy>"},
                      BadScript{"menu 5\n  item 1 \"a\" bold\nend", "unknown style 'bold'"},
                      BadScript{"menu 5\n  submenu 1 \"a\"\n  item 2 \"b\"\nend", "menu without end"},
                      BadScript{"accelerators 5\n  F5\nend", "<key> <command>"},
                      BadScript{"strings\n 12ab \"x\"\nend", "bad number"},
                      BadScript{"dialog 1 \"T\" 0 0 10 10 $\nend", "unexpected character"}));

TEST(ResourceScript, TheSameIdTwiceAcrossFilesIsAnError) {
  ResourceScript script;
  std::string error;
  ASSERT_TRUE(ParseResourceScript("dialog 7 \"A\" 0 0 1 1\nend\n", "a.gwr", script, error));
  EXPECT_FALSE(ParseResourceScript("dialog 7 \"B\" 0 0 1 1\nend\n", "b.gwr", script, error));
  EXPECT_NE(error.find("b.gwr:1: dialog 7 defined twice"), std::string::npos) << error;
}

TEST(ResourceScript, StylesOfCodeCreatedControlsAreCheckedToo) {
  StyleSet styles;
  std::string error;
  // Style words are checked per class, so an entry field accepts readonly and limit=11 but not
  // wordbreak.
  EXPECT_TRUE(ParseStyles("readonly limit=11", "entryfield", styles, error)) << error;
  EXPECT_EQ(styles.Number("limit"), 11);
  EXPECT_TRUE(styles.Has("readonly"));
  EXPECT_FALSE(ParseStyles("wordbreak", "entryfield", styles, error));
  // A registered class takes the common words and a numeric style.
  StyleSet custom;
  // A registered class takes common words such as hidden and a numeric style, here hex 0x4 read as
  // 4, but not center.
  EXPECT_TRUE(ParseStyles("style=0x4 hidden", "DialGauge", custom, error)) << error;
  EXPECT_EQ(custom.Number("style"), 4);
  EXPECT_FALSE(ParseStyles("center", "DialGauge", custom, error));
}

}  // namespace
}  // namespace gw
