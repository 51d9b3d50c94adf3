/*
 * Implements the shared plumbing of the setup program's modal dialogs. RunModal loads a template
 * with this object as its creation data. DlgProc binds the object to window word 0 on WM_INITDLG,
 * lets the subclass prepare the window, translates its texts and calls OnInitDialog. It then
 * routes OK, Cancel, other commands and control notices to the virtual hooks. After the modal
 * loop, OnModalEnd runs while the window still exists, and then the window is destroyed.
 */
#include "setup/window/SetupModalDlg.h"

#include "platform/gui/Dialog.h"
#include "platform/gui/Window.h"
#include "setup/window/SetupCommon.h"
#include "setup/window/SetupTranslation.h"

using namespace gw;

CSetupModalDlg::~CSetupModalDlg() { DestroyOwnWindow(); }

void CSetupModalDlg::DestroyOwnWindow() {
  if (!m_hWnd || !IsWindow(m_hWnd)) return;
  // The word is cleared before the window goes, so any message arriving during destruction finds
  // no object and falls through to the default procedure.
  SetWindowPtr(m_hWnd, 0, nullptr);
  DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

int CSetupModalDlg::RunModal(int templateId) {
  if (!LoadDialog(nullptr, m_owner, &CSetupModalDlg::DlgProc, templateId, this)) return DID_ERROR;
  const int result = ProcessDialog(m_hWnd);
  OnModalEnd();
  DestroyOwnWindow();
  return result;
}

MResult CSetupModalDlg::DlgProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  auto* self = static_cast<CSetupModalDlg*>(QueryWindowPtr(window, 0));
  if (msg == WM_INITDLG) {
    self = PtrFromMp<CSetupModalDlg>(mp2);
    if (!self) return DefDialogProc(window, msg, mp1, mp2);
    SetWindowPtr(window, 0, self);
    self->m_hWnd = window;
    self->PrepareWindow(window);
    TranslateControlTexts(window);
    return self->OnInitDialog();
  }
  // Messages that arrive before WM_INITDLG has bound an object go straight to the default
  // procedure.
  if (!self) return DefDialogProc(window, msg, mp1, mp2);
  switch (msg) {
    case WM_HELP:
      DisplayHelp(window);
      return 0;
    case WM_COMMAND:
      switch (Short1FromMp(mp1)) {
        case DID_OK:
          self->OnOK();
          return 0;
        case DID_CANCEL:
          self->OnCancel();
          return 0;
        default:
          if (self->OnDialogCommand(Short1FromMp(mp1))) return 0;
          break;
      }
      break;
    case WM_CONTROL:
      if (self->OnControlNotice(Short1FromMp(mp1), Short2FromMp(mp1))) return 0;
      break;
    default:
      break;
  }
  return DefDialogProc(window, msg, mp1, mp2);
}
