// The texts the client's meters show at run time, which their templates leave empty: the
// threshold dialog's sample gauge draws its zone names itself, and the Summary's vertical
// meters stand under titles the driver's variable names fill. Each lies whole inside its
// control in English and in every shipped translation.
#include "../DialogWalk.h"

#include "client/config/ThresholdDlg.h"
#include "client/config/ThresholdModel.h"
#include "client/framework/Gauge.h"
#include "client/views/MeterTitle.h"
#include "common/TranslateText.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"
#include "tests/support/QtTestApp.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gw::dialogwalk {
namespace {

const Program& Client() { return Programs().front(); }

std::vector<std::string> Languages() {
  std::vector<std::string> languages = {"EN"};
  for (const std::string& language : ShippedLanguages()) languages.push_back(language);
  return languages;
}

class GaugeTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureQtApplication();
    RegisterGaugeClass();
  }
  void TearDown() override { SetCurrentLanguage("EN"); }
};

// Every layout of the threshold dialog's sample: its zone names ("Warnung", "Advertencia")
// stand whole left of the bar.
TEST_F(GaugeTexts, TheThresholdSamplesZoneNamesFitTheGauge) {
  std::string error;
  const auto set = LoadTemplates(GW_RESOURCES_DIR, Client(), error,
                                 [](int dialog, int control) { return dialog == 710 && control == 207; });
  ASSERT_NE(set, nullptr) << error;
  for (const std::string& language : Languages()) {
    UseLanguage(GW_RESOURCES_DIR, Client(), language);
    QWidget* dialog = BuildDialog(*set, 710, Client());
    ASSERT_NE(dialog, nullptr);
    QWidget* window = WindowFromId(dialog, 207);
    ASSERT_NE(window, nullptr);
    const Rect inside = QueryWindowRect(window);
    CGauge gauge;
    gauge.Attach(window);
    for (int layout = 0; layout < 4; ++layout) {
      ShowThresholdSample(gauge, ThresholdSampleFor(layout, TranslateText("Normal", TRANSLATE_CLIENT),
                                                    TranslateText("Warning", TRANSLATE_CLIENT),
                                                    TranslateText("Danger", TRANSLATE_CLIENT)));
      const std::unique_ptr<PresentationSpace> ps = GetPS(window);
      const std::vector<Rect> boxes = gauge.TextBoxes(*ps);
      EXPECT_FALSE(boxes.empty()) << language << " layout " << layout;
      for (const Rect& box : boxes) {
        EXPECT_TRUE(box.xLeft >= inside.xLeft && box.xRight <= inside.xRight && box.yBottom >= inside.yBottom &&
                    box.yTop <= inside.yTop)
            << language << " layout " << layout << ": a text from x " << box.xLeft << " to " << box.xRight
            << ", y " << box.yBottom << " to " << box.yTop << " leaves the gauge (" << inside.Width() << " x "
            << inside.Height() << ")";
      }
    }
    DestroyWindow(dialog);  // the gauge's window with it, which the gauge lets go
  }
}

// The titles over the Summary's three vertical meters hold the name of any variable a meter can
// show, broken as the page breaks it, in every language ("Eingangsspannung" whole, not cut at
// both ends).
TEST_F(GaugeTexts, TheVerticalMetersTitlesHoldEveryVariableName) {
  const char* const kMeterVariables[] = {
      "Input Voltage",    "Output Voltage",          "Output Load",     "Input Frequency", "Input Fault Voltage",
      "Battery Capacity", "Battery Charge Estimate", "Battery Voltage", "Runtime Remaining", "Temperature",
      "Rated Voltage",    "Rated Frequency",         "Rated Battery Voltage"};
  std::string error;
  const auto set = LoadTemplates(GW_RESOURCES_DIR, Client(), error);
  ASSERT_NE(set, nullptr) << error;
  for (const std::string& language : Languages()) {
    UseLanguage(GW_RESOURCES_DIR, Client(), language);
    QWidget* dialog = BuildDialog(*set, 122, Client());
    ASSERT_NE(dialog, nullptr);
    for (const char* name : kMeterVariables) {
      const std::string title = TranslateText(name, TRANSLATE_DRIVER);
      for (int id : {294, 328, 332}) {
        QWidget* control = WindowFromId(dialog, id);
        const std::unique_ptr<PresentationSpace> ps = GetPS(control);
        SetWindowText(control, MeterTitleText(title, QueryWindowRect(control).Width(),
                                              [&ps](std::string_view text) { return ps->TextWidth(text); }));
      }
      for (const std::string& problem : LayoutProblems(dialog)) {
        ADD_FAILURE() << language << " \"" << title << "\": " << problem;
      }
    }
    DestroyWindow(dialog);
  }
}

}  // namespace
}  // namespace gw::dialogwalk
