#include "client/framework/Application.h"

#include "platform/gui/Dialog.h"

namespace {

CApplication* g_current = nullptr;

}  // namespace

CApplication::CApplication() { g_current = this; }

CApplication::~CApplication() {
  if (g_current == this) g_current = nullptr;
}

gw::MResult CApplication::OnCommand(QWidget* dialog, std::uint16_t command, std::uint16_t source,
                                    std::uint16_t pointerFlag) {
  return gw::DefDialogProc(dialog, gw::WM_COMMAND, gw::MpFrom2Short(command, 0), gw::MpFrom2Short(source, pointerFlag));
}

CApplication* CApplication::Current() { return g_current; }
