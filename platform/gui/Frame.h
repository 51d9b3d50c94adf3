// Frame windows: a top-level window with a title bar, system menu, menu bar, sizing border,
// minimise and maximise buttons, icon and accelerators as its frame flags ask, around a
// client window of a registered class whose procedure gets the frame's messages: menu and
// accelerator commands, WM_CLOSE when the user closes the frame, WM_SIZE, WM_PAINT.
// The frame's title bar, system menu, menu and buttons can be taken away and given back.
// GUI thread only.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace gw {

class ResourceSet;

// Frame creation flags; the frame controls of SetFrameControls use the first five.
enum : unsigned {
  FCF_TITLEBAR = 0x0001,
  FCF_SYSMENU = 0x0002,
  FCF_MENU = 0x0004,
  FCF_SIZEBORDER = 0x0008,
  FCF_MINBUTTON = 0x0010,
  FCF_MAXBUTTON = 0x0020,
  FCF_MINMAX = 0x0030,
  FCF_DLGBORDER = 0x0100,
  FCF_BORDER = 0x0200,
  FCF_TASKLIST = 0x0800,
  FCF_ICON = 0x4000,
  FCF_ACCELTABLE = 0x8000,
};

// The id of every frame's client window.
constexpr int FID_CLIENT = 0x8008;

// Creates an invisible frame; menu, icon and accelerators come from resource `resourceId`.
// The client (id FID_CLIENT) gets WM_CREATE. Null when the class is not registered, a
// resource the flags ask for is missing, or the client refused creation.
QWidget* CreateStdWindow(unsigned frameFlags, const std::string& clientClass, std::string_view title, int resourceId,
                         QWidget** client, const ResourceSet* resources = nullptr);
QWidget* QueryClient(const QWidget* frame);

// Shows (true) or takes away (false) the frame controls in `which` (FCF_TITLEBAR, FCF_SYSMENU,
// FCF_MENU, FCF_MINBUTTON, FCF_MAXBUTTON) of a frame or top-level dialog; returns true when
// the frame was updated. QueryFrameControls answers which of them the window shows now.
bool SetFrameControls(QWidget* frame, unsigned which, bool shown);
unsigned QueryFrameControls(const QWidget* frame);

}  // namespace gw
