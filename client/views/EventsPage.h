// The Events tab: one row per event of the server, with a lamp, the text of its present state
// and its category (ListRowsModel.h). Filled when it opens and each time the tab is shown;
// notice 402 updates the event's row. The host must outlive the page. User-interface thread
// only.
#pragma once

#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/views/NotebookPage.h"

#include <cstdint>

namespace gw {
class ViewHost;
}

class CEventsPage : public CDialog, public gw::CNotebookPage {
 public:
  CEventsPage(gw::ViewHost& host, QWidget* owner);
  ~CEventsPage() override;

  gw::PageKind Kind() const override { return gw::PageKind::Events; }
  QWidget* PageWindow() const override { return m_hWnd; }
  void Refresh() override { FillAll(); }
  void TranslateTexts() override;

  // Writes every event's row into `container` (null: the page's own).
  void FillAll(CContainer* container = nullptr);
  // Rewrites one event's row in `container` (null: the page's own): 0 for an index outside
  // the table, else 1.
  int UpdateEvent(std::int32_t event, CContainer* container);
  void UpdateEvent(std::int32_t event) override { UpdateEvent(event, nullptr); }

  CContainer& Container() { return m_container; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  // The list's headings in the user's language.
  void SetColumnTitles();
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;

 private:
  gw::ViewHost& m_host;
  CContainer m_container;
};
