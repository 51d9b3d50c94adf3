// CDialog: the base of every dialog of the client. Create loads a dialog template from the
// program's resources and binds the window to the object (window word 0) before OnInitDialog
// runs; the one shared dialog procedure, StaticDlgProc, then routes each message of the window
// to a virtual handler that subclasses override. It also answers help requests with the
// program's help panel 100 (the help window is made on the first request), centres each dialog
// as it opens, and gives every command a dialog leaves unhandled to the current application
// object (CApplicationBase::OnCommand). Dialogs run modeless after Create, modal through Process.
//
// Threads: everything runs on the GUI thread. Other threads reach a dialog only by posting
// WM_NOTIFYOBJECT with a CNotifyObject, whose OnReadable then runs on the GUI thread.
// Ownership: the object owns its window; destroying the object destroys the window. The window
// never owns the object.
#pragma once

#include "platform/gui/Message.h"

#include <cstdint>
#include <string>

class QWidget;
class CTransferJob;  // a finished log-file transfer (the client's retrieval job)

// The client's private messages.
inline constexpr gw::Msg WM_NOTIFYOBJECT = 0x1001;  // mp1 a CNotifyObject*, mp2 a value
inline constexpr gw::Msg WM_TRANSFERDONE = 0x1002;  // mp1 the finished CTransferJob*
inline constexpr gw::Msg WM_TRANSFERDATA = 0x1003;  // mp1 a CTransferJob* that has read one more file

// An object that a worker thread hands to a dialog with WM_NOTIFYOBJECT (for example the server
// link's reader: "data has arrived"). The poster passes MpFromPtr(static_cast<CNotifyObject*>(p))
// and keeps the object alive until the dialog has handled the message.
class CNotifyObject {
 public:
  virtual ~CNotifyObject() = default;
  // Runs on the dialog's (the GUI) thread with the message's second parameter.
  virtual void OnReadable(gw::MParam value) = 0;
};

class CDialog {
 public:
  CDialog() = default;
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Loads dialog `dialogId` of the program's resources. `parent` null makes a top-level dialog
  // owned by `owner`; otherwise the dialog is a child of `parent` (a notebook page). Returns 0;
  // Handle() is null when the template could not be loaded.
  int Create(int dialogId, QWidget* parent, QWidget* owner);
  QWidget* Handle() const { return m_hWnd; }

  // Dismisses the dialog with `result` (1 OK, 2 Cancel); a modal Process returns it.
  void EndDialog(int result);
  // The control's whole text; always 1 (a missing control gives an empty text).
  int GetItemText(int itemId, std::string& text) const;
  void SetItemText(int itemId, const char* text);
  void SetItemString(int itemId, const std::string& text);
  // Checks (1) or unchecks (0) a check box or radio button; the button's previous state, 0 for
  // an item that is no button.
  std::uint16_t SetCheck(int itemId, int state);

  // Handlers, in this order; a subclass overrides those it needs.
  // Called once the window is bound, between the two centrings; its answer is not passed on.
  virtual gw::MResult OnInitDialog(QWidget* focusWindow, void* creationData);
  // Shows the dialog once, already modal (whatever `show` says: the modal loop shows it in any
  // case), makes it active and runs its modal loop; returns the value it was dismissed with,
  // DID_ERROR when it has no window.
  virtual int Process(bool show = true);
  // Routes one message to the handlers below; anything else gets the default processing.
  virtual gw::MResult DialogProc(gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
  // Not called by the routing (the close message gets the default processing, which posts
  // Cancel); a subclass calls it where it wants the default close.
  virtual gw::MResult OnClose();
  // Default: CApplicationBase::OnCommand of the current application object.
  virtual gw::MResult OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag);
  virtual gw::MResult OnControl(std::uint16_t controlId, std::uint16_t code, gw::MParam mp2);
  virtual gw::MResult OnButton1Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y);
  virtual gw::MResult OnButton2Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y);
  virtual gw::MResult OnPaint();
  virtual gw::MResult OnSysCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag);
  virtual gw::MResult OnTimer(std::uint16_t timerId, gw::MParam mp2);
  // Default: object->OnReadable(value) on this thread; returns 0.
  virtual gw::MResult OnNotifyObject(CNotifyObject* object, gw::MParam value);
  // Default: nothing; returns 0.
  virtual gw::MResult OnTransferDone(CTransferJob* job);
  // A running retrieval has read one more file: what its parser gathered may be shown now. The
  // job's worker waits meanwhile. Default: nothing (the results wait for OnTransferDone);
  // returns 0.
  virtual gw::MResult OnTransferData(CTransferJob* job);

  // The dialog procedure of every client dialog.
  static gw::MResult StaticDlgProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

 protected:
  // The default processing of a message for this dialog's window.
  gw::MResult Default(gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

  QWidget* m_hWnd = nullptr;  // null until Create has loaded the window

 private:
  static gw::MResult HandleInitDialog(QWidget* window, QWidget* focusWindow, void* creationData);
  static bool AnswerHelpRequest(QWidget* window);
};
