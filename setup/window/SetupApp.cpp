/*
 * Starts the setup program. When TakeSetupLock reports another copy, it shows a system-modal error
 * box and returns 1 without any dialog. Otherwise it runs the main dialog and returns 0 however
 * that dialog was closed.
 */
#include "setup/window/SetupApp.h"

#include "common/TranslateText.h"
#include "platform/gui/MessageBox.h"
#include "setup/ServerIniReaders.h"
#include "setup/SetupStart.h"
#include "setup/SetupTexts.h"
#include "setup/window/SetupDlg.h"
#include "setup/window/SetupTranslation.h"

#include <cstdint>
#include <string>

using namespace gw;

int CSetupApp::Run() {
  TranslateStandardButtons();
  if (setup::TakeSetupLock(m_lock) == setup::CopyCheck::AnotherCopy) {
    // Told in the language the settings name, which the main dialog would have spoken.
    std::int32_t listeningPort = 0;
    std::string systemId, dateFormat;
    // The values read and the reader's result are discarded here.
    static_cast<void>(ReadServerIniApplication(setup::ServerIniPath(), listeningPort, systemId, dateFormat));
    MessageBox(nullptr,
               TranslateText(setup::kSecondCopyText, TRANSLATE_CLIENT) + "\n\n" +
                   TranslateText(setup::kOneCopyText, TRANSLATE_CLIENT),
               TranslateText(setup::kSetupTitle, TRANSLATE_CLIENT), 0,
               MB_OK | MB_CRITICAL | MB_SYSTEMMODAL | MB_MOVEABLE);
    return 1;
  }
  CSetupDlg dialog(nullptr, m_plugins);
  // The dialog's result is not passed on.
  dialog.DoModal();
  return 0;
}
