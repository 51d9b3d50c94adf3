// A check the lists with a time column share: every time of day on the user's clock shows
// whole in the column, and the columns together still fit the list's width.
#pragma once

#include "client/app/DateTime.h"
#include "client/framework/Container.h"
#include "client/app/Translate.h"
#include "common/TranslateText.h"
#include "platform/gui/Container.h"
#include "platform/gui/Grab.h"

#include <QDir>
#include <QFontMetrics>
#include <QStyle>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace gw::test {

inline void ExpectEveryTimeFits(const CContainer& list, int timeColumn, const std::string& what) {
  auto* c = dynamic_cast<gw::Container*>(list.Window());
  ASSERT_NE(c, nullptr) << what;
  // What the item view keeps free either side of a cell's text.
  const int margins = 2 * (c->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, c) + 1);
  const QFontMetrics metrics(c->font());
  for (int hour : {0, 5, 11, 12, 17, 23}) {
    const std::string text = FormatTimeText(std::chrono::seconds(hour * 3600 + 41 * 60 + 56));
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)) + margins, c->ColumnWidth(timeColumn))
        << what << ": \"" << text << "\"";
  }
  int total = 0;
  for (int column = 1; column <= c->ColumnCount(); ++column) {
    if (!c->isColumnHidden(column - 1)) total += c->ColumnWidth(column);
  }
  EXPECT_LE(total, c->viewport()->width()) << what << ": the columns run past the list";
}

// The client's languages from the shipped language file, on the 12-hour clock, while it lives.
class TwelveHourClockInLanguages {
 public:
  TwelveHourClockInLanguages() : m_folder(TranslationFolder()), m_twentyFour(TwentyFourHourClock()) {
    SetTranslationFolder(std::string(GW_RESOURCES_DIR) + "/gward");
    SetTwentyFourHourClock(false);
  }
  ~TwelveHourClockInLanguages() {
    SetClientLanguage("EN");
    SetTranslationFolder(m_folder);
    SetTwentyFourHourClock(m_twentyFour);
  }
  TwelveHourClockInLanguages(const TwelveHourClockInLanguages&) = delete;
  TwelveHourClockInLanguages& operator=(const TwelveHourClockInLanguages&) = delete;
  static constexpr const char* kLanguages[] = {"EN", "FR", "GE", "SP"};

 private:
  std::string m_folder;
  bool m_twentyFour;
};

// A picture of `window` under the build folder, as the list looks in `language`.
inline void SaveTimeColumnPicture(QWidget* window, const std::string& list, const std::string& language) {
  QDir().mkpath(GW_VIEWS_ARTEFACTS);
  EXPECT_TRUE(GrabWindowToPng(window, std::string(GW_VIEWS_ARTEFACTS) + "/" + list + "-time-" + language + ".png"));
}

}  // namespace gw::test
