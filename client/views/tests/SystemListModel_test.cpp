/*
 * Tests SystemListModel against settings files written to a temporary folder. Load reads the
 * numbered Server/Desc keys of the [System List] section into rows. InitialRow, EditDescription,
 * Delete and Append work on those rows, and edits set Modified. Save rewrites the section from the
 * rows only when something changed, and leaves the file as it was when it fails. A last test
 * traces the pure column-width function.
 */
#include "client/views/SystemListModel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gw::SystemListEntry;
using gw::SystemListModel;

// Three rows: one with an empty description and one named by address. Sections stand before and
// after the list, so a save can be checked to keep its neighbours.
constexpr const char* kFile =
    "[Application]\nServer Name=ALPHA\n\n[System List]\nServer0=ALPHA\nDesc0=first\nServer1=beta\nDesc1=\n"
    "Server2=10.1.0.20\nDesc2=by address\n\n[ALPHA]\nConnect Port=63333\n";

TEST(SystemListModel, LoadsUpToTheFirstEmptyServer) {
  gw::test::TempDir dir;
  // Keys match whatever their letter case. Loading stops at the empty Server2, so Desc2 and
  // Server3 after the gap are never read.
  const std::string file = dir.Write("client.ini",
                                     "[System List]\nserver0=ALPHA\nDESC0=first\nServer1=beta\nServer2=\n"
                                     "Desc2=ignored\nServer3=after the gap\n");
  SystemListModel model;
  model.Load(file);
  EXPECT_EQ(model.Rows(), (std::vector<SystemListEntry>{{"ALPHA", "first"}, {"beta", ""}}));
  EXPECT_FALSE(model.Modified());
}

TEST(SystemListModel, TheFirstSelectionByCaseBlindNameOrTheFirstRow) {
  SystemListModel model;
  model.SetRows({{"ALPHA", ""}, {"beta", ""}, {"Gamma", ""}});
  const std::string beta = "BETA";
  const std::string none = "delta";
  // A name is looked up case-blind ("BETA" finds "beta" at row 1), and a name with no match gives
  // -1 even though rows exist.
  EXPECT_EQ(model.InitialRow(&beta), 1);
  EXPECT_EQ(model.InitialRow(&none), -1);
  // With no name the first row is chosen, and an empty list gives -1 either way.
  EXPECT_EQ(model.InitialRow(nullptr), 0);
  model.SetRows({});
  EXPECT_EQ(model.InitialRow(nullptr), -1);
  EXPECT_EQ(model.InitialRow(&beta), -1);
}

TEST(SystemListModel, EditsDeletionsAndAdditionsMarkTheListChanged) {
  SystemListModel model;
  model.SetRows({{"ALPHA", "a"}, {"beta", "b"}, {"Gamma", "c"}});
  // A row in range returns true even when its text is the same; only row 3, past the end, fails.
  EXPECT_TRUE(model.EditDescription(0, "a"));
  EXPECT_FALSE(model.Modified()) << "the same text changes nothing";
  EXPECT_FALSE(model.EditDescription(3, "x"));
  EXPECT_TRUE(model.EditDescription(2, "see"));
  EXPECT_TRUE(model.Modified());

  // Deleting row 1 of three leaves row 0 selected, and deleting the last remaining row returns -1.
  EXPECT_EQ(model.Delete(1), 0);
  EXPECT_EQ(model.Rows(), (std::vector<SystemListEntry>{{"ALPHA", "a"}, {"Gamma", "see"}}));
  EXPECT_EQ(model.Delete(-1), 0) << "with no row selected the first goes";
  EXPECT_EQ(model.Rows(), (std::vector<SystemListEntry>{{"Gamma", "see"}}));
  EXPECT_EQ(model.Delete(0), -1) << "the list is empty: Delete is disabled";
  EXPECT_EQ(model.Delete(0), -1);
  EXPECT_TRUE(model.Rows().empty());
  model.Append({"delta", "d"});
  EXPECT_EQ(model.Rows(), (std::vector<SystemListEntry>{{"delta", "d"}}));
}

TEST(SystemListModel, SavingRewritesTheSectionOnceAndOnlyWhenChanged) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", kFile);
  SystemListModel model;
  model.Load(file);
  ASSERT_EQ(model.Rows().size(), 3u);
  // Unchanged: the file is not touched.
  EXPECT_TRUE(model.Save(file));
  EXPECT_EQ(dir.Read("client.ini"), kFile);

  EXPECT_EQ(model.Delete(0), 0);
  model.Append({"gamma", "new"});
  EXPECT_TRUE(model.Save(file));
  // The rows are renumbered from 0 in their new order, and the other sections keep their keys.
  EXPECT_EQ(dir.Read("client.ini"),
            "\n[Application]\nServer Name=ALPHA\n\n[System List]\nServer0=beta\nDesc0=\nServer1=10.1.0.20\n"
            "Desc1=by address\nServer2=gamma\nDesc2=new\n\n[ALPHA]\nConnect Port=63333\n");
}

TEST(SystemListModel, DeletingEveryRowLeavesTheSectionWithoutKeys) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", kFile);
  SystemListModel model;
  model.Load(file);
  while (model.Delete(0) != -1) {
  }
  ASSERT_TRUE(model.Save(file));
  EXPECT_EQ(gw::ReadSystemList(file), std::vector<SystemListEntry>{});
  const std::string text = dir.Read("client.ini");
  // The emptied section keeps its header, followed straight by the blank line and the next
  // section.
  EXPECT_NE(text.find("[System List]\n\n[ALPHA]"), std::string::npos) << text;
  EXPECT_EQ(text.find("Server0"), std::string::npos) << text;
  EXPECT_EQ(text.find("Desc"), std::string::npos) << text;
  EXPECT_NE(text.find("[ALPHA]\nConnect Port=63333"), std::string::npos) << text;
}

TEST(SystemListModel, AFailedSaveLeavesTheFileAsItWas) {
  gw::test::TempDir dir;
  const std::string file = dir.Write("client.ini", kFile);
  SystemListModel model;
  model.Load(file);
  // A name with a newline would add a forged key line, so Save refuses it and returns false.
  model.Append({"bad\nServer9=forged", ""});
  EXPECT_FALSE(model.Save(file));
  EXPECT_EQ(dir.Read("client.ini"), kFile);
  // A file that does not exist also fails.
  EXPECT_FALSE(model.Save(dir.File("missing.ini")));
}

TEST(SystemListModel, ColumnWidths) {
  // System gets a third of the visible width less 34 (wide screens) or 22; Description the rest
  // less 1.
  EXPECT_EQ(gw::SystemListColumnWidths(334, 1024), (gw::SystemListWidths{100, 199}));
  EXPECT_EQ(gw::SystemListColumnWidths(322, 800), (gw::SystemListWidths{100, 199}));
  EXPECT_EQ(gw::SystemListColumnWidths(335, 801), (gw::SystemListWidths{100, 200}));
}

}  // namespace
