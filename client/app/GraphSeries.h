// The graph's two small records. CGraphSeries is one of the graph's four plot slots: what it
// plots and the running figures of the last retrieval (point count, sum, minimum, maximum, the
// times of the first and the latest point). CGraphVariableEntry is a snapshot of one client
// variable taken when the graph opens: its name, the place of its value among the values of a
// data-log line, and its value type. Plain data holders; their users decide everything.
// One thread at a time.
#pragma once

#include "client/framework/ChartTime.h"

#include <cstdint>
#include <string>

class CGraphSeries {
 public:
  // Slot `chartIndex` (0..3) of the graph starts free: an empty name with the empty flag 1. The
  // point count is 0, the variable -1, the sum, minimum and maximum 0.0, and the first and last
  // times the local date and time now.
  CGraphSeries(const std::string& name, std::int32_t emptyFlag, std::int32_t chartIndex);
  virtual ~CGraphSeries() = default;
  CGraphSeries(const CGraphSeries&) = default;
  CGraphSeries& operator=(const CGraphSeries&) = default;

  // 1 while the slot plots no variable.
  std::int32_t IsEmpty() const { return m_nEmpty; }
  // The name of the plotted variable (untranslated); the empty text frees the slot.
  void SetName(const std::string& name);
  std::string GetName() const { return m_strName; }
  // Index of the plotted variable in the variable table and the graph's entries; -1 for none.
  void SetVariable(std::int32_t variable) { m_nVariable = variable; }
  std::int32_t GetVariable() const { return m_nVariable; }
  // The chart series (0..3) this slot fills, fixed at construction.
  std::int32_t GetChartIndex() const { return m_nChartIndex; }
  void SetPointCount(std::int32_t count) { m_nPointCount = count; }
  std::int32_t GetPointCount() const { return m_nPointCount; }
  void ResetSum() { m_dSum = 0.0; }
  void AddToSum(double value) { m_dSum += value; }
  double GetSum() const { return m_dSum; }
  void SetMinimum(double value) { m_dMinimum = value; }
  double GetMinimum() const { return m_dMinimum; }
  void SetMaximum(double value) { m_dMaximum = value; }
  double GetMaximum() const { return m_dMaximum; }
  void SetFirstTime(const CTimeStamp& time) { m_firstTime = time; }
  CTimeStamp GetFirstTime() const { return m_firstTime; }
  void SetLastTime(const CTimeStamp& time) { m_lastTime = time; }
  CTimeStamp GetLastTime() const { return m_lastTime; }

 private:
  std::int32_t m_nEmpty;
  std::string m_strName;
  std::int32_t m_nChartIndex;
  double m_dSum = 0.0;
  double m_dMinimum = 0.0;
  double m_dMaximum = 0.0;
  std::int32_t m_nPointCount = 0;
  std::int32_t m_nVariable = -1;
  CTimeStamp m_firstTime;
  CTimeStamp m_lastTime;
};

class CGraphVariableEntry {
 public:
  CGraphVariableEntry() = default;
  virtual ~CGraphVariableEntry() = default;
  CGraphVariableEntry(const CGraphVariableEntry&) = default;
  CGraphVariableEntry& operator=(const CGraphVariableEntry&) = default;

  std::string name;                  // as in the variable table (untranslated)
  std::int32_t displayPosition = -1;  // 1-based place of its value in a data-log line; -1 not logged
  std::int32_t type = 0;             // value type: 0 whole and 1 decimal numbers can be plotted
};
