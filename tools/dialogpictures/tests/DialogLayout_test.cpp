// Every dialog template of every program, built offscreen at its own font: each control lies
// inside its dialog and each text fits its control, in English and in every shipped translation.
#include "../DialogWalk.h"

#include "client/app/LoginPromptTexts.h"
#include "client/views/LoginDlg.h"
#include "common/TranslateText.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"
#include "tests/support/QtTestApp.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace gw::dialogwalk {
namespace {

constexpr int kLoginPromptDialog = 170;
constexpr int kPromptMessage = 483;

class DialogLayout : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { test::EnsureQtApplication(); }
  void TearDown() override { SetCurrentLanguage("EN"); }

  // Builds every dialog of every program in `language` and reports each fault with its dialog.
  static void ExpectEverythingFits(const std::string& language) {
    int dialogs = 0;
    for (const Program& program : Programs()) {
      if (language != "EN" && program.translationKind < 0) continue;
      std::string error;
      const auto set = LoadTemplates(GW_RESOURCES_DIR, program, error);
      ASSERT_NE(set, nullptr) << error;
      UseLanguage(GW_RESOURCES_DIR, program, language);
      for (const auto& [id, tpl] : set->Script().dialogs) {
        QWidget* dialog = BuildDialog(*set, id, program);
        ASSERT_NE(dialog, nullptr) << program.name << " dialog " << id;
        ++dialogs;
        for (const std::string& problem : LayoutProblems(dialog)) {
          ADD_FAILURE() << program.name << " dialog " << id << " \"" << tpl.title << "\" (" << language
                        << "): " << problem;
        }
        DestroyWindow(dialog);
      }
    }
    EXPECT_GT(dialogs, 0);
  }
};

TEST_P(DialogLayout, EveryControlLiesInsideItsDialogAndEveryTextFits) { ExpectEverythingFits(GetParam()); }

// The client's Log In prompt gets its message when it opens: with each message it is opened
// with, as the prompt shows it, everything fits as well.
TEST_P(DialogLayout, TheLogInPromptHoldsEachOfItsMessages) {
  const std::string language = GetParam();
  const Program& client = Programs().front();
  ASSERT_EQ(client.name, "gward");
  std::string error;
  const auto set = LoadTemplates(GW_RESOURCES_DIR, client, error);
  ASSERT_NE(set, nullptr) << error;
  UseLanguage(GW_RESOURCES_DIR, client, language);
  for (const char* message : kLoginPromptMessages) {
    QWidget* prompt = BuildDialog(*set, kLoginPromptDialog, client);
    ASSERT_NE(prompt, nullptr);
    const std::string shown = TranslateText(message, TRANSLATE_CLIENT);
    SetWindowText(WindowFromId(prompt, kPromptMessage), shown);
    FitLoginPromptMessage(prompt);
    for (const std::string& problem : LayoutProblems(prompt)) {
      ADD_FAILURE() << "gward dialog " << kLoginPromptDialog << " (" << language << ") with \"" << shown
                    << "\": " << problem;
    }
    DestroyWindow(prompt);
  }
}

// The walk sees each kind of cut it looks for, and nothing where everything fits.
TEST(DialogLayoutProblems, NameEachCutControlAndNothingElse) {
  test::EnsureQtApplication();
  constexpr char kScript[] = R"(
dialog 1 "Cut" 0 0 200 100 titlebar font="8.Helvetica"
  static     11 "Delay Before First Broadcast" 4 80 40 8 left
  pushbutton 12 "Pager Codes..." 4 60 20 14
  autocheckbox 13 "Operating System Shutdown Enabled" 4 44 60 10
  groupbox   14 "Threshold Configuration" 100 40 30 40
  spinbutton 15 "" 4 20 14 12 numeric min=0 max=59
  entryfield 16 "" 60 20 40 4
  static     17 "Event" 150 96 40 8 left
  static     18 "A line that wraps onto more lines than the control has room for" 60 4 60 8 wordbreak
end
dialog 2 "Fits" 0 0 200 100 titlebar font="8.Helvetica"
  static     21 "Delay Before First Broadcast" 4 80 120 8 left
  pushbutton 22 "Pager Codes..." 4 60 70 14
  autocheckbox 23 "Operating System Shutdown Enabled" 4 44 160 10
  spinbutton 25 "" 4 20 30 12 numeric min=0 max=59
  entryfield 26 "" 60 20 40 8 margin
end
dialog 3 "Group" 0 0 200 100 titlebar font="8.Helvetica"
  groupbox     31 "Options" 4 4 190 90
  autocheckbox 32 "Case" 12 82 60 10
  autocheckbox 33 "Replace" 100 76 60 10
  combobox     34 "" 12 2 80 60 dropdownlist
  autocheckbox 35 "Low" 100 5 60 10
end
dialog 4 "Herunterfahr-Clients - 127.0.0.1" 0 0 120 40 titlebar font="8.Helvetica"
  pushbutton 41 "OK" 4 4 40 14
end
)";
  ResourceScript script;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(kScript, "layout.gwr", script, error)) << error;
  const auto set = ResourceSet::FromScript(std::move(script));
  const Program english{"test", -1, ""};

  QWidget* cut = BuildDialog(*set, 1, english);
  ASSERT_NE(cut, nullptr);
  const std::vector<std::string> problems = LayoutProblems(cut);
  DestroyWindow(cut);
  for (const char* expected : {"control 11 \"Delay Before First Broadcast\": width", "control 12 \"Pager Codes...\": width",
                               "control 13 \"Operating System Shutdown Enabled\": width",
                               "control 14 \"Threshold Configuration\": width", "control 15 \"\": width",
                               "control 16 \"\": height", "control 17 \"Event\": lies at", "control 18 "}) {
    EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                            [&](const std::string& p) { return p.rfind(expected, 0) == 0; }),
              1)
        << expected;
  }
  EXPECT_EQ(problems.size(), 8u);

  QWidget* fits = BuildDialog(*set, 2, english);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(LayoutProblems(fits), std::vector<std::string>{});
  DestroyWindow(fits);

  // A check box that starts under a group box's title and frame edge is named, and so is one that
  // sits on the box's bottom line; one a line below the box's top (where the box's painted frame
  // must already lie above it), and a list hanging out of the box, are not.
  QWidget* group = BuildDialog(*set, 3, english);
  ASSERT_NE(group, nullptr);
  const std::vector<std::string> grouped = LayoutProblems(group);
  DestroyWindow(group);
  ASSERT_EQ(grouped.size(), 2u) << ::testing::PrintToString(grouped);
  EXPECT_EQ(grouped[0].rfind("control 32 \"Case\": control 31 \"Options\" paints its frame or title across it, ", 0),
            0u)
      << grouped[0];
  EXPECT_EQ(grouped[1].rfind("control 35 \"Low\": control 31 \"Options\" paints its frame or title across it, ", 0),
            0u)
      << grouped[1];

  // A title wider than the frame's title bar over the dialog is named; one that fits is not.
  QWidget* titled = BuildDialog(*set, 4, english);
  ASSERT_NE(titled, nullptr);
  const std::vector<std::string> titleProblems = LayoutProblems(titled);
  SetWindowText(titled, "OK");
  EXPECT_EQ(LayoutProblems(titled), std::vector<std::string>{});
  DestroyWindow(titled);
  ASSERT_EQ(titleProblems.size(), 1u) << ::testing::PrintToString(titleProblems);
  EXPECT_EQ(titleProblems[0].rfind("title \"Herunterfahr-Clients - 127.0.0.1\": needs ", 0), 0u) << titleProblems[0];
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogLayout, ::testing::Values("EN", "FR", "GE", "SP"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace gw::dialogwalk
