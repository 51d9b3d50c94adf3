// The message vocabulary of the window layer: message numbers, how their two parameters are
// packed, command sources, dismiss values and the notification codes that controls send to
// their owner. The numbers are the classic window-system values, so handlers written against
// them (a command id in the low half of mp1, a control id and a code in mp1, a point packed
// into two signed 16-bit halves) read as they always did. Header only; any thread.
#pragma once

#include <cstdint>

namespace gw {

using MParam = std::intptr_t;   // a message parameter: a number, two 16-bit halves or a pointer
using MResult = std::intptr_t;  // what a window procedure answers
using Msg = std::uint32_t;

constexpr MParam MpFrom2Short(std::uint16_t low, std::uint16_t high) {
  return static_cast<MParam>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}
constexpr std::uint16_t Short1FromMp(MParam mp) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(mp) & 0xFFFFu);
}
constexpr std::uint16_t Short2FromMp(MParam mp) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(mp) >> 16) & 0xFFFFu);
}
// The halves of a packed point are signed (a pointer left of a window has a negative x).
constexpr std::int16_t SShort1FromMp(MParam mp) { return static_cast<std::int16_t>(Short1FromMp(mp)); }
constexpr std::int16_t SShort2FromMp(MParam mp) { return static_cast<std::int16_t>(Short2FromMp(mp)); }
template <class T>
MParam MpFromPtr(T* p) {
  return reinterpret_cast<MParam>(p);
}
template <class T>
T* PtrFromMp(MParam mp) {
  return reinterpret_cast<T*>(mp);
}

// Messages. mp1 / mp2 as noted; coordinates are window coordinates, origin bottom-left, y up.
enum : Msg {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,        // mp1 control data, mp2 CreateStruct*; answer nonzero to refuse
  WM_DESTROY = 0x0002,
  WM_ENABLE = 0x0004,        // mp1 1 enabled / 0 disabled
  WM_SHOW = 0x0005,          // mp1 1 shown / 0 hidden
  WM_SIZE = 0x0007,          // mp1 (old cx, old cy), mp2 (new cx, new cy)
  WM_ACTIVATE = 0x000D,      // mp1 1 activated / 0 deactivated
  WM_SETFOCUS = 0x000F,      // mp2 1 focus gained / 0 lost
  WM_COMMAND = 0x0020,       // mp1 (command id, 0), mp2 (source, pointer flag)
  WM_SYSCOMMAND = 0x0021,    // as WM_COMMAND, with the SC_* command
  WM_HELP = 0x0022,          // as WM_COMMAND
  WM_PAINT = 0x0023,         // call BeginPaint for the presentation space
  WM_TIMER = 0x0024,         // mp1 (timer id, 0)
  WM_CLOSE = 0x0029,
  WM_QUIT = 0x002A,
  WM_CONTROL = 0x0030,       // mp1 (control id, notification code), mp2 notification data
  WM_CONTROLPOINTER = 0x0038,  // mp1 (control id, 0), mp2 the current pointer; a control's own use
  WM_INITDLG = 0x003B,       // mp1 focus window (0), mp2 the creation parameters of LoadDialog
  WM_INITMENU = 0x0043,      // mp1 (submenu id, 0), mp2 the submenu (QMenu*)
  WM_MENUEND = 0x0045,       // mp1 (menu id, 0), mp2 the menu
  WM_MOUSEMOVE = 0x0070,     // mp1 (x, y), mp2 (hit test, keyboard flags)
  WM_BUTTON1DOWN = 0x0071,   // as WM_MOUSEMOVE
  WM_BUTTON1UP = 0x0072,
  WM_BUTTON1DBLCLK = 0x0073,
  WM_BUTTON2DOWN = 0x0074,
  WM_BUTTON2UP = 0x0075,
  WM_BUTTON2DBLCLK = 0x0076,
  WM_USER = 0x1000,          // first private message of a program
};

// Command sources (low half of mp2 of WM_COMMAND, WM_SYSCOMMAND, WM_HELP).
enum : std::uint16_t {
  CMDSRC_PUSHBUTTON = 1,
  CMDSRC_MENU = 2,
  CMDSRC_ACCELERATOR = 3,
  CMDSRC_OTHER = 0,
};

// Dismiss values and well-known ids.
enum : std::uint16_t {
  DID_OK = 1,
  DID_CANCEL = 2,
  DID_ERROR = 0xFFFF,
};

// System-menu commands (WM_SYSCOMMAND).
enum : std::uint16_t {
  SC_SIZE = 0x8000,
  SC_MOVE = 0x8001,
  SC_MINIMIZE = 0x8002,
  SC_MAXIMIZE = 0x8003,
  SC_CLOSE = 0x8004,
  SC_RESTORE = 0x8008,
};

// Keyboard flags (high half of mp2 of the mouse messages).
enum : std::uint16_t {
  KC_SHIFT = 0x0008,
  KC_CTRL = 0x0010,
  KC_ALT = 0x0020,
};

// Notification codes (high half of mp1 of WM_CONTROL), by control class.
enum : std::uint16_t {
  BN_CLICKED = 1,        // check box, radio button
  BN_DBLCLICKED = 2,

  EN_SETFOCUS = 1,       // entry field
  EN_KILLFOCUS = 2,
  EN_CHANGE = 4,

  LN_SELECT = 1,         // list box: selection changed
  LN_SETFOCUS = 2,
  LN_KILLFOCUS = 3,
  LN_ENTER = 5,          // double click or Enter

  CBN_EFCHANGE = 1,      // combo box: the entry text changed
  CBN_LBSELECT = 4,      // the list selection changed
  CBN_SHOWLIST = 6,
  CBN_ENTER = 7,

  SPBN_UPARROW = 0x20A,  // spin button
  SPBN_DOWNARROW = 0x20B,
  SPBN_ENDSPIN = 0x20C,
  SPBN_CHANGE = 0x20D,   // 525
  SPBN_SETFOCUS = 0x20E,
  SPBN_KILLFOCUS = 0x20F,

  SLN_CHANGE = 1,        // slider: the arm position changed
  SLN_SLIDERTRACK = 2,

  MLN_CHANGE = 7,        // multi-line edit
  MLN_SETFOCUS = 8,
  MLN_KILLFOCUS = 9,

  CN_ENTER = 106,        // container: mp2 NotifyRecordEnter*
  CN_EMPHASIS = 108,     // mp2 NotifyRecordEmphasis*
  CN_KILLFOCUS = 109,
  CN_SETFOCUS = 110,
  CN_BEGINEDIT = 113,    // mp2 NotifyEdit*
  CN_ENDEDIT = 114,      // mp2 NotifyEdit*
  CN_REALLOCPSZ = 115,   // mp2 NotifyEdit*: the new text is about to replace the cell's
  CN_CONTEXTMENU = 116,  // mp2 the record under the pointer (ContainerRecord*, may be null)

  BKN_PAGESELECTED = 130,  // notebook: mp2 PageSelectNotify*
};

// Special values of list operations.
enum : int {
  LIT_NONE = -1,
  LIT_END = -1,
  LIT_SORTASCENDING = -2,
  LIT_FIRST = -3,
};

}  // namespace gw
