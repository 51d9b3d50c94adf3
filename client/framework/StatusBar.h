// The status bar along the bottom of the client's main window: a row of twelve icon panels,
// each with a bitmap, an optional text beside it and a hover text shown in a small read-only
// field while the pointer rests on the panel. A panel shows when it has a width and hides at
// width 0; Layout packs the visible panels from the left in panel-number order. Which panels
// show and what they say is decided by a derived bar (CMonitorStatusBar).
//
// The bar window comes from a dialog template (class "CStatusBar1"); Attach binds the object
// to it through window word 0 and creates the panel windows (class "CPanel", ids 1 to 12,
// word 0 their CStatusPanel). The bar owns its panels; destroying the bar object destroys the
// bar window and with it the panel windows. Hover fields are created when the pointer reaches
// a panel and destroyed when it leaves, never kept hidden. GUI thread only.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"

#include <QPixmap>

#include <array>
#include <memory>
#include <string>

class QWidget;

// A control asks its owner which pointer to show while the pointer moves over it:
// mp1 (control id, 0), mp2 the pointer now shown; the answer is the pointer to show.
inline constexpr gw::Msg WM_CONTROLPOINTER = 0x0038;

inline constexpr int kStatusPanelCount = 12;
inline constexpr int kHoverFieldId = 100;         // the hover field, a child of the bar
inline constexpr int kPanelTextIndent = 41;       // the panel text starts right of the bitmap
inline constexpr char kPanelFont[] = "6.Helvetica";

// Registers "CStatusBar1" and "CPanel" once per process; later calls do nothing. Returns 1.
int RegisterStatusBarClasses();

gw::MResult StatusBarWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
gw::MResult StatusPanelWndProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

class CStatusPanel {
 public:
  // Creates the panel window (hidden until its width is given) as a child of the bar and
  // loads the bitmap from the program's resources; a missing bitmap leaves the panel without.
  CStatusPanel(QWidget* barWindow, int panelNumber, int bitmapId);
  ~CStatusPanel();
  CStatusPanel(const CStatusPanel&) = delete;
  CStatusPanel& operator=(const CStatusPanel&) = delete;

  // Stores the width and resizes the panel window to it, truncated toward zero, keeping its
  // height and position. The bar's next Layout moves the panels after it.
  void SetWidth(float width);
  float GetWidth() const { return m_width; }

  // Text drawn right of the bitmap, and the hover text. Set by the owner of the bar; a changed
  // text shows at the next Layout.
  void SetText(const std::string& text) { m_text = text; }
  const std::string& GetText() const { return m_text; }
  void SetHoverText(const std::string& text) { m_hoverText = text; }
  const std::string& GetHoverText() const { return m_hoverText; }

  // Creates the hover field over the panel; nothing when it exists or the hover text is empty.
  void ShowHoverText();
  // Destroys the hover field, if there is one.
  void HideHoverText();

  int GetNumber() const { return m_number; }
  QWidget* GetWindow() const { return m_window; }
  QWidget* GetHoverField() const { return m_hoverField; }
  const QPixmap& GetBitmap() const { return m_bitmap; }

  // WM_PAINT of the panel window.
  void Paint();

 private:
  QWidget* m_barWindow = nullptr;
  QWidget* m_window = nullptr;
  int m_number = 0;
  QPixmap m_bitmap;
  std::string m_text;
  std::string m_hoverText;
  float m_width = 0.0f;
  QWidget* m_hoverField = nullptr;
};

class CStatusBar {
 public:
  CStatusBar() = default;
  // Destroys the bar window if one is bound; the panel windows go with it.
  virtual ~CStatusBar();
  CStatusBar(const CStatusBar&) = delete;
  CStatusBar& operator=(const CStatusBar&) = delete;

  // Binds the object to a "CStatusBar1" window, creates panels 1 to 12 (all width 0) and lays
  // them out. Returns Layout's answer; 0 for a window that does not exist or when the object
  // is already bound to a live window.
  int Attach(QWidget* barWindow);

  // Moves every panel right of the one before it (a panel of width 0 takes no room) and
  // repaints the panels that carry a text. 0 when no bar window is bound, else 1.
  int Layout();

  QWidget* GetWindow() const { return m_window; }
  // Panel 1 to 12, or null (another number, or not attached).
  CStatusPanel* PanelAt(int number) const;
  // The panel whose hover text is shown, 0 for none.
  int GetHoverPanel() const { return m_hoverPanel; }

  // What the bar window does with a panel's pointer query and with pointer moves while it
  // holds the capture (point in bar coordinates).
  gw::MResult OnControlPointer(int id, gw::MParam pointer);
  gw::MResult OnMouseMove(gw::Point p);

 private:
  void EndHover();

  QWidget* m_window = nullptr;
  std::array<std::unique_ptr<CStatusPanel>, kStatusPanelCount + 1> m_panels;  // [0] unused
  int m_hoverPanel = 0;
};
