#include "setup/window/UserMessageBox.h"

#include "common/TranslateText.h"
#include "platform/gui/MessageBox.h"
#include "setup/SetupTexts.h"

using namespace gw;
using gw::setup::UserMessage;

// Maps a UserMessage's icon to message box styles and chooses its caption. It then shows the
// translated text followed by the untranslated tail and returns the button pressed.
int ShowUserMessage(QWidget* owner, const UserMessage& message) {
  unsigned style = MB_MOVEABLE;
  switch (message.icon) {
    case UserMessage::Icon::Warning:
      style |= MB_OK | MB_WARNING;
      break;
    case UserMessage::Icon::Information:
      style |= MB_OK | MB_INFORMATION;
      break;
    case UserMessage::Icon::Question:
      style |= MB_YESNO | MB_QUERY;
      break;
  }
  // Any caption other than Gridwarden uses the setup program's title; both go through the client's
  // language file.
  const char* caption = message.caption == UserMessage::Caption::Gridwarden ? "Gridwarden" : setup::kSetupTitle;
  return MessageBox(owner, TranslateText(message.text, TRANSLATE_CLIENT) + message.tail,
                    TranslateText(caption, TRANSLATE_CLIENT), 0, style);
}
