/*
 * Holds helpers that the setup dialogs call directly: the shared help window, icon push buttons,
 * control text access, the about box procedure and the warning message box. Captions and messages
 * are translated with the client's language file.
 */
#include "setup/window/SetupCommon.h"

#include "common/TranslateText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Help.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "setup/SetupTexts.h"
#include "setup/window/SetupIds.h"
#include "setup/window/SetupTranslation.h"
#include "winutil/shcommon.h"

#include <QWidget>

using namespace gw;

void DisplayHelp(QWidget* window) {
  // The help instance is made only on demand; when making it fails nothing is kept, so the next
  // call tries again.
  if (!HelpInstanceExists() && !CreateHelpInstance(TranslateText(setup::kHelpTitle, TRANSLATE_CLIENT))) {
    MessageBox(nullptr, TranslateText(setup::kHelpNotAvailableText, TRANSLATE_CLIENT),
               TranslateText(setup::kHelpTitle, TRANSLATE_CLIENT), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
    return;
  }
  // It comes up centred on the window that asked; one already up stays where the user put it.
  if (QWidget* help = HelpWindow(); help && !help->isVisible()) CenterDialogOn(help, window);
  DisplayHelpPanel(HELP_PANEL_SETUP, CurrentLanguage());
}

void SetButtonIconText(QWidget* dialog, int buttonId, int iconId, std::string_view text) {
  QWidget* button = WindowFromId(dialog, buttonId);
  // A missing button is skipped without a message.
  if (!button) return;
  SetControlImage(button, ProgramResources().Icon(iconId));
  SetWindowText(button, text);
}

void GetDlgItemString(QWidget* dialog, int controlId, std::string& text) {
  // The whole of text is replaced, not appended to.
  text = QueryWindowText(WindowFromId(dialog, controlId));
}

void SetDlgItemString(QWidget* dialog, int controlId, const std::string& text) {
  SetWindowText(WindowFromId(dialog, controlId), text);
}

MResult SetupAboutDlgProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_INITDLG:
      TranslateControlTexts(dialog);
      CenterDialog(dialog);
      SetTheSysMenu(dialog);
      return 0;
    case WM_COMMAND:
      // Only the OK command is handled here; every other message, including other commands, goes
      // to the default dialog procedure.
      if (Short1FromMp(mp1) == DID_OK) {
        DismissDialog(dialog, DID_OK);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefDialogProc(dialog, msg, mp1, mp2);
}

void ShowSetupMessage(QWidget* owner, const std::string& text) {
  MessageBox(owner, text, TranslateText(setup::kSetupTitle, TRANSLATE_CLIENT), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
}
