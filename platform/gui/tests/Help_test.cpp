/*
 * Exercises the one help window: a second create keeps the first window and its title, panels are
 * shown by id or by a panel: link in its browser, and an unknown id leaves the current panel in
 * place. The second test swaps in an empty resource set to show that help cannot start without
 * panels. It then reloads the test resources so later tests still find them.
 */
#include "GuiTestSupport.h"

#include "platform/gui/Help.h"

#include <QTextBrowser>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(Help, OneWindowShowsThePanelsById) {
  test::UseTestResources();
  EXPECT_FALSE(DisplayHelpPanel(100));  // no help window yet
  ASSERT_TRUE(CreateHelpInstance("Gridwarden"));
  QWidget* window = HelpWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(CreateHelpInstance("Another title"));  // the same window stays
  EXPECT_EQ(HelpWindow(), window);
  EXPECT_EQ(window->windowTitle(), "Gridwarden");

  ASSERT_TRUE(DisplayHelpPanel(100));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(CurrentHelpPanel(), 100);
  auto* browser = window->findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->toPlainText().contains("Main window"));

  // A "panel:" link turns to that panel.
  emit browser->anchorClicked(QUrl("panel:101"));
  EXPECT_EQ(CurrentHelpPanel(), 101);
  EXPECT_TRUE(browser->toPlainText().contains("Options"));

  EXPECT_FALSE(DisplayHelpPanel(999));
  EXPECT_EQ(CurrentHelpPanel(), 101);
  DestroyHelpInstance();
  EXPECT_FALSE(HelpInstanceExists());
}

TEST(Help, AProgramWithoutPanelsHasNoHelp) {
  test::UseTestResources();
  DestroyHelpInstance();
  // A resource set made from an empty script has no help panels.
  SetProgramResources(ResourceSet::FromScript({}));
  EXPECT_FALSE(CreateHelpInstance("Gridwarden"));
  EXPECT_FALSE(HelpInstanceExists());
  std::string error;
  ASSERT_TRUE(LoadProgramResources("guitest", &error)) << error;
}

}  // namespace
}  // namespace gw
