// The date range of a log viewer and its Apply button, without windows: the two typed dates,
// the caption above the list, and when Apply may be pressed. The data log, event log and
// network-alert log viewers share it; each dialog only copies its fields in and out.
//
// Apply is disabled when the viewer opens and after every Apply (a refused range included);
// an edit of a date field (or a list or switch the viewer counts as part of its range) enables
// it again. The viewer's own writes into its fields are no edits: it marks them with Writing.
// A plain value; GUI thread.
#pragma once

#include "client/app/DateRange.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace gw {

class LogViewerRange {
 public:
  // Both dates `today` in `layout` (0..5), the caption today in long form; `beginMessage` is
  // the viewer's text for a begin date that does not read.
  LogViewerRange(std::chrono::year_month_day today, std::int32_t layout,
                 std::string beginMessage = "Invalid beginning date");

  const std::string& BeginText() const { return m_begin; }
  const std::string& EndText() const { return m_end; }
  const std::string& Caption() const { return m_caption; }
  std::int32_t Layout() const { return m_layout; }
  bool ApplyEnabled() const { return m_applyEnabled; }

  // The texts as the fields hold them now.
  void SetTexts(std::string begin, std::string end);
  // A change notice of a field: enables Apply unless the viewer is writing its fields.
  void OnEdited();

  // While one lives, change notices are the viewer's own writes.
  class Writing {
   public:
    explicit Writing(LogViewerRange& range) : m_range(range), m_was(range.m_writing) { range.m_writing = true; }
    ~Writing() { m_range.m_writing = m_was; }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

   private:
    LogViewerRange& m_range;
    bool m_was;
  };

  // Apply pressed: disables Apply and checks the texts. A good range becomes the caption; a
  // refused one leaves the caption and names the message and the field to focus.
  DateRangeCheck Apply();

 private:
  std::int32_t m_layout;
  std::string m_beginMessage;
  std::string m_begin, m_end, m_caption;
  bool m_applyEnabled = false;
  bool m_writing = false;
};

}  // namespace gw
