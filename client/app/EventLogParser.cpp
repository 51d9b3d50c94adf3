/*
 * Turns event-log lines into viewer rows. The constructor binds a translation memo to the driver's
 * texts. Analyze then reads the file line by line until it ends or the job is abandoned. It skips
 * lines outside the date range or whose category switch in m_view is off, and appends six cells
 * per kept line to m_rows, passing the event text through TranslateEventText.
 */
#include "EventLogParser.h"

#include "client/app/DateTime.h"
#include "client/app/LogLineFields.h"
#include "client/app/Translate.h"
#include "client/config/IniFile.h"
#include "common/LenientNumbers.h"

#include <cstdio>
#include <fstream>

namespace {

// Lamps for threshold and information rows; critical and power rows take the icon number from the
// line instead.
constexpr std::int32_t kThresholdLamp = 4;
constexpr std::int32_t kInformationLamp = 5;

}  // namespace

namespace gw {

std::string TranslateEventText(const std::string& text, TranslationMemo& driverTexts) {
  const std::size_t equals = text.find('=');
  // Only "key = rest" has a key: a text that begins with "=", or whose "=" follows another
  // character than a blank ("ab=c"), is translated whole rather than losing a character.
  if (equals == std::string::npos || equals == 0 || text[equals - 1] != ' ') return driverTexts.Translate(text);
  // For "Battery Low = 5" the "=" sits at index 12 and text[11] is a blank, so the result is the
  // translation of "Battery Low" followed by " = 5".
  return driverTexts.Translate(text.substr(0, equals - 1)) + " " + text.substr(equals);
}

}  // namespace gw

CEventLogParser::CEventLogParser(std::int32_t logKind, CDialog* viewer)
    : CTransferJob(logKind, viewer), m_pViewer(viewer), m_driverTexts(gw::kDriverTexts) {}

std::int32_t CEventLogParser::Analyze(const std::string& localFile) {
  if (!m_pOwner || !m_pViewer) return 0;
  std::ifstream in(localFile, std::ios::binary);
  if (!in.is_open()) return 0;
  std::string line;
  // Abandoned is checked before each line, so a stopped job quits mid-file, and Analyze still
  // returns 1 then.
  while (!Abandoned() && gw::ReadLine(in, line)) {
    if (line.empty()) continue;
    gw::LogFields fields(line);
    std::string_view timeText;
    const gw::LogTime time = gw::ReadLogTime(fields, &timeText);
    const std::int32_t category = LenientInt(fields.Next());
    const double value = LenientDouble(fields.Next());
    const std::int32_t icon = LenientInt(fields.Next());
    const std::string text(fields.Rest());

    const std::int64_t date = time.DateKey();
    if (date < m_nFirstDate || date > m_nLastDate) continue;
    bool shown = false;
    switch (category) {
      case 0: shown = m_view.showInformation; break;
      case 1: shown = m_view.showCritical; break;
      case 2: shown = m_view.showPower; break;
      case 3: shown = m_view.showThreshold; break;
      default: shown = false; break;  // no switch shows another category
    }
    if (!shown) continue;

    m_rows.AddRow();
    m_rows.AddLamp(category == 1 || category == 2 ? icon : category == 3 ? kThresholdLamp : kInformationLamp);
    m_rows.AddText(gw::FormatDate(time.year, time.month, time.day, m_view.dateFormat));
    m_rows.AddText(timeText);
    m_rows.AddText(gw::TranslateEventText(text, m_driverTexts));
    switch (category) {
      case 1: m_rows.AddText(m_view.criticalName); break;
      case 2: m_rows.AddText(m_view.powerName); break;
      case 3: {
        char figure[64];
        // Only threshold entries show the line's value, with one decimal, as in "Threshold
        // (42.5)".
        std::snprintf(figure, sizeof figure, " (%.1f)", value);
        m_rows.AddText(m_view.thresholdName + figure);
        break;
      }
      default: m_rows.AddText(m_view.informationName); break;
    }
    m_rows.AddText(gw::LogDateDigits(time));
  }
  return 1;
}
