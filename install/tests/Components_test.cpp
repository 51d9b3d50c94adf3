// Components, the space figures and their formatting.
#include "install/Components.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace gw::install {
namespace {

// Names match in any letter case, and a trailing path part still selects, so "client/help" gives
// Client; a leading slash, a cut-short name, an empty name or an unknown folder selects nothing.
TEST(Components, FolderNamesSelectComponentsIgnoringCase) {
  const std::vector<std::pair<std::string, std::optional<Component>>> cases = {
      {"Client", Component::Client},     {"CLIENT", Component::Client},   {"client/help", Component::Client},
      {"SERVER", Component::Server},     {"Shutdown", Component::Shutdown}, {"drivers", Component::Drivers},
      {"DOCUMENT", Component::Document}, {"NETCHIME", std::nullopt},    {"Clien", std::nullopt},
      {"", std::nullopt},                {"/Client", std::nullopt},
  };
  for (const auto& [folder, component] : cases) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ComponentOfDirectory(folder), component);
  }
}

TEST(Components, BytesAreGroupedByThousands) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 bytes"},           {7, "7 bytes"},
      {999, "999 bytes"},       {1000, "1,000 bytes"},
      {28598, "28,598 bytes"},  {300000, "300,000 bytes"},
      {4029836, "4,029,836 bytes"}, {1234567890123ULL, "1,234,567,890,123 bytes"},
  };
  // Digits are grouped in threes from the right, so 4029836 becomes "4,029,836 bytes"; the last
  // case exceeds 32 bits.
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatBytes(value), text);
}

TEST(Components, SpaceRequiredIsTheBasePlusTheSelectedComponentsAndTheDocumentation) {
  // The first figure is Client's and the last the documentation's, as the expectations below show;
  // the 300000 base comes from SpaceRequired itself.
  const ComponentSizes sizes = {1809874, 1359033, 279608, 28598, 15000000};
  // A fresh selection has every component selected, which the first expectation relies on.
  ComponentSelection selection;
  // Every component: the sum, not a stored figure.
  EXPECT_EQ(SpaceRequired(selection, sizes), 300000u + 1809874 + 1359033 + 279608 + 28598 + 15000000);
  selection.Flip(Component::Client);
  EXPECT_FALSE(selection.Selected(Component::Client));
  EXPECT_EQ(SpaceRequired(selection, sizes), 300000u + 1359033 + 279608 + 28598 + 15000000);
  // Clearing each choosable component by index leaves only the documentation.
  for (int i = 0; i < kChoosableComponents; ++i) selection.Set(static_cast<Component>(i), false);
  EXPECT_FALSE(selection.AnySelected());
  // The documentation comes along with any choice.
  EXPECT_EQ(SpaceRequired(selection, sizes), 300000u + 15000000);
  // The documentation cannot be left out.
  selection.Set(Component::Document, false);
  // Clearing the documentation is ignored, so it stays selected.
  EXPECT_TRUE(selection.Selected(Component::Document));
  // SelectAll restores the choosable components after they were all cleared.
  selection.SelectAll();
  EXPECT_TRUE(selection.Selected(Component::Drivers));
  EXPECT_TRUE(selection.Selected(Component::Client));
}

TEST(Components, AChoiceThatDoesNotFitIsRefusedWithTheFigures) {
  // A need equal to the free space fits, since only a larger need is refused here.
  EXPECT_FALSE(SpaceProblem("/opt/gridwarden", 1000, 1000).has_value());
  EXPECT_FALSE(SpaceProblem("/opt/gridwarden", 1000, std::nullopt).has_value());  // unknown: not refused
  EXPECT_EQ(SpaceProblem("/opt/gridwarden", 4029836, 1000).value_or(""),
            "The components you have chosen need 4,029,836 bytes, but only 1,000 bytes are free where "
            "/opt/gridwarden is. Choose fewer components, or another directory, or make room first.");
}

TEST(Components, FreeSpaceIsMeasuredAtTheNearestExistingFolder) {
  test::TempDir dir;
  struct statvfs info {};
  // The reference is measured on the existing temporary folder, because FreeSpace is asked about a
  // path below it that does not exist yet.
  ASSERT_EQ(::statvfs(dir.Path().c_str(), &info), 0);
  const auto free = FreeSpace(dir.File("not/yet/there"));
  ASSERT_TRUE(free.has_value());
  // Blocks available to unprivileged users times the fragment size, multiplied in 64 bits.
  const std::uint64_t expected = std::uint64_t(info.f_bavail) * info.f_frsize;
  // The file system is shared: allow for what others write meanwhile.
  EXPECT_NEAR(static_cast<double>(*free), static_cast<double>(expected), 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace gw::install
