/*
 * Checks NotebookState, which plans page changes for a notebook of four pages (0 Summary, 1
 * Variables, 2 Events, 3 Alarms) without acting on them itself. The summary section's pages depend
 * on the server mode. The state keeps the current page, the summary layout and the mode the pages
 * were made for. ShowPage, PageSelected and SetDisplayMode each return a plan that tells the
 * caller what to show, rebuild, refresh, clear or write. Pages 0 to 3 can be shown only after
 * SetPagesMade.
 */
#include "client/views/NotebookState.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using gw::NotebookState;
using gw::PageKind;

// Mode 0 gives three summary pages, one per layout, and only the first carries true and the title.
// Every other mode, negative ones included, gives a single Picture page.
TEST(NotebookState, TheSummarySectionFollowsTheServerMode) {
  EXPECT_EQ(gw::SummarySection(0), (std::vector<gw::PageSpec>{{PageKind::SummaryVertical, true, "Summary"},
                                                               {PageKind::SummaryHorizontal, false, ""},
                                                               {PageKind::SummaryAnalog, false, ""}}));
  for (int mode : {1, 2, -1}) {
    EXPECT_EQ(gw::SummarySection(mode), (std::vector<gw::PageSpec>{{PageKind::Picture, true, "Summary"}})) << mode;
  }
  EXPECT_EQ(gw::ListPages(), (std::vector<gw::PageSpec>{{PageKind::Variables, true, "Variables"},
                                                         {PageKind::Events, true, "Events"},
                                                         {PageKind::Alarms, true, "Alarms"}}));
  EXPECT_EQ(gw::MajorTabSize(6, 2, 14), (gw::TabSize{120, 32}));
}

// Each case: the state before (current page, layout, built mode), the page asked for and the
// server mode now; what the plan says and what is current afterwards.
struct ShowCase {
  const char* name;
  int current;
  // The summary layout: 1 vertical, 2 horizontal, 3 analog. It picks the summary page only in mode
  // 0.
  int layout;
  // The server mode the pages were made for; a different mode at ShowPage asks for the summary to
  // be rebuilt.
  int builtMode;
  int page;
  int mode;
  bool accepted;
  bool outOfRange;
  bool unchanged;
  bool rebuild;
  std::optional<PageKind> show;
  bool clearNewAlarms;
  // -1 means that no page is current.
  int currentAfter;
};

TEST(NotebookState, ShowPageByTable) {
  const ShowCase cases[] = {
      {"summary, vertical", -1, 1, 0, 0, 0, true, false, false, false, PageKind::SummaryVertical, false, 0},
      {"summary, analog layout", -1, 3, 0, 0, 0, true, false, false, false, PageKind::SummaryAnalog, false, 0},
      {"summary of a contact-closure UPS", -1, 2, 1, 0, 1, true, false, false, false, PageKind::Picture, false, 0},
      {"variables", 0, 1, 0, 1, 0, true, false, false, false, PageKind::Variables, false, 1},
      {"events", 0, 1, 0, 2, 0, true, false, false, false, PageKind::Events, false, 2},
      {"alarms clear the new-alarms flag", 1, 1, 0, 3, 0, true, false, false, false, PageKind::Alarms, true, 3},
      {"none", 2, 1, 0, -1, 0, true, false, false, false, std::nullopt, false, -1},
      {"the page shown already", 2, 1, 0, 2, 0, true, false, true, false, std::nullopt, false, 2},
      {"another server's mode rebuilds", 1, 1, 0, 0, 1, true, false, false, true, PageKind::Picture, false, 0},
      {"a mode change rebuilds on any page", 0, 2, 1, 1, 0, true, false, false, true, PageKind::Variables, false, 1},
      {"page 4 is refused", 1, 1, 0, 4, 0, false, true, false, false, std::nullopt, false, 1},
      {"page -2 is refused", 1, 1, 0, -2, 0, false, true, false, false, std::nullopt, false, 1},
      {"a huge page is refused", 0, 1, 0, 1 << 30, 0, false, true, false, false, std::nullopt, false, 0},
  };
  // The rebuild flag turns on whenever the asked mode differs from the built one, whatever page is
  // asked for. Pages outside -1 to 3 are refused and the current page stays. Asking for the
  // current page again shows nothing.
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.name);
    NotebookState state(c.layout);
    state.SetPagesMade(c.builtMode);
    // The starting page is reached with the built mode, so the setup itself never triggers a
    // rebuild.
    if (c.current != -1) {
      ASSERT_TRUE(state.ShowPage(c.current, c.builtMode).accepted);
    }
    const NotebookState::ShowPlan plan = state.ShowPage(c.page, c.mode);
    EXPECT_EQ(plan.accepted, c.accepted);
    EXPECT_EQ(plan.outOfRange, c.outOfRange);
    EXPECT_EQ(plan.unchanged, c.unchanged);
    EXPECT_EQ(plan.rebuildSummary, c.rebuild);
    EXPECT_EQ(plan.show, c.show);
    EXPECT_EQ(plan.clearNewAlarms, c.clearNewAlarms);
    EXPECT_EQ(state.CurrentPage(), c.currentAfter);
  }
}

// Before SetPagesMade, pages 0 to 3 are refused without being out of range, while -1 is still
// accepted.
TEST(NotebookState, BeforeThePagesAreMadeOnlyNoPageCanBeShown) {
  NotebookState state;
  for (int page = 0; page <= 3; ++page) {
    const auto plan = state.ShowPage(page, 0);
    EXPECT_FALSE(plan.accepted) << page;
    EXPECT_FALSE(plan.outOfRange) << page;
  }
  EXPECT_TRUE(state.ShowPage(-1, 0).accepted);
  EXPECT_EQ(state.CurrentPage(), -1);
  // The mode the pages were built for is the one they were made with, never a rebuild.
  state.SetPagesMade(1);
  const auto plan = state.ShowPage(0, 1);
  EXPECT_FALSE(plan.rebuildSummary);
  EXPECT_EQ(plan.show, PageKind::Picture);
}

TEST(NotebookState, TurningThePagesFollowsWhatTheUserChose) {
  struct Case {
    std::optional<PageKind> kind;
    int current;
    int layout;
    bool clear;
    bool write;
  };
  // Starting from layout 1 on Summary each time.
  const Case cases[] = {
      {PageKind::SummaryHorizontal, 0, 2, false, true}, {PageKind::SummaryAnalog, 0, 3, false, true},
      {PageKind::SummaryVertical, 0, 1, false, false},  {PageKind::Picture, 0, 1, false, false},
      {PageKind::Variables, 1, 1, false, false},        {PageKind::Events, 2, 1, false, false},
      {PageKind::Alarms, 3, 1, true, false},            {std::nullopt, -1, 1, false, false},
  };
  for (const Case& c : cases) {
    NotebookState state(1);
    state.SetPagesMade(0);
    ASSERT_TRUE(state.ShowPage(0, 0).accepted);
    // The page the user turned to is refreshed as given. Choosing the horizontal or analog summary
    // sets layout 2 or 3 and asks to write it; vertical from layout 1 leaves nothing to write, and
    // Picture leaves the layout alone.
    const auto plan = state.PageSelected(c.kind);
    EXPECT_EQ(plan.refresh, c.kind);
    EXPECT_EQ(state.CurrentPage(), c.current);
    EXPECT_EQ(state.SummaryLayout(), c.layout);
    EXPECT_EQ(plan.clearNewAlarms, c.clear);
    EXPECT_EQ(plan.writeLayout, c.write);
  }
}

// SetDisplayMode accepts 1 to 3 and stores the layout on any page. It asks for a reshow only while
// Summary is current, and for a write only when the layout changes.
TEST(NotebookState, SetDisplayModeStoresAndReshowsOnlyOnSummary) {
  NotebookState state(1);
  state.SetPagesMade(0);
  ASSERT_TRUE(state.ShowPage(2, 0).accepted);
  // With 3 while the Events page is shown: nothing visible changes...
  auto plan = state.SetDisplayMode(3);
  EXPECT_TRUE(plan.accepted);
  EXPECT_FALSE(plan.reshow);
  EXPECT_TRUE(plan.writeLayout);
  EXPECT_EQ(state.CurrentPage(), 2);
  // ...and turning to Summary later shows the analog page.
  EXPECT_EQ(state.ShowPage(0, 0).show, PageKind::SummaryAnalog);

  // Summary has been current since the ShowPage above, so this change reshows it.
  plan = state.SetDisplayMode(2);
  EXPECT_TRUE(plan.reshow);
  EXPECT_TRUE(plan.writeLayout);
  EXPECT_EQ(state.SummaryLayout(), 2);

  plan = state.SetDisplayMode(2);
  EXPECT_FALSE(plan.reshow);
  EXPECT_FALSE(plan.writeLayout);

  for (int bad : {0, 4, -1}) {
    plan = state.SetDisplayMode(bad);
    EXPECT_FALSE(plan.accepted);
    EXPECT_EQ(state.SummaryLayout(), 2);
  }
}

}  // namespace
