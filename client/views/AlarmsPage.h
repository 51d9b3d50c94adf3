// The Alarms tab: the client's alarm list (AlarmList.h), newest on top, with the date and time
// each alarm arrived. "Show Threshold Events" hides or shows the threshold alarms; "Clear All
// Alarms" empties the list and the page. Which alarm each row shows is kept by AlarmPageRows,
// so the page keeps in step with the list as the 256 limit pushes alarms out.
//
// The host (and its alarm list) must outlive the page. User-interface thread only.
#pragma once

#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/views/NotebookPage.h"
#include "client/views/AlarmsModel.h"

namespace gw {
class ViewHost;
}

class CAlarmsPage : public CDialog, public gw::CNotebookPage {
 public:
  CAlarmsPage(gw::ViewHost& host, QWidget* owner);
  ~CAlarmsPage() override;

  gw::PageKind Kind() const override { return gw::PageKind::Alarms; }
  QWidget* PageWindow() const override { return m_hWnd; }
  void Refresh() override { FillAll(); }
  void TranslateTexts() override;

  // Shows record `index` of the list as the new top row in `container` (null: the page's
  // own): -1 the newest; -2 the newest after the list dropped its oldest. 0 when there is no
  // such record, else 1.
  int InsertAlarm(int index, CContainer* container);
  void InsertAlarm(int index) override { InsertAlarm(index, nullptr); }
  // Rebuilds the rows from the whole list.
  void FillAll();
  // Empties the page and the list.
  void ClearAlarms() override;

  CContainer& Container() { return m_container; }
  bool ShowThreshold() const { return m_rows.ShowThreshold(); }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  // The list's headings in the user's language.
  void SetColumnTitles();
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;

 private:
  gw::ViewHost& m_host;
  CContainer m_container;
  gw::AlarmPageRows m_rows;  // m_bShowThreshold lives here
};
