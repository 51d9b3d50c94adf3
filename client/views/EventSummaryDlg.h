// The Event Summary (dialog 133): for every event of the server, which actions it runs, in one
// grid (CEventSummaryGrid). Before its window exists it asks the server for every event's
// action mask (request 511); while open it stands in slot 10 of the open-dialog table, and the
// parsers of replies 510, 515 and 517 have it rewrite the changed event's row (UpdateEvent).
// "Event Manager..." opens the event manager on the selected event through the host; "Close"
// ends it with 1. "Add", "Modify..." and "Delete" are kept hidden and do nothing.
//
// The menu runs it modally. The host must outlive it. GUI thread only.
#pragma once

#include "client/app/OpenDialogTable.h"
#include "client/framework/Dialog.h"
#include "client/views/EventSummaryGrid.h"

#include <cstdint>

namespace gw {
class ViewHost;
}

class CEventSummaryDlg : public CDialog, public gw::OpenDialog {
 public:
  explicit CEventSummaryDlg(gw::ViewHost& host, QWidget* owner = nullptr);
  ~CEventSummaryDlg() override;

  // Rewrites the row of event `event`; 0 for an index outside the table.
  int UpdateEvent(std::int32_t event);
  // The event "Event Manager..." opens now (EventManagerEventFor).
  std::int32_t EventManagerEvent() const;

  void CloseOpenDialog(int result) override { EndDialog(result); }

  gw::ViewHost& Host() const { return m_host; }
  CEventSummaryGrid& Grid() { return m_grid; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;

 private:
  void OpenEventManager();

  gw::ViewHost& m_host;
  QWidget* m_hwndManager = nullptr;
  QWidget* m_hwndAdd = nullptr;
  QWidget* m_hwndModify = nullptr;
  QWidget* m_hwndDelete = nullptr;
  CEventSummaryGrid m_grid;
  gw::SlotMembership m_slot;  // leaves slot 10 before the grid goes
};
