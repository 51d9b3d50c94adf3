// The Variables tab: one row per variable the driver lists for display (its display
// position), with a lamp for its state, its name and its value (ListRowsModel.h). Filled when
// it opens and each time the tab is shown; the variables replies update it row by row while
// it is shown. The host must outlive the page. User-interface thread only.
#pragma once

#include "client/framework/Container.h"
#include "client/framework/Dialog.h"
#include "client/views/NotebookPage.h"

#include <cstdint>

namespace gw {
class ViewHost;
}

class CVariablesPage : public CDialog, public gw::CNotebookPage {
 public:
  CVariablesPage(gw::ViewHost& host, QWidget* owner);
  ~CVariablesPage() override;

  gw::PageKind Kind() const override { return gw::PageKind::Variables; }
  QWidget* PageWindow() const override { return m_hWnd; }
  void Refresh() override { FillAll(); }
  void TranslateTexts() override;

  // Writes every listed variable's row into `container` (null: the page's own).
  void FillAll(CContainer* container = nullptr);
  // Writes one variable's value and lamp into `container` (null: the page's own): 0 for an
  // index outside the table, else 1 (also for a variable without a row, which writes nothing).
  int UpdateVariable(std::int32_t variable, CContainer* container);
  // The same on the page's own list, as the variables replies ask it: true for a variable of
  // the table.
  bool UpdateVariable(std::int32_t variable, int detail) override;

  CContainer& Container() { return m_container; }

 protected:
  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  // The list's headings in the user's language.
  void SetColumnTitles();
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;

 private:
  // Writes variable i's row; with `withName` its name too.
  int WriteRow(std::int32_t variable, CContainer& container, bool withName);

  gw::ViewHost& m_host;
  CContainer m_container;
};
