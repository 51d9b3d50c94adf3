// The Scale Settings dialog on its template, as the user sees it on the 12-hour clock in every
// language: the texts it sets when it opens and as its hour spins turn lie whole in their
// controls, and Escape ends it without touching the chart.
#include "client/views/ScaleSettingsDlg.h"

#include "ClientWindowTest.h"
#include "client/app/Translate.h"
#include "client/framework/Chart.h"
#include "client/views/ScaleSettingsModel.h"
#include "common/TranslateText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Grab.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace gw::test {
namespace {

constexpr int kScaleSettingsDialog = 145;
constexpr int kBeginHourSpin = 357;
constexpr int kEndHourSpin = 366;
constexpr int kBeginAmPm = 403;
constexpr int kEndAmPm = 405;
constexpr const char* kLanguages[] = {"EN", "FR", "GE", "SP"};

class ScaleSettingsDialog : public ClientWindowTest {
 protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    m_folder = TranslationFolder();
    SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
    app->m_b24Hour = false;
  }
  void TearDown() override {
    SetClientLanguage("EN");
    SetTranslationFolder(m_folder);
    ClientWindowTest::TearDown();
  }

  // A chart that shows the first day of `month` 1998 whole: 12:00 AM to 11:59 PM.
  static void ShowDay(CChart& chart, int month) {
    chart.xAxis.origin.SetOrigin(ScaleStampOf(ScaleTime{1998, month, 1, 0, 0}));
    chart.xAxis.displayedMinimum = 0;
    chart.xAxis.displayedMaximum = 86340;
    chart.yAxis.displayedMinimum = 0;
    chart.yAxis.displayedMaximum = 100;
  }

 private:
  std::string m_folder;
};

// Each static text of the dialog that is not cut: "control 405 "nachm.": needs 38 px, has 30".
std::vector<std::string> CutTexts(QWidget* dialog) {
  std::vector<std::string> cut;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->parentWidget() != dialog || label->text().isEmpty() || !label->isVisible()) continue;
    const int needs = QFontMetrics(label->font()).horizontalAdvance(label->text());
    const int has = label->contentsRect().width();
    if (needs > has) {
      cut.push_back("control " + std::to_string(QueryWindowId(label)) + " \"" + label->text().toStdString() +
                    "\": needs " + std::to_string(needs) + " px, has " + std::to_string(has));
    }
  }
  return cut;
}

void PressKey(QWidget* control, Qt::Key key) {
  QWidget* target = control->focusProxy() ? control->focusProxy() : control;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

TEST_F(ScaleSettingsDialog, EveryTextItSetsFitsItsControlOnThe12HourClockInEveryLanguage) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    for (int month = 1; month <= 12; ++month) {
      CChart chart;
      ShowDay(chart, month);
      std::int32_t scaleMode = 0;  // Manual
      std::vector<std::string> seen;  // the AM/PM texts shown
      WhenDialogShown(kScaleSettingsDialog, [&](QWidget* d) {
        PictureOnFailure picture([d] { return d; });
        EXPECT_TRUE(IsEnabled(d, kEndAmPm)) << "Manual";
        for (const std::string& cut : CutTexts(d)) ADD_FAILURE() << "month " << month << ": " << cut;
        if (month == 1) {
          // Both hour spins turned through the day by their arrow keys (the beginning up from
          // 12 AM, the ending down from 11 PM), every text measured at each hour.
          for (const auto& [spin, amPm, key] : {std::tuple{kBeginHourSpin, kBeginAmPm, Qt::Key_Up},
                                                std::tuple{kEndHourSpin, kEndAmPm, Qt::Key_Down}}) {
            for (int step = 1; step < 24; ++step) {
              PressKey(Control(d, spin), key);
              seen.push_back(std::to_string(spin) + " " + Text(d, amPm));
              for (const std::string& cut : CutTexts(d)) ADD_FAILURE() << "hour step " << step << ": " << cut;
            }
          }
          QDir().mkpath(GW_VIEWS_ARTEFACTS);
          EXPECT_TRUE(GrabWindowToPng(d, std::string(GW_VIEWS_ARTEFACTS) + "/scale-settings-" + language + ".png"));
        }
        CloseGestures().front().close(d);  // Escape
        if (!PumpUntil([] { return FindDialog(kScaleSettingsDialog) == nullptr; }, 5000)) {
          ADD_FAILURE() << "Escape left it open";
          EXPECT_TRUE(Click(d, DID_CANCEL));
        }
      });
      CScaleSettingsDlg dialog(chart, scaleMode, nullptr);
      ASSERT_NE(dialog.Handle(), nullptr);
      EXPECT_EQ(dialog.Process(), DID_CANCEL);
      EXPECT_EQ(chart.xAxis.displayedMaximum, 86340) << "Escape changes nothing";
      if (month == 1) {
        // Each spin went through both halves of the day.
        for (const int spin : {kBeginHourSpin, kEndHourSpin}) {
          for (const char* half : {"AM", "PM"}) {
            const std::string shown = std::to_string(spin) + " " + TranslateClientText(half);
            EXPECT_NE(std::find(seen.begin(), seen.end(), shown), seen.end()) << shown;
          }
        }
      }
    }
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Each end's date reads, left to right as drawn, in its language's order and words: the texts
// on the month's row before the hour.
TEST_F(ScaleSettingsDialog, EachEndsDateReadsInTheOrderOfItsLanguage) {
  const std::pair<const char*, const char*> cases[] = {{"EN", "December 16, 1998"},
                                                       {"FR", "16 d\u00e9cembre 1998"},
                                                       {"GE", "16. Dezember 1998"},
                                                       {"SP", "16 de diciembre de 1998"}};
  for (const auto& [language, expected] : cases) {
    SCOPED_TRACE(language);
    SetClientLanguage(language);
    CChart chart;
    chart.xAxis.origin.SetOrigin(ScaleStampOf(ScaleTime{1998, 12, 16, 0, 0}));
    chart.xAxis.displayedMinimum = 0;
    chart.xAxis.displayedMaximum = 86340;
    chart.yAxis.displayedMaximum = 100;
    std::int32_t scaleMode = 0;  // Manual
    std::vector<std::string> read;
    WhenDialogShown(kScaleSettingsDialog, [&](QWidget* d) {
      for (const int hourText : {397, 398}) {
        const QRect hour = Control(d, hourText)->geometry();
        std::vector<std::pair<int, std::string>> row;
        for (QLabel* label : d->findChildren<QLabel*>()) {
          const QRect at = label->geometry();
          if (label->parentWidget() != d || !label->isVisible() || at.right() >= hour.left()) continue;
          if (at.center().y() < hour.top() || at.center().y() > hour.bottom()) continue;
          const QString text = label->text().trimmed();
          if (!text.isEmpty()) row.emplace_back(at.left(), text.toStdString());
        }
        std::sort(row.begin(), row.end());
        std::string line;
        for (const auto& [x, text] : row) line += (line.empty() ? "" : " ") + text;
        read.push_back(line);
      }
      EXPECT_TRUE(Click(d, DID_CANCEL));
    });
    CScaleSettingsDlg dialog(chart, scaleMode, nullptr);
    ASSERT_NE(dialog.Handle(), nullptr);
    EXPECT_EQ(dialog.Process(), DID_CANCEL);
    EXPECT_EQ(read, (std::vector<std::string>{expected, expected}));
  }
}

}  // namespace
}  // namespace gw::test
