// The delay texts the client writes beside its spin buttons (Event Manager, Setup System
// Logging) fit their controls in every language at every position the spin buttons reach: the
// widest text of each is set into the dialog as the client builds it and the layout check run.
#include "../DialogWalk.h"

#include "client/app/ClientTexts.h"
#include "client/config/DelayPosition.h"
#include "client/config/EventManagerModel.h"
#include "common/TranslateText.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"
#include "tests/support/QtTestApp.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gw::dialogwalk {
namespace {

constexpr int kEventManagerDialog = 163;
constexpr int kLogSetupDialog = 159;

// The widest text of a delay control over its positions, at the control's font.
std::string WidestDurationText(QWidget* control, std::int32_t first, std::int32_t last, bool noneFlag,
                               const DurationWords& words) {
  const QFontMetrics fm(control->font());
  std::string widest;
  int widestPx = -1;
  for (std::int32_t p = first; p <= last; ++p) {
    const std::string text = DurationText(p, noneFlag, words);
    if (const int px = fm.horizontalAdvance(QString::fromStdString(text)); px > widestPx) {
      widestPx = px;
      widest = text;
    }
  }
  return widest;
}

class DelayTexts : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    test::EnsureQtApplication();
    std::string error;
    m_set = LoadTemplates(GW_RESOURCES_DIR, Client(), error);
    ASSERT_NE(m_set, nullptr) << error;
    UseLanguage(GW_RESOURCES_DIR, Client(), GetParam());
  }
  void TearDown() override { SetCurrentLanguage("EN"); }
  static const Program& Client() { return Programs().front(); }

  std::unique_ptr<ResourceSet> m_set;
};

TEST_P(DelayTexts, EveryEventManagerDelayTextFitsBesideItsSpinButton) {
  ASSERT_EQ(Client().name, "gward");
  struct Label {
    int id;
    int delay;
  };
  const Label labels[] = {{285, kFirstBroadcastDelay}, {292, kBroadcastInterval}, {614, kCommandDelay},
                          {304, kOsShutdownDelay},     {310, kUpsShutdownDelay},  {705, kRemoteMessageDelay},
                          {340, kPagingDelay}};
  QWidget* dialog = BuildDialog(*m_set, kEventManagerDialog, Client());
  ASSERT_NE(dialog, nullptr);
  const DurationWords words = TranslatedDurationWords();
  std::vector<std::string> shown;
  for (const Label& label : labels) {
    QWidget* control = WindowFromId(dialog, label.id);
    ASSERT_NE(control, nullptr) << label.id;
    // Position 0 is the word for no delay where the delay has one; the spin buttons reach 735.
    const std::string text = WidestDurationText(control, EventManagerModel::ShowsNone(label.delay) ? 0 : 1,
                                                kLastEventDelayPosition,
                                                EventManagerModel::ShowsNone(label.delay), words);
    SetWindowText(control, text);
    shown.push_back(std::to_string(label.id) + " \"" + text + "\"");
  }
  for (const std::string& problem : LayoutProblems(dialog)) {
    ADD_FAILURE() << "Event Manager (" << GetParam() << "): " << problem << "; widest texts "
                  << ::testing::PrintToString(shown);
  }
  DestroyWindow(dialog);
}

TEST_P(DelayTexts, TheLoggingIntervalTextFitsItsField) {
  QWidget* dialog = BuildDialog(*m_set, kLogSetupDialog, Client());
  ASSERT_NE(dialog, nullptr);
  auto* field = qobject_cast<QLineEdit*>(WindowFromId(dialog, 447));
  ASSERT_NE(field, nullptr);
  const std::string text =
      WidestDurationText(field, kFirstDelayPosition, kLastDelayPosition, false, TranslatedDurationWords());
  // The text and the field's text margins inside its frame.
  const QMargins margins = field->textMargins();
  const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
  const int needs = QFontMetrics(field->font()).horizontalAdvance(QString::fromStdString(text)) + margins.left() +
                    margins.right() + 2 * frame + 4;
  EXPECT_LE(needs, field->width()) << GetParam() << ": \"" << text << "\"";
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Languages, DelayTexts, ::testing::Values("EN", "FR", "GE", "SP"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace gw::dialogwalk
