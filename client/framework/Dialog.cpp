#include "client/framework/Dialog.h"

#include "client/framework/Application.h"
#include "client/framework/ControlBinding.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Help.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "common/TranslateText.h"
#include "winutil/shcommon.h"

#include <QWidget>

using namespace gw;

namespace {

// The creation data every client dialog is loaded with: its size, then the object.
struct CreationData {
  std::uint16_t size = sizeof(CreationData);
  CDialog* object = nullptr;
};

constexpr int kHelpPanel = 100;

}  // namespace

CDialog::~CDialog() {
  if (!IsWindow(m_hWnd)) return;
  // Unbound first: the messages of the window's destruction must not reach a half-destroyed
  // object, so they get the default processing.
  if (ControlObject<CDialog>(m_hWnd) == this) BindControlObject(m_hWnd, nullptr);
  DestroyWindow(m_hWnd);
}

int CDialog::Create(int dialogId, QWidget* parent, QWidget* owner) {
  CreationData data;
  data.object = this;
  // HandleInitDialog stores the handle already; a failed load leaves it null.
  m_hWnd = LoadDialog(parent, owner, &CDialog::StaticDlgProc, dialogId, &data);
  return 0;
}

void CDialog::EndDialog(int result) { DismissDialog(m_hWnd, result); }

int CDialog::GetItemText(int itemId, std::string& text) const {
  text = QueryWindowText(WindowFromId(m_hWnd, itemId));
  return 1;
}

void CDialog::SetItemText(int itemId, const char* text) { SetWindowText(WindowFromId(m_hWnd, itemId), text ? text : ""); }

void CDialog::SetItemString(int itemId, const std::string& text) { SetWindowText(WindowFromId(m_hWnd, itemId), text); }

std::uint16_t CDialog::SetCheck(int itemId, int state) {
  const int previous = gw::SetCheck(WindowFromId(m_hWnd, itemId), state);
  return static_cast<std::uint16_t>(previous < 0 ? 0 : previous);
}

MResult CDialog::OnInitDialog(QWidget*, void*) { return 0; }

int CDialog::Process(bool) {
  if (!IsWindow(m_hWnd)) return DID_ERROR;
  // The modal loop shows and activates the dialog once its modality is set. Shown here first,
  // it would be mapped, withdrawn and mapped again at once, which a window manager may not
  // follow: the dialog then stays unpainted until it is moved.
  return ProcessDialog(m_hWnd);
}

MResult CDialog::DialogProc(Msg msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_COMMAND:
      return OnCommand(Short1FromMp(mp1), Short1FromMp(mp2), Short2FromMp(mp2));
    case WM_SYSCOMMAND:
      return OnSysCommand(Short1FromMp(mp1), Short1FromMp(mp2), Short2FromMp(mp2));
    case WM_PAINT:
      return OnPaint();
    case WM_TIMER:
      return OnTimer(Short1FromMp(mp1), mp2);
    case WM_CONTROL:
      return OnControl(Short1FromMp(mp1), Short2FromMp(mp1), mp2);
    case WM_INITDLG:
      return OnInitDialog(PtrFromMp<QWidget>(mp1), PtrFromMp<void>(mp2));
    case WM_BUTTON1DOWN:
      return OnButton1Down(Short1FromMp(mp2), Short2FromMp(mp2), SShort1FromMp(mp1), SShort2FromMp(mp1));
    case WM_BUTTON2DOWN:
      return OnButton2Down(Short1FromMp(mp2), Short2FromMp(mp2), SShort1FromMp(mp1), SShort2FromMp(mp1));
    case WM_NOTIFYOBJECT:
      return OnNotifyObject(PtrFromMp<CNotifyObject>(mp1), mp2);
    case WM_TRANSFERDONE:
      return OnTransferDone(PtrFromMp<CTransferJob>(mp1));
    case WM_TRANSFERDATA:
      return OnTransferData(PtrFromMp<CTransferJob>(mp1));
    default:
      return Default(msg, mp1, mp2);
  }
}

MResult CDialog::OnClose() { return Default(WM_CLOSE, 0, 0); }

MResult CDialog::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (CApplicationBase* app = CApplicationBase::Current()) return app->OnCommand(m_hWnd, command, source, pointerFlag);
  // No application object (a program that has not made one yet): what it would have done.
  return Default(WM_COMMAND, MpFrom2Short(command, 0), MpFrom2Short(source, pointerFlag));
}

MResult CDialog::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  return Default(WM_CONTROL, MpFrom2Short(controlId, code), mp2);
}

MResult CDialog::OnButton1Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) {
  return Default(WM_BUTTON1DOWN, MpFrom2Short(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)),
                 MpFrom2Short(hitTest, keyFlags));
}

MResult CDialog::OnButton2Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) {
  return Default(WM_BUTTON2DOWN, MpFrom2Short(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)),
                 MpFrom2Short(hitTest, keyFlags));
}

MResult CDialog::OnPaint() { return Default(WM_PAINT, 0, 0); }

MResult CDialog::OnSysCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  return Default(WM_SYSCOMMAND, MpFrom2Short(command, 0), MpFrom2Short(source, pointerFlag));
}

MResult CDialog::OnTimer(std::uint16_t timerId, MParam mp2) { return Default(WM_TIMER, MpFrom2Short(timerId, 0), mp2); }

MResult CDialog::OnNotifyObject(CNotifyObject* object, MParam value) {
  if (object) object->OnReadable(value);
  return 0;
}

MResult CDialog::OnTransferDone(CTransferJob*) { return 0; }

MResult CDialog::OnTransferData(CTransferJob*) { return 0; }

MResult CDialog::Default(Msg msg, MParam mp1, MParam mp2) { return DefDialogProc(m_hWnd, msg, mp1, mp2); }

MResult CDialog::StaticDlgProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  CDialog* object = ControlObject<CDialog>(window);
  if (!object) {
    if (msg == WM_INITDLG) return HandleInitDialog(window, PtrFromMp<QWidget>(mp1), PtrFromMp<void>(mp2));
    return DefDialogProc(window, msg, mp1, mp2);
  }
  if (msg == WM_HELP && !AnswerHelpRequest(window)) return 0;
  if (window != object->m_hWnd) {
    MessageBox(window, "Mismatched Window Handle", "CDialog - Internal Error", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  }
  return object->DialogProc(msg, mp1, mp2);
}

MResult CDialog::HandleInitDialog(QWidget* window, QWidget* focusWindow, void* creationData) {
  const auto* data = static_cast<const CreationData*>(creationData);
  if (!data || data->size != sizeof(CreationData) || !data->object) return DefDialogProc(window, WM_INITDLG, 0, 0);
  CDialog* object = data->object;
  BindControlObject(window, object);
  object->m_hWnd = window;
  CenterDialog(window);
  object->OnInitDialog(focusWindow, creationData);
  CenterDialog(window);  // the subclass may have resized it
  return 0;
}

// The program has one help window, made on the first request; every dialog shows panel 100 in
// it. It comes up centred on the window that asked; one already up stays where the user has put
// it. False when there is no help to show (the user has been told).
bool CDialog::AnswerHelpRequest(QWidget* window) {
  if (!HelpInstanceExists() && !CreateHelpInstance(TranslateText("Gridwarden", TRANSLATE_CLIENT))) {
    MessageBox(window, TranslateText("Help is not available", TRANSLATE_CLIENT),
               TranslateText("Gridwarden", TRANSLATE_CLIENT), 0, MB_OK | MB_NOICON | MB_MOVEABLE);
    return false;
  }
  if (QWidget* help = HelpWindow(); help && !help->isVisible()) CenterDialogOn(help, window);
  DisplayHelpPanel(kHelpPanel, CurrentLanguage());
  return true;
}
