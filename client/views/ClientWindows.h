// What every client window does the same way: its dialog ids, and the title, message boxes and
// open-dialog slot it takes from the application object. GUI thread only.
#pragma once

#include <string>

class QWidget;

namespace gw {

class OpenDialogTable;

// The dialogs of the client's windows.
enum ClientDialogId : int {
  IDD_MAIN = 103,
  IDD_SYSTEM_LIST = 110,
  IDD_ADD_SYSTEM = 147,
  IDD_LOGIN = 168,
  IDD_LOGIN_PROMPT = 170,
  IDD_SELECT_SYSTEM = 173,
  IDD_SPLASH = 177,
};

// The application's open-dialog table; null without an application object.
OpenDialogTable* OpenDialogs();

// The window's title up to its first " - ", then " - " and the system in use, the translated
// "(Local System)" or "(Not Connected)": the latter whenever no link is connected, a link
// left over from a failed attempt included.
void SetClientWindowTitle(QWidget* window);

// A movable message box captioned "Gridwarden" (translated unless `translateCaption` is false)
// with `text` translated; returns the answer.
int ShowClientMessage(QWidget* owner, const std::string& englishText, unsigned style, bool translateCaption = true);
// The viewers' and dialogs' plain notice: as ShowClientMessage with an OK button and no icon.
void ShowClientNotice(QWidget* owner, const std::string& englishText);

// The application's date layout (0..5); 0 without an application object.
int ApplicationDateFormat();

}  // namespace gw
