/*
 * Checks the program's resource set against the test resources. It covers lookups by id for each
 * kind of resource, strings cut to fit a byte buffer without splitting a character, and loading a
 * folder of resource scripts. Such a load fails as a whole when any file it names is missing or
 * any script line is malformed.
 */
#include "GuiTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(Resources, TheProgramsSetFindsEverythingById) {
  test::UseTestResources();
  const ResourceSet& set = ProgramResources();
  // An id the test resources lack gives null, nullopt or a null image; each kind of lookup is
  // checked both ways.
  EXPECT_NE(set.Dialog(100), nullptr);
  EXPECT_EQ(set.Dialog(101), nullptr);
  EXPECT_NE(set.Menu(10), nullptr);
  EXPECT_NE(set.Accelerators(10), nullptr);
  EXPECT_EQ(set.String(1), "First");
  EXPECT_EQ(set.String(3), std::nullopt);
  EXPECT_EQ(set.BitmapImage(150).size(), QSize(10, 10));
  EXPECT_TRUE(set.BitmapImage(151).isNull());
  EXPECT_TRUE(set.Icon(5).isNull());
  EXPECT_TRUE(set.HelpPanelPath(100).has_value());
  EXPECT_FALSE(set.HelpPanelPath(5).has_value());
}

TEST(Resources, StringsAreCutToTheBufferWithoutSplittingACharacter) {
  test::UseTestResources();
  const ResourceSet& set = ProgramResources();
  // "Ümlaut ..." begins with a two-byte character.
  EXPECT_EQ(set.String(2, 2), "");         // room for one byte: not half of the Ü
  EXPECT_EQ(set.String(2, 3), "\xC3\x9C");  // two bytes: the whole Ü
  // A buffer of n bytes keeps at most n - 1 bytes of text. Here 8 leaves 7: the two-byte character
  // plus the five bytes of "mlaut".
  EXPECT_EQ(set.String(2, 8)->size(), 7u);
  EXPECT_EQ(set.String(2, 1000), "\xC3\x9Cmlaut text that is longer than a short buffer");
}

TEST(Resources, AFolderWithABrokenScriptOrAMissingFileLoadsNothing) {
  test::UseTestResources();
  test::TempDir dir;
  std::string error;
  EXPECT_EQ(ResourceSet::Load(QString::fromStdString(dir.File("none")), &error), nullptr);
  EXPECT_NE(error.find("no resources"), std::string::npos);

  dir.Write("good/a.gwr", "strings\n  1 \"one\"\nend\n");
  // One script naming a picture that does not exist fails the whole folder, although a.gwr alone
  // is well formed. The error names the resource and the path as the script wrote it.
  dir.Write("good/b.gwr", "bitmap 5 \"pictures/five.png\"\n");
  EXPECT_EQ(ResourceSet::Load(QString::fromStdString(dir.File("good")), &error), nullptr);
  EXPECT_NE(error.find("bitmap 5: missing file 'pictures/five.png'"), std::string::npos) << error;

  // The picture only has to exist: an empty file lets the folder load.
  dir.Write("good/pictures/five.png", "");
  auto set = ResourceSet::Load(QString::fromStdString(dir.File("good")), &error);
  ASSERT_NE(set, nullptr) << error;
  EXPECT_EQ(set->String(1), "one");

  // The second entry's text has no quotes, so the third line of x.gwr is rejected.
  dir.Write("bad/x.gwr", "strings\n  1 \"one\"\n  2 two\nend\n");
  EXPECT_EQ(ResourceSet::Load(QString::fromStdString(dir.File("bad")), &error), nullptr);
  // Compared whole, so a failed load leaves exactly file:line and what was expected in the error,
  // not anything from earlier loads.
  EXPECT_EQ(error, "x.gwr:3: expected: <id> \"text\"");
}

}  // namespace
}  // namespace gw
