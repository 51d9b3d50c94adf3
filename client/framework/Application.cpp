/*
 * Keeps one process-wide pointer to the application object constructed last, clearing it only when
 * that same object is destroyed, and gives each command a dialog leaves unhandled the default
 * dialog processing.
 */
#include "client/framework/Application.h"

#include "platform/gui/Dialog.h"

namespace {

CApplicationBase* g_current = nullptr;

}  // namespace

CApplicationBase::CApplicationBase() { g_current = this; }

CApplicationBase::~CApplicationBase() {
  if (g_current == this) g_current = nullptr;
}

gw::MResult CApplicationBase::OnCommand(QWidget* dialog, std::uint16_t command, std::uint16_t source,
                                    std::uint16_t pointerFlag) {
  return gw::DefDialogProc(dialog, gw::WM_COMMAND, gw::MpFrom2Short(command, 0), gw::MpFrom2Short(source, pointerFlag));
}

CApplicationBase* CApplicationBase::Current() { return g_current; }
