// CApplicationBase: the client's application object as the window framework sees it. The client
// program makes exactly one, before its first dialog; its constructor makes it the current
// application object, through which every dialog hands on the commands it leaves unhandled.
// The client's own application object, CApplication (client/app/Application.h: menu commands,
// server link, tables), builds on this class and overrides OnCommand for the main menu's
// commands, passing the others to this base.
//
// GUI thread only. The object must outlive every dialog; its destructor stops being current.
#pragma once

#include "platform/gui/Message.h"

#include <cstdint>

class QWidget;

class CApplicationBase {
 public:
  CApplicationBase();
  virtual ~CApplicationBase();
  CApplicationBase(const CApplicationBase&) = delete;
  CApplicationBase& operator=(const CApplicationBase&) = delete;

  // A command that `dialog` left unhandled. The base gives it the default dialog processing of
  // a command message (mp1: the command, mp2: source low, pointer flag high) and returns that
  // result: a push button ends the dialog with its id, a menu command changes nothing.
  virtual gw::MResult OnCommand(QWidget* dialog, std::uint16_t command, std::uint16_t source,
                                std::uint16_t pointerFlag);

  // The current application object, or null before one is made.
  static CApplicationBase* Current();

  // Translates the dialog's title and the text of each of its controls into the user's
  // language (a combination box: each of its list items; empty texts stay). False for no window.
  // Called again after the language changed, it translates from the texts it started from (a
  // text the program has replaced since is translated as it stands).
  // Defined by the client application library (client/app, gw_clientapp).
  static bool TranslateDialog(QWidget* dialog);
  // Translates one control's text (a combination box: its items); false when there is no such
  // window or control. Defined with TranslateDialog.
  static bool TranslateItemText(int controlId, QWidget* dialog);
};
