/*
 * Turns each data-log line inside the job's date range into a table row: the date key, the
 * formatted date, the raw time text, then exactly variableColumns value cells. Values are read
 * comma by comma, and the last column takes the remaining text. An enumerated column maps the
 * logged index to its name, or to an empty cell when the index is out of range.
 */
#include "DataLogParser.h"

#include "client/app/DateTime.h"
#include "client/app/LogLineFields.h"
#include "client/config/IniFile.h"
#include "common/LenientNumbers.h"

#include <fstream>

CDataLogParser::CDataLogParser(std::int32_t logKind, CDialog* viewer)
    : CTransferJob(logKind, viewer), m_pViewer(viewer) {}

void CDataLogParser::AddValue(std::size_t column, std::string_view text) {
  // A column past valueNames, or one that is not enumerated, keeps the raw logged text.
  if (column < m_view.valueNames.size() && m_view.valueNames[column].enumerated) {
    const std::vector<std::string>& names = m_view.valueNames[column].names;
    const std::int32_t index = LenientInt(text);
    m_rows.AddText(index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                                  : std::string());
    return;
  }
  m_rows.AddText(text);
}

std::int32_t CDataLogParser::Analyze(const std::string& localFile) {
  if (!m_pOwner || !m_pViewer) return 0;
  std::ifstream in(localFile, std::ios::binary);
  if (!in.is_open()) return 0;
  // A negative column count gives no value cells.
  const std::size_t columns = m_view.variableColumns > 0 ? static_cast<std::size_t>(m_view.variableColumns) : 0;
  std::string line;
  while (!Abandoned() && gw::ReadLine(in, line)) {
    if (line.empty()) continue;
    gw::LogFields fields(line);
    std::string_view timeText;
    const gw::LogTime time = gw::ReadLogTime(fields, &timeText);
    const std::int64_t date = time.DateKey();
    // Both bounds are inclusive YYYYMMDD keys.
    if (date < m_nFirstDate || date > m_nLastDate) continue;

    m_rows.AddRow();
    m_rows.AddText(gw::LogDateDigits(time));
    m_rows.AddText(gw::FormatDate(time.year, time.month, time.day, m_view.dateFormat));
    m_rows.AddText(timeText);
    // One value per column while a "," follows; the last column takes the rest of the line,
    // commas and all; columns the line does not reach stay empty.
    std::size_t column = 0;
    // Values are read only when Ended() is true after the time, and each later value continues
    // only while it stays true.
    const bool haveValues = fields.Ended();
    while (haveValues && column < columns) {
      if (column + 1 == columns) {
        AddValue(column++, fields.Rest());
        break;
      }
      const std::string_view value = fields.Next();
      AddValue(column++, value);
      if (!fields.Ended()) break;
    }
    // Padding keeps every row at 3 + columns cells.
    for (; column < columns; ++column) m_rows.AddText({});
  }
  return 1;
}
