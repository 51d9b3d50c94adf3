// Message boxes by style flags. Every box goes through one sink: the standard sink shows a
// Qt message box; tests, and a program running without a display, install their own and
// answer for the user. Any thread may call MessageBox: a custom sink runs on the calling
// thread (it must be thread-safe), the standard one on the GUI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace gw {

// Style flags: one button set, one icon, a default button, modality and extras.
enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_RETRYCANCEL = 0x0002,
  MB_ABORTRETRYIGNORE = 0x0003,
  MB_YESNO = 0x0004,
  MB_YESNOCANCEL = 0x0005,
  MB_CANCEL = 0x0006,
  MB_ENTER = 0x0007,
  MB_ENTERCANCEL = 0x0008,

  MB_NOICON = 0x0000,
  MB_ICONQUESTION = 0x0010,
  MB_ICONEXCLAMATION = 0x0020,
  MB_ICONASTERISK = 0x0030,
  MB_ICONHAND = 0x0040,
  MB_QUERY = MB_ICONQUESTION,
  MB_WARNING = MB_ICONEXCLAMATION,
  MB_INFORMATION = MB_ICONASTERISK,
  MB_CRITICAL = MB_ICONHAND,
  MB_ERROR = MB_ICONHAND,

  MB_DEFBUTTON1 = 0x0000,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,

  MB_APPLMODAL = 0x0000,
  MB_SYSTEMMODAL = 0x1000,
  MB_HELP = 0x2000,
  MB_MOVEABLE = 0x4000,
  // Escape and closing the box choose nothing and answer MBID_CANCEL, even without a Cancel
  // button: for a question whose No gives something up (unsaved text), so that no key does.
  MB_ESCAPECANCELS = 0x8000,
};

// Answers.
enum : int {
  MBID_OK = 1,
  MBID_CANCEL = 2,
  MBID_ABORT = 3,
  MBID_RETRY = 4,
  MBID_IGNORE = 5,
  MBID_YES = 6,
  MBID_NO = 7,
  MBID_HELP = 8,
  MBID_ENTER = 9,
  MBID_ERROR = 0xFFFF,
};

struct MessageBoxRequest {
  QWidget* owner = nullptr;  // the window the box blocks; null: none (the desktop)
  std::string text;
  std::string caption;
  int windowId = 0;
  unsigned style = 0;
};

using MessageBoxSink = std::function<int(const MessageBoxRequest&)>;

// Shows a box and returns the answer (MBID_*), or what the sink answers.
int MessageBox(QWidget* owner, std::string_view text, std::string_view caption, int windowId, unsigned style);
// Installs `sink` (an empty one restores the standard sink) and returns the one it replaces.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
// The answer of the style's default button: what a box answers when nobody is there to choose.
int DefaultMessageBoxAnswer(unsigned style);

// The text of a box's button (MBID_*) in the program's language, "~" before its mnemonic; an
// empty text keeps the standard one. The standard sink asks for every button it shows.
using MessageBoxButtonTexts = std::function<std::string(int buttonId)>;
// Installs `texts` (an empty one restores the standard texts) for every box shown after it.
void SetMessageBoxButtonTexts(MessageBoxButtonTexts texts);

}  // namespace gw
