/*
 * Tests the menu's pure logic without any window: MenuCommandFor maps a command id to an action
 * and, for display items, a page index; MenuItemStates turns the link mode, the server mode, the
 * login and a hasDialog callback into an enabled flag for each item; and DisplayMenuChecks gives
 * the check marks of the four display items for the page shown. Each check compares against fixed
 * ids in tables.
 */
#include "client/app/MainMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using gw::MenuAction;

TEST(MainMenu, CommandsByTable) {
  struct Case {
    int id;
    MenuAction action;
    int page;
  };
  // Ids 548, 550, 551 and 552 map to pages 0 to 3, so the page is not the id minus 548.
  const Case cases[] = {
      {547, MenuAction::Exit, -1},       {548, MenuAction::ShowPage, 0},    {550, MenuAction::ShowPage, 1},
      {551, MenuAction::ShowPage, 2},    {552, MenuAction::ShowPage, 3},    {577, MenuAction::LogOut, -1},
      {546, MenuAction::Help, -1},       {568, MenuAction::Help, -1},       {564, MenuAction::OpenDialog, -1},
      {567, MenuAction::OpenDialog, -1}, {575, MenuAction::OpenDialog, -1}, {565, MenuAction::OpenDialog, -1},
      {561, MenuAction::OpenDialog, -1}, {682, MenuAction::OpenDialog, -1}, {553, MenuAction::OpenDialog, -1},
      {555, MenuAction::OpenDialog, -1}, {556, MenuAction::OpenDialog, -1}, {557, MenuAction::OpenDialog, -1},
      {554, MenuAction::OpenDialog, -1}, {558, MenuAction::OpenDialog, -1}, {559, MenuAction::OpenDialog, -1},
      {560, MenuAction::OpenDialog, -1}, {572, MenuAction::OpenDialog, -1}, {569, MenuAction::OpenDialog, -1},
      // Push buttons of dialogs and the submenu titles are no commands of the menu.
      {1, MenuAction::None, -1},         {2, MenuAction::None, -1},         {402, MenuAction::None, -1},
      {539, MenuAction::None, -1},       {543, MenuAction::None, -1},       {549, MenuAction::None, -1},
  };
  for (const Case& c : cases) {
    const gw::MenuCommand command = gw::MenuCommandFor(c.id);
    EXPECT_EQ(command.action, c.action) << c.id;
    // The page is compared only for ShowPage, because other actions carry no page here.
    if (c.action == MenuAction::ShowPage) {
      EXPECT_EQ(command.page, c.page) << c.id;
    }
  }
}

// An id missing from the states records a failure and then counts as disabled, so a dropped item
// cannot pass a disabled check unnoticed.
bool Enabled(const std::vector<gw::MenuItemState>& states, int id) {
  const auto it = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.id == id; });
  EXPECT_NE(it, states.end()) << id;
  return it != states.end() && it->enabled;
}

TEST(MainMenu, EnabledStatesFollowLinkLoginModeAndTheDialogsBuilt) {
  const std::set<int> built{564, 567, 575, 553, 565};
  gw::MenuInputs in;
  // Only the five ids in `built` report a dialog, and this decides which dialog items may be
  // enabled.
  in.hasDialog = [&](int id) { return built.count(id) != 0; };

  in.tcpMode = true;
  auto states = gw::MenuItemStates(in);
  EXPECT_TRUE(Enabled(states, 564));
  EXPECT_TRUE(Enabled(states, 567));
  EXPECT_TRUE(Enabled(states, 548));
  EXPECT_TRUE(Enabled(states, 553));
  EXPECT_TRUE(Enabled(states, 575));
  EXPECT_FALSE(Enabled(states, 577));
  // An item whose dialog this build lacks stays disabled.
  for (int id : {561, 682, 555, 556, 557, 554, 558, 559, 560, 572, 569}) EXPECT_FALSE(Enabled(states, id)) << id;

  // Select System only over TCP.
  in.tcpMode = false;
  // With tcpMode off, 564 is disabled even though its dialog is built.
  EXPECT_FALSE(Enabled(gw::MenuItemStates(in), 564));

  // With a contact-closure UPS, "~Summary" and "~Graphs..." are disabled.
  in.serverMode = 1;
  states = gw::MenuItemStates(in);
  EXPECT_FALSE(Enabled(states, 548));
  EXPECT_FALSE(Enabled(states, 553));
  EXPECT_TRUE(Enabled(states, 565));

  // Log In and Log Out by the login.
  in.loggedIn = true;
  states = gw::MenuItemStates(in);
  EXPECT_FALSE(Enabled(states, 575));
  EXPECT_TRUE(Enabled(states, 577));

  // Nothing built: only the items of the application itself.
  gw::MenuInputs none;
  none.tcpMode = true;
  states = gw::MenuItemStates(none);
  EXPECT_FALSE(Enabled(states, 564));
  EXPECT_TRUE(Enabled(states, 548));
}

TEST(MainMenu, DisplayChecksMarkThePageShown) {
  using C = gw::MenuCheck;
  EXPECT_EQ(gw::DisplayMenuChecks(0), (std::vector<C>{{548, true}, {550, false}, {551, false}, {552, false}}));
  EXPECT_EQ(gw::DisplayMenuChecks(3), (std::vector<C>{{548, false}, {550, false}, {551, false}, {552, true}}));
  // A page of -1 leaves all four items unchecked.
  EXPECT_EQ(gw::DisplayMenuChecks(-1), (std::vector<C>{{548, false}, {550, false}, {551, false}, {552, false}}));
}

}  // namespace
