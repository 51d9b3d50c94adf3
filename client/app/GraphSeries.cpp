/*
 * Builds a plot slot with both times from one local clock reading, and keeps the empty flag tied
 * to the name.
 */
#include "GraphSeries.h"

CGraphSeries::CGraphSeries(const std::string& name, std::int32_t emptyFlag, std::int32_t chartIndex)
    : m_nEmpty(emptyFlag),
      m_strName(name),
      m_nChartIndex(chartIndex),
      m_firstTime(CurrentLocalTimeStamp()),
      m_lastTime(m_firstTime) {}

void CGraphSeries::SetName(const std::string& name) {
  m_strName = name;
  m_nEmpty = name.empty() ? 1 : 0;
}
