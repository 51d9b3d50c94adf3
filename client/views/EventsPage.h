// The Events tab: one row per event of the server, with a lamp, the text of its present state
// and its category (ListRowsModel.h). Filled when it opens and each time the tab is shown;
// notice 402 updates the event's row. The host must outlive the page. User-interface thread
// only.
#pragma once

#include "client/framework/Container.h"
#include "client/framework/Dialog.h"

#include <cstdint>

namespace gw {
class ViewHost;
}

class CEventsPage : public CDialog {
 public:
  CEventsPage(gw::ViewHost& host, QWidget* owner);
  ~CEventsPage() override;

  // Writes every event's row into `container` (null: the page's own).
  void FillAll(CContainer* container = nullptr);
  // Rewrites one event's row: 0 for an index outside the table, else 1.
  int UpdateEvent(std::int32_t event, CContainer* container = nullptr);

  CContainer& Container() { return m_container; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;

 private:
  gw::ViewHost& m_host;
  CContainer m_container;
};
