#include "setup/window/SetupApp.h"

#include "platform/gui/MessageBox.h"
#include "setup/SetupStart.h"
#include "setup/SetupTexts.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupTranslation.h"

using namespace gw;

int CSetupApp::Run() {
  if (setup::TakeSetupLock(m_lock) == setup::CopyCheck::AnotherCopy) {
    MessageBox(nullptr, setup::kSecondCopyText, setup::kSetupTitle, 0,
               MB_OK | MB_CRITICAL | MB_SYSTEMMODAL | MB_MOVEABLE);
    return 1;
  }
  TranslateStandardButtons();
  CSetupDlg dialog(nullptr, m_plugins);
  dialog.DoModal();
  return 0;
}
