// The Graph Statistics dialog (184): for each plotted variable of the graph the figures of the
// last retrieval (points, minimum, maximum, mean) in container 525, above them the range line
// (538) with the times of the first and last point, and Print for the table. Escape and the
// window's Close end it as OK does (Print carries Cancel's id; GraphStatsActionOf tells them
// apart). It reads the graph dialog and changes nothing in it; what it shows comes from
// GraphStatsModel.h.
//
// The graph dialog runs it modally and outlives it; the dialog's end waits for its print job.
// GUI thread only.
#pragma once

#include "client/framework/Container.h"
#include "client/framework/Dialog.h"

#include <memory>

class CGraphDlg;
class CPrintJob;

class CGraphStatsDlg : public CDialog {
 public:
  CGraphStatsDlg(QWidget* owner, CGraphDlg& graph);
  ~CGraphStatsDlg() override;

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  virtual void DataExchange() {}
  virtual void OnOK();
  void Print();

  CContainer& Table() { return m_container; }

 private:
  void SetUpContainer();
  void Fill();

  CContainer m_container;
  CGraphDlg& m_graph;
  std::unique_ptr<CPrintJob> m_printJob;
};
