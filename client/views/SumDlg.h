// The Summary tab: seven readings and a row of meters, in one of three layouts (CSumPgVer,
// CSumPgHor, CSumPgAlg). CSumDlg holds what the layouts share: the readings and their lamps,
// the gauges of the layout's meters, the pop-up menu that chooses what a reading or meter
// shows, and the requests that fetch the meters' details. What each of them shows and decides
// is in SummaryModel.h; this class maps it to the page's controls.
//
// The main dialog makes the page of the current layout as a child of its notebook and
// destroys it when the layout changes; the readings and meters chosen live in the client's
// tables, so they survive. The host must outlive the page. User-interface thread only.
#pragma once

#include "client/framework/Dialog.h"
#include "client/framework/Gauge.h"
#include "client/views/NotebookPage.h"
#include "client/views/SummaryModel.h"

#include <QPixmap>

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;

namespace gw {
class ViewHost;
}

class CSumDlg : public CDialog, public gw::CNotebookPage {
 public:
  ~CSumDlg() override;

  gw::PageKind Kind() const override { return static_cast<gw::PageKind>(m_layout); }
  QWidget* PageWindow() const override { return m_hWnd; }

  // Requests 202 for every meter slot that shows a variable, then redraws the seven readings
  // and the meters.
  void Refresh() override;
  // Redraws reading `nReading` (0..6): 1, or 0 (logged) for any other index.
  int UpdateReading(int nReading);
  // Redraws meter `nMeter`: 1, or 0 when its slot shows no variable or the page has no such
  // meter (an index outside 0..3 is logged).
  virtual int UpdateMeter(int nMeter);
  // A reply changed variable `nVariable` (`bFinal` 1 for its details, reply 203): redraws the
  // readings and meters that show it, or all of them until the page's first update (on the
  // horizontal and analog pages: until its first details). True when something was redrawn.
  bool UpdateVariable(std::int32_t nVariable, int bFinal) override;

  int Layout() const { return m_layout; }
  // The pop-up menu while one is open (null otherwise), and what it applies to.
  QMenu* PopupMenuHandle() const { return m_hMenu; }
  gw::SummaryTarget MenuTarget() const;
  CGauge* Gauge(int nMeter) const;

 protected:
  CSumDlg(gw::ViewHost& host, int layout, const char* module);

  gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData) override;
  gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) override;
  gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2) override;
  gw::MResult OnButton1Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) override;
  gw::MResult OnButton2Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) override;
  gw::MResult OnPaint() override;

 private:
  // Opens the pop-up menu of the control under (x, y), if it names a reading or meter.
  void OpenMenuAt(std::int16_t x, std::int16_t y);
  void CloseMenu();
  // Command 581 + k: the target takes variable k.
  void SelectVariable(int command);

  gw::ViewHost& m_host;
  const int m_layout;
  const char* const m_module;  // names the page in the log of a bad index
  int m_nTarget = 0;
  int m_nTargetKind = 0;  // 0 a meter, 1 a reading
  QMenu* m_hMenu = nullptr;
  QMenu* m_hSubMenu = nullptr;
  QPixmap m_greyLamp;
  QPixmap m_yellowLamp;
  QPixmap m_redLamp;
  std::vector<std::unique_ptr<CGauge>> m_gauges;
  bool m_bRebuild = true;
};

// The layouts. Each loads its dialog as a child of `owner` (the notebook).
class CSumPgVer : public CSumDlg {
 public:
  CSumPgVer(gw::ViewHost& host, QWidget* owner);
};

class CSumPgHor : public CSumDlg {
 public:
  CSumPgHor(gw::ViewHost& host, QWidget* owner);
};

class CSumPgAlg : public CSumDlg {
 public:
  CSumPgAlg(gw::ViewHost& host, QWidget* owner);
};
