/*
 * Keeps a viewer's typed dates, its caption and the Apply flag. Fields come in through SetTexts,
 * change notices through OnEdited, and the check through Apply.
 */
#include "client/views/LogViewerRange.h"

#include "client/app/DateTime.h"

#include <ctime>
#include <utility>

namespace gw {

LogViewerRange::LogViewerRange(std::chrono::year_month_day today, std::int32_t layout, std::string beginMessage)
    : m_layout(layout),
      m_beginMessage(std::move(beginMessage)),
      m_begin(FormatDateText(today, layout)),
      m_end(m_begin),
      m_caption(DateRangeCaption(today, today)) {}

void LogViewerRange::SetTexts(std::string begin, std::string end) {
  m_begin = std::move(begin);
  m_end = std::move(end);
}

void LogViewerRange::OnEdited() {
  // Notices raised while a Writing lives are the viewer's own writes and leave Apply as it was.
  if (!m_writing) m_applyEnabled = true;
}

DateRangeCheck LogViewerRange::Apply() {
  // Apply is disabled even for a refused range, until the next edit enables it again.
  m_applyEnabled = false;
  DateRangeCheck check = CheckDateRange(m_begin, m_end, m_layout, m_beginMessage);
  if (check.Good()) m_caption = DateRangeCaption(check.begin, check.end);
  return check;
}

}  // namespace gw
