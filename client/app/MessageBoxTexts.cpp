/*
 * Looks up the five standard message box buttons' labels in the client's language file; any other
 * id returns an empty string.
 */
#include "client/app/MessageBoxTexts.h"

#include "client/app/Translate.h"
#include "platform/gui/MessageBox.h"

namespace gw {

std::string ClientMessageBoxButtonText(int buttonId) {
  switch (buttonId) {
    case MBID_YES: return TranslateClientText("~Yes");
    case MBID_NO: return TranslateClientText("~No");
    case MBID_OK: return TranslateClientText("OK");
    case MBID_CANCEL: return TranslateClientText("Cancel");
    case MBID_HELP: return TranslateClientText("~Help");
    default: return {};
  }
}

}  // namespace gw
