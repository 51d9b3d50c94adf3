// The readme viewer's windows: the frame with its edit window and status line, the menus and
// their commands, the search dialog and the product information dialog. Ids are the viewer's
// resource ids (resources/vledit). The program's state lives in this module, one viewer per
// process. The standard file and font dialogs go through ViewerDialogs, which tests replace
// with scripted ones; message boxes go through the window layer's message-box sink.
// GUI thread only.
#pragma once

#include "platform/gui/FontSpec.h"
#include "platform/gui/Message.h"
#include "platform/gui/StdDialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace gw::viewer {

class EditorSession;

enum : int {
  ID_MAIN = 51,            // frame, menu, accelerators, icon
  ID_MLE = 52,
  ID_PRODUCT_DIALOG = 54,
  ID_SEARCH_DIALOG = 55,
  ID_STATUS = 56,
  ID_SEARCH_FOR = 81,
  ID_REPLACE_WITH = 82,
  ID_CASE_SENSITIVE = 91,
  ID_REPLACE_ALL = 92,
  ID_FIND = 71,
  ID_REPLACE = 72,
  ID_CANCEL = 1,
  IDM_NEW = 101,
  IDM_OPEN = 102,
  IDM_SAVE = 103,
  IDM_SAVE_AS = 104,
  IDM_SEARCH = 105,
  IDM_EXIT = 106,
  IDM_EDIT = 200,
  IDM_CUT = 201,
  IDM_COPY = 202,
  IDM_PASTE = 203,
  IDM_CLEAR = 204,
  IDM_SELECT_ALL = 205,
  IDM_OPTIONS = 300,
  IDM_FONT = 301,
  ID_POPUP = 406,
  IDM_PRODUCT_INFO = 405,
};

inline constexpr char kClassName[] = "EditorClass";
inline constexpr int kStatusAreaHeight = 25;  // the edit window leaves this much below it
inline constexpr int kStatusHeight = 20;

// The standard dialogs the viewer asks; an empty member is the window layer's own dialog.
struct ViewerDialogs {
  std::function<std::optional<std::string>(QWidget* owner, const FileDialogRequest& request)> file;
  std::function<std::optional<FontSpec>(QWidget* owner, std::string_view title, const FontSpec& preset)> font;
};
// Installs `dialogs` and answers the ones they replace.
ViewerDialogs SetViewerDialogs(ViewerDialogs dialogs);

struct ViewerWindows {
  QWidget* frame = nullptr;
  QWidget* client = nullptr;
  QWidget* mle = nullptr;
  QWidget* status = nullptr;
};

// The start-up steps before the message loop: the window class, the frame placed at an
// eighth and a quarter of the screen, the edit window with "readme.txt" of the working
// directory, the font, the status line and the file of `arguments` (its first element, when
// there is one). The frame is not shown yet. Frames fail with "Error creating frame window";
// the answer then holds no windows.
ViewerWindows CreateViewerWindows(const std::vector<std::string>& arguments);
// Destroys the windows CreateViewerWindows made and forgets the viewer's state.
void DestroyViewerWindows();
// The viewer's session (its file and save decisions); null without windows.
EditorSession* Session();

// The whole program: resources, windows, message loop. The exit code.
int RunViewer(int argc, char** argv);

// The window procedures, for the window class and the dialogs.
MResult ClientWndProc(QWidget* window, Msg msg, MParam mp1, MParam mp2);
MResult FileSearchDlgProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2);
MResult ProductInfoDlgProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2);

// The status line: "Line %d of %d" when the cursor moved to another line.
void UpdateLineNumbers();
void UpdateStatusWindow(std::string_view text);
// The edit window's font from the stored "User Font" (FontSetting.h), else "8.Courier".
void SetDefaultFont();
// The font dialog; the choice becomes the edit window's font and the stored "User Font", or a
// warning says that it cannot be kept.
void SelectFont();

}  // namespace gw::viewer
