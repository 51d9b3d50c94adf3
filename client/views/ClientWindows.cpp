/*
 * Helpers that fetch the application object so each client window doesn't have to. Each one checks
 * CApplication::Instance() for null and falls back: a null table, an untouched title, or date
 * format 0. The message boxes translate the English text before showing it.
 */
#include "ClientWindows.h"

#include "client/app/Application.h"
#include "client/app/ClientTexts.h"
#include "client/app/Translate.h"
#include "platform/gui/MessageBox.h"

namespace gw {

OpenDialogTable* OpenDialogs() {
  CApplication* app = CApplication::Instance();
  return app ? &app->OpenDialogTable : nullptr;
}

void SetClientWindowTitle(QWidget* window) {
  CApplication* app = CApplication::Instance();
  if (!app) return;
  SetWindowTitle(window, app->m_bTcpMode, app->LinkConnected(), app->SystemName());
}

int ShowClientMessage(QWidget* owner, const std::string& englishText, unsigned style, bool translateCaption) {
  // The caption's English source is the same either way; only its translation is optional.
  const std::string caption = translateCaption ? TranslateClientText("Gridwarden") : std::string("Gridwarden");
  return MessageBox(owner, TranslateClientText(englishText), caption, 0, style);
}

void ShowClientNotice(QWidget* owner, const std::string& englishText) {
  ShowClientMessage(owner, englishText, MB_OK | MB_NOICON | MB_MOVEABLE);
}

int ApplicationDateFormat() {
  const CApplication* app = CApplication::Instance();
  return app ? app->m_nDateFormat : 0;
}

}  // namespace gw
