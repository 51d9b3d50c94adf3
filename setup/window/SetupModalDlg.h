// What the setup program's modal dialogs (modem, user manager, user) share: the object lives in
// the dialog's window word 0 from WM_INITDLG on; Help shows the program's help; OK and the
// Escape key reach OnOK and OnCancel, any other command or control notice the dialog's own
// handler first; the window goes with the object at the latest. GUI thread only.
#pragma once

#include "platform/gui/Message.h"

#include <cstdint>

class QWidget;

class CSetupModalDlg {
 public:
  virtual ~CSetupModalDlg();
  CSetupModalDlg(const CSetupModalDlg&) = delete;
  CSetupModalDlg& operator=(const CSetupModalDlg&) = delete;

  static gw::MResult DlgProc(QWidget* window, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);

  virtual gw::MResult OnInitDialog() = 0;
  virtual void OnOK() = 0;
  virtual void OnCancel() = 0;

  QWidget* Window() const { return m_hWnd; }

 protected:
  explicit CSetupModalDlg(QWidget* owner) : m_owner(owner) {}

  // Loads dialog `templateId` owned by the owner and runs it; its result, or DID_ERROR when
  // the template could not be loaded. The window is gone when it returns.
  int RunModal(int templateId);

  // Before OnInitDialog, with the window bound: placing it, its system menu, button icons.
  virtual void PrepareWindow(QWidget* window) { static_cast<void>(window); }
  // A command other than OK and Escape; true when handled (otherwise the default procedure
  // has it: the Cancel button ends the dialog with its id).
  virtual bool OnDialogCommand(std::uint16_t id) {
    static_cast<void>(id);
    return false;
  }
  // A control notice; true when handled.
  virtual bool OnControlNotice(std::uint16_t id, std::uint16_t code) {
    static_cast<void>(id);
    static_cast<void>(code);
    return false;
  }
  // The modal loop has ended; the window still exists.
  virtual void OnModalEnd() {}

  QWidget* m_hWnd = nullptr;
  QWidget* m_owner = nullptr;

 private:
  void DestroyOwnWindow();
};
