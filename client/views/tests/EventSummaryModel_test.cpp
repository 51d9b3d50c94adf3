// The Event Summary's columns, row marks from action masks, requests, the event the manager
// opens and the column titles in another language.
#include "client/views/EventSummaryModel.h"

#include "TestSupport.h"
#include "ViewTables.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

namespace {

// Marks of columns 2 to 8 as a text: "1" marked, "0" blank, in grid order (Broadcast, O/S
// Shutdown, UPS Shutdown, Remote Shutdown, the hidden trap column, Paging, Execute Command).
std::string MarkText(std::string_view mask) {
  std::string text;
  for (const bool mark : gw::EventSummaryMarks(mask)) text += mark ? '1' : '0';
  return text;
}

TEST(EventSummaryModel, ActionMasksAndTheirMarks) {
  struct Case {
    const char* mask;
    const char* marks;
  };
  const Case cases[] = {
      {"", "0000000"},           // the mask has not arrived
      {"10010001", "1100000"},   // 1st, 4th and 8th: Broadcast and O/S Shutdown only
      {"1000000", "1000000"},    // Broadcast
      {"0100000", "0000010"},    // Paging
      {"0010000", "0000001"},    // Execute Command
      {"0001000", "0100000"},    // O/S Shutdown
      {"0000100", "0010000"},    // UPS Shutdown
      {"0000010", "0001000"},    // Remote Shutdown
      {"0000001", "0000100"},    // the trap flag, in its hidden column
      {"11111111", "1111111"},
      {"00000001", "0000000"},   // the eighth character is never shown
      {"000000011111", "0000000"},  // nor anything after it
      {"111", "1000011"},        // a short mask: the missing characters leave their columns blank
      {"1", "1000000"},
      {"2x1 1-1", "0010101"},    // only "1" marks
  };
  for (const Case& c : cases) EXPECT_EQ(MarkText(c.mask), c.marks) << c.mask;
}

TEST(EventSummaryModel, EightColumnsWithTheSeventhInvisible) {
  const auto& columns = gw::EventSummaryColumnTable();
  ASSERT_EQ(columns.size(), 8u);
  const char* titles[] = {"Event", "Broadcast", "O/S\nShutdown", "UPS\nShutdown", "Remote\nShutdown",
                          nullptr, "Paging", "Execute\nCommand"};
  const int characters[] = {-1, 0, 3, 4, 5, 6, 1, 2};
  for (std::size_t c = 0; c < columns.size(); ++c) {
    EXPECT_EQ(columns[c].title == nullptr, titles[c] == nullptr) << c;
    if (titles[c]) {
      EXPECT_STREQ(columns[c].title, titles[c]) << c;
    }
    EXPECT_EQ(columns[c].maskCharacter, characters[c]) << c;
    EXPECT_EQ(columns[c].visible, c != 5) << c;
  }
}

TEST(EventSummaryModel, RowsOfTheEventTable) {
  gw::ClientTables tables;
  gw::test::AddEvent(tables, "On Battery", "On Utility", 2, 1, 3, 0).ActionMask = "11000000";
  gw::test::AddEvent(tables, "Low Battery", "Battery OK", 1, 1, 3, 1);  // no mask yet
  const auto first = gw::EventSummaryRowOf(tables, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->text, "On Battery");  // always the set text, whatever the state
  EXPECT_EQ(first->marks, gw::EventSummaryMarks("11"));
  const auto second = gw::EventSummaryRowOf(tables, 1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->text, "Low Battery");
  EXPECT_EQ(second->marks, gw::EventSummaryMarks(""));
  for (const std::int32_t outside : {-1, 2, 20, 1000}) EXPECT_FALSE(gw::EventSummaryRowOf(tables, outside)) << outside;
}

TEST(EventSummaryModel, OneMaskRequestPerEventFirstToLast) {
  gw::ClientTables tables;
  EXPECT_TRUE(gw::EventSummaryRequests(tables.events).empty());
  for (int i = 0; i < 3; ++i) gw::test::AddEvent(tables, "E" + std::to_string(i), "", 0, 0, 0, 0);
  EXPECT_EQ(gw::EventSummaryRequests(tables.events), (std::vector<std::string>{"511,0", "511,1", "511,2"}));
}

TEST(EventSummaryModel, TheEventTheManagerOpensOn) {
  struct Case {
    int selected;
    int rows;
    std::int32_t event;
  };
  const Case cases[] = {
      {3, 5, 2},   // the selected row's event
      {1, 5, 0},
      {5, 5, 4},
      {0, 5, 0},   // none selected: the first event
      {0, 0, -1},  // no events at all
      {1, 0, -1},
      {9, 5, 0},   // a row the grid does not have counts as none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gw::EventManagerEventFor(c.selected, c.rows), c.event) << c.selected << " of " << c.rows;
  }
}

TEST(EventSummaryModel, OnlyTheHiddenButtonsAreInert) {
  for (const int id : {249, 449, 197}) EXPECT_TRUE(gw::IsInertSummaryCommand(id)) << id;
  for (const int id : {1, 2, 273, 474, 479, 0}) EXPECT_FALSE(gw::IsInertSummaryCommand(id)) << id;
}

TEST(EventSummaryModel, TitlesAndEventTextsInAnotherLanguage) {
  gw::test::TempDir dir;
  dir.Write("client/client.lng", "[O/S\\NSHUTDOWN]\nFR=Arrêt\\nS.E.\n[BROADCAST]\nFR=Diffusion\n");
  dir.Write("Drivers/driver.lng", "[ON BATTERY]\nFR=Sur batterie\n");
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.File("client"));
  gw::SetClientLanguage("FR");
  gw::ClientTables tables;
  gw::test::AddEvent(tables, "On Battery", "On Utility", 2, 1, 3, 0);
  const std::string shutdown = gw::SummaryColumnTitle("O/S\nShutdown");
  const std::string broadcast = gw::SummaryColumnTitle("Broadcast");
  const std::string untranslated = gw::SummaryColumnTitle("UPS\nShutdown");
  const auto row = gw::EventSummaryRowOf(tables, 0);
  gw::SetClientLanguage("EN");
  const std::string english = gw::SummaryColumnTitle("Remote\nShutdown");
  SetTranslationFolder(folder);

  EXPECT_EQ(shutdown, "Arrêt\nS.E.");  // the translation's own line break
  EXPECT_EQ(broadcast, "Diffusion");
  EXPECT_EQ(untranslated, "UPS\nShutdown");
  EXPECT_EQ(english, "Remote\nShutdown");
  EXPECT_EQ(gw::SummaryColumnTitle(nullptr), "");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->text, "Sur batterie");  // through the driver's language file
}

TEST(EventSummaryModel, TheShippedLanguageFileTranslatesEveryTitleWithItsBreak) {
  std::string content;
  ASSERT_TRUE(gw::ReadTextFile(std::string(GW_RESOURCES_DIR) + "/gward/client.lng", content));
  gw::test::TempDir dir;
  dir.Write("client.lng", content);
  const std::string folder = TranslationFolder();
  SetTranslationFolder(dir.Path());
  for (const char* code : {"FR", "GE", "SP"}) {
    gw::SetClientLanguage(code);
    for (const auto& column : gw::EventSummaryColumnTable()) {
      if (!column.title) continue;
      const std::string title = gw::SummaryColumnTitle(column.title);
      EXPECT_NE(title, column.title) << code;
      EXPECT_FALSE(title.empty()) << code << " " << column.title;
      EXPECT_EQ(title.find('\\'), std::string::npos) << code << " " << title;
      const bool twoLines = std::string_view(column.title).find('\n') != std::string_view::npos;
      EXPECT_EQ(title.find('\n') != std::string::npos, twoLines) << code << " " << title;
    }
    for (const char* text : {"Event Summary", "Event Manager...", "Close", "Modify..."}) {
      EXPECT_NE(gw::TranslateClientText(text), text) << code;
    }
  }
  gw::SetClientLanguage("EN");
  SetTranslationFolder(folder);
}

}  // namespace
