// The viewer's titles, status texts, error texts and the font it starts with.
#include "viewer/ViewerTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gw::viewer {
namespace {

// TitleFor gives two texts, the frame title and the icon text, as the window test's frame and icon
// checks also show. For a path the frame title gets a prefix and the icon text is the bare path.
// When the argument is the window's own caption, both texts are that caption, with no prefix.
TEST(ViewerTexts, TitlesNameTheFileExceptForTheWindowTitleItself) {
  EXPECT_EQ(TitleFor("/home/op/readme.txt"), (TitleTexts{"VLEDIT - /home/op/readme.txt", "/home/op/readme.txt"}));
  EXPECT_EQ(TitleFor("Velmora Gridwarden Readme"),
            (TitleTexts{"Velmora Gridwarden Readme", "Velmora Gridwarden Readme"}));
}

TEST(ViewerTexts, TheLineCountChangesOnlyWhenTheLineDoes) {
  LineStatus status;
  EXPECT_EQ(status.Update(1, 3), "Line 1 of 3");
  EXPECT_EQ(status.Update(1, 4), std::nullopt);
  EXPECT_EQ(status.Update(2, 4), "Line 2 of 4");
  status.Forget();
  EXPECT_EQ(status.Update(2, 4), "Line 2 of 4");
}

// Every text ends with the number passed in. The save-open text also names the file and adds the
// system's description of that code after a colon.
TEST(ViewerTexts, MessagesCarryTheErrorNumber) {
  EXPECT_EQ(OpenErrorText(2), "An error occurred opening the file.  The return code was 2");
  EXPECT_EQ(SaveOpenErrorText("/home/gw/notes.txt", 13),
            "Error Saving File /home/gw/notes.txt, open failed with rc = 13: Permission denied");
  EXPECT_EQ(SaveAllocErrorText(12), "Error Saving File, malloc failed with rc = 12");
  EXPECT_EQ(SaveWriteErrorText(28), "Error Saving File, write failed with rc = 28");
  EXPECT_EQ(SaveAsErrorText(20), "Error Saving File As, stat failed with rc = 20");
  EXPECT_EQ(SaveCopyErrorText(28),
            "Error Saving File, its folder cannot be written and no copy of the old file could be kept, rc = 28. "
            "The file was left as it was.");
  EXPECT_EQ(KeptCopyText("/home/u/.cache/gridwarden/vledit/a.txt.7.old"),
            "The old contents of the file are kept in /home/u/.cache/gridwarden/vledit/a.txt.7.old.");
  EXPECT_EQ(SavingAsStatus("/tmp/a.txt"), "Saving File As /tmp/a.txt");
}

// StartFontText takes the stored profile value, if there is one, and returns it only when it
// parses as a font text. In every other case it returns the default, 8.Courier.
TEST(ViewerTexts, TheStartFontIsTheStoredOneWhenItIsAFontText) {
  // The rejected cases are no value, an empty value, no size, a zero or negative size, a size with
  // no face, an unknown attribute and a face name of 300 characters. Lists of known attributes of
  // any length are kept.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "8.Courier"},
      {"10.Helvetica", "10.Helvetica"},
      {"12.Times New Roman.Bold.Italic", "12.Times New Roman.Bold.Italic"},  // 30 characters
      {"", "8.Courier"},
      {"Courier", "8.Courier"},
      {"0.Courier", "8.Courier"},
      {"-3.Courier", "8.Courier"},
      {"10.", "8.Courier"},
      {"10.Courier.Bold.Shiny", "8.Courier"},
      // Longer values are read whole: a chosen font never loses an attribute or its face name.
      {"10.Helvetica.Bold.Italic.Underscore", "10.Helvetica.Bold.Italic.Underscore"},
      {"10.A Very Long Face Name Indeed For Sure", "10.A Very Long Face Name Indeed For Sure"},
      {"10." + std::string(300, 'x'), "8.Courier"},
  };
  // The streamed value names the failing case, and a missing value prints as "(none)".
  for (const auto& [stored, font] : cases) {
    EXPECT_EQ(StartFontText(stored), font) << stored.value_or("(none)");
  }
}

}  // namespace
}  // namespace gw::viewer
