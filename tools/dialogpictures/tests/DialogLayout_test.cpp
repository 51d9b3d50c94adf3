// Every dialog template of every program, built offscreen at its own font: each control lies
// inside its dialog and each text fits its control, in English and in every shipped translation.
#include "../DialogWalk.h"

#include "common/TranslateText.h"
#include "platform/gui/Window.h"
#include "tests/support/QtTestApp.h"

#include <gtest/gtest.h>

namespace gw::dialogwalk {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Languages, DialogLayout, ::testing::Values("EN", "FR", "GE", "SP"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace gw::dialogwalk
