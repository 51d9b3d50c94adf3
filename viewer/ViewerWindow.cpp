/*
 * Builds and runs the viewer's frame: a client window holding a multi-line edit control and a
 * status line, and an EditorSession that reaches the edit control through WindowHost. All state
 * sits in g_viewer. CreateViewerWindows fills it in order (the frame, then the edit window and
 * session, then the font and status line), and DestroyViewerWindows empties it. Menu commands
 * reach ClientWndProc and go to the session or straight to the edit control. The search dialog
 * works on the document's raw text in UTF-16 positions and moves the edit cursor, and key presses
 * and left clicks refresh the line count.
 */
#include "viewer/ViewerWindow.h"

#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Menu.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "viewer/EditorSession.h"
#include "viewer/FontSetting.h"
#include "viewer/TextSearch.h"
#include "viewer/ViewerTexts.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace gw::viewer {
namespace {

// Declared ahead because WindowHost's members use it before its definition below.
QPlainTextEdit* Edit();

// The edit window as the session sees it.
class WindowHost final : public EditorHost {
 public:
  int ShowMessage(std::uint32_t stringId, const std::string& text, int style) override {
    // An empty text reaches the window layer as a null pointer rather than as an empty string.
    const char* shown = text.empty() ? nullptr : text.c_str();
    // A question Escape leaves unanswered: no key gives the text up, only the No button does.
    if (style == kStyleQuestion) return DisplayWorkQuestion(stringId, shown);
    return DisplayMessages(stringId, shown, style);
  }
  std::optional<std::string> ChooseFile(const FileChoice& choice) override;
  // Without an edit window the text counts as unchanged.
  bool IsModified() const override { return Edit() != nullptr && Edit()->document()->isModified(); }
  std::string Text() const override {
    if (Edit() == nullptr) return {};
    // The raw text keeps every character as it is; only the block ends become line feeds.
    QString text = Edit()->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    // toStdString gives UTF-8, the same form SetText reads back with fromUtf8.
    return text.toStdString();
  }
  void SetText(std::string_view text) override {
    if (Edit() == nullptr) return;
    Edit()->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Cleared after loading so that a freshly set text does not count as changed for IsModified.
    Edit()->document()->setModified(false);
  }
  void MarkUnchanged() override {
    if (Edit() != nullptr) Edit()->document()->setModified(false);
  }
  void SetTitle(const std::string& frameTitle, const std::string& taskListTitle) override;
  void SetStatus(const std::string& text) override { UpdateStatusWindow(text); }
};

// The program's state: one viewer per process.
struct ViewerState {
  ViewerWindows windows;
  WindowHost host;
  // Made in CreateEditWindow and reset in DestroyViewerWindows; it is null in between, which
  // OnCommand and LeaveIfConfirmed check.
  std::unique_ptr<EditorSession> session;
  QMenu* popup = nullptr;  // loaded on first use
  // Remembers the line shown, so that moves within one line leave the status text alone.
  LineStatus lines;
  std::string lastSearch;   // kept while the program runs
  std::string lastReplace;
};
ViewerState g_viewer;
// Kept outside ViewerState, so DestroyViewerWindows, which clears g_viewer's members, leaves
// installed test dialogs in place.
ViewerDialogs g_dialogs;

// Null when the edit window is gone or is not a QPlainTextEdit; every caller checks for that
// before use.
QPlainTextEdit* Edit() {
  QWidget* mle = g_viewer.windows.mle;
  return IsWindow(mle) ? qobject_cast<QPlainTextEdit*>(mle) : nullptr;
}

std::optional<std::string> WindowHost::ChooseFile(const FileChoice& choice) {
  FileDialogRequest request;
  request.mode = choice.save ? FileDialogRequest::Mode::Save : FileDialogRequest::Mode::Open;
  request.title = choice.title;
  request.okButton = choice.button;
  request.initialPath = choice.initialPath;
  // The session asks its own overwrite question: the file dialog must not ask it first.
  request.confirmOverwrite = false;
  // The frame owns the dialog; an installed g_dialogs.file replaces the window layer's own dialog.
  QWidget* owner = g_viewer.windows.frame;
  return g_dialogs.file ? g_dialogs.file(owner, request) : RunFileDialog(owner, request);
}

void WindowHost::SetTitle(const std::string& frameTitle, const std::string& taskListTitle) {
  QWidget* frame = g_viewer.windows.frame;
  // Titles set before the frame exists, or after it is gone, are dropped.
  if (!IsWindow(frame)) return;
  SetWindowText(frame, frameTitle);
  frame->setWindowIconText(QString::fromStdString(taskListTitle));  // the task list's entry
}

// The edit window's own handling first, then the viewer's: the line count after keys and the
// left button, the pop-up menu on the right button (or the keyboard's menu key).
class MleWatcher final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The update runs through a zero-delay timer, so it sees the cursor after the edit control has
  // handled the key or click; reading the cursor here would show the line from before the move.
  // The event is never consumed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool leftDown = event->type() == QEvent::MouseButtonPress &&
                          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() == QEvent::KeyPress || leftDown) {
      QTimer::singleShot(0, this, [] { UpdateLineNumbers(); });
    }
    return QObject::eventFilter(watched, event);
  }
};

void ShowPopupMenu(QPoint viewportPos) {
  QWidget* client = g_viewer.windows.client;
  QPlainTextEdit* edit = Edit();
  if (!IsWindow(client) || edit == nullptr) return;
  // The menu is loaded once and kept. A failed load leaves popup null, so the next right click
  // tries again.
  if (g_viewer.popup == nullptr) {
    g_viewer.popup = LoadPopupMenu(client, ID_POPUP);
    if (g_viewer.popup == nullptr) return;
    FontSpec spec;
    if (ParseFontSpec(kDefaultFont, spec)) g_viewer.popup->setFont(FontFromSpec(spec));
  }
  // viewportPos is relative to the edit control's viewport, so it goes through global coordinates
  // into the client's.
  const QPoint at = client->mapFromGlobal(edit->viewport()->mapToGlobal(viewportPos));
  // The window layer counts y from the client's bottom edge: in a client 400 high, a click at y 10
  // becomes 389.
  PopupMenu(client, g_viewer.popup, {at.x(), client->height() - 1 - at.y()});
}

QWidget* CreateEditWindow(QWidget* client) {
  const Rect area = QueryWindowRect(client);
  // The edit window fills the client above a strip kLeave of kStatusAreaHeight kept for the status
  // line.
  QWidget* mle = CreateWindow(client, client, "mle", ID_MLE, "",
                              {0, kStatusAreaHeight, area.Width(), area.Height() - kStatusAreaHeight},
                              "border vscroll hscroll");
  auto* edit = qobject_cast<QPlainTextEdit*>(mle);
  // A created window that is not a QPlainTextEdit counts as a failure, and windows.mle then stays
  // null.
  if (edit == nullptr) return nullptr;
  g_viewer.windows.mle = mle;
  auto* watcher = new MleWatcher(edit);
  edit->installEventFilter(watcher);
  // Mouse presses land on the viewport and key presses on the edit control itself, so the watcher
  // sits on both. It is parented to the edit control and goes with it.
  edit->viewport()->installEventFilter(watcher);
  // The custom policy replaces Qt's own context menu with the viewer's pop-up.
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [](const QPoint& pos) { ShowPopupMenu(pos); });

  // The session is made only after windows.mle is set, because FileOpen below reaches the text
  // through WindowHost, which finds the edit window by that field. The status line does not exist
  // yet, so the status text this open sets is dropped and the start text stays.
  g_viewer.session = std::make_unique<EditorSession>(g_viewer.host);
  // A missing or unreadable "readme.txt" leaves the text empty, without a message.
  const std::string readme = kReadmeFile;
  g_viewer.session->FileOpen(&readme);

  SetWindowColour(mle, ColourRole::Background, ColourFromIndex(SYSCLR_ENTRYFIELD));
  SetWindowColour(mle, ColourRole::Foreground, ColourFromIndex(SYSCLR_WINDOWTEXT));
  return mle;
}

void EnableEditItems(QMenu* menu) {
  QPlainTextEdit* edit = Edit();
  // Cut, Copy and Clear need a selection; Paste needs text on the clipboard.
  const bool selected = edit != nullptr && edit->textCursor().hasSelection();
  const bool clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
  EnableMenuItem(menu, IDM_CUT, selected);
  EnableMenuItem(menu, IDM_COPY, selected);
  EnableMenuItem(menu, IDM_CLEAR, selected);
  EnableMenuItem(menu, IDM_PASTE, clipboardText);
}

void LeaveIfConfirmed(QWidget* window) {
  // Without a session the program quits unasked. With one, quitting waits for ConfirmLeave, which
  // answers false when the changed text is to stay.
  if (g_viewer.session == nullptr || g_viewer.session->ConfirmLeave()) PostMsg(window, WM_QUIT, 0);
}

void OnCommand(QWidget* window, int command) {
  EditorSession* session = g_viewer.session.get();
  QPlainTextEdit* edit = Edit();
  // While either the session or the edit window is missing, every command does nothing, Exit
  // included.
  if (session == nullptr || edit == nullptr) return;
  switch (command) {
    case IDM_NEW: session->FileNew(true); break;
    case IDM_OPEN: session->OpenAndReport(nullptr); break;
    case IDM_SAVE: session->FileSave(); break;
    case IDM_SAVE_AS: session->FileSaveAs(); break;
    case IDM_SEARCH: DialogBox(nullptr, g_viewer.windows.frame, FileSearchDlgProc, ID_SEARCH_DIALOG); break;
    case IDM_EXIT: LeaveIfConfirmed(window); break;
    case IDM_CUT: edit->cut(); break;
    case IDM_COPY: edit->copy(); break;
    case IDM_PASTE: edit->paste(); break;
    case IDM_CLEAR: edit->textCursor().removeSelectedText(); break;
    case IDM_SELECT_ALL:
      if (!edit->document()->isEmpty()) {
        edit->selectAll();
        edit->document()->clearUndoRedoStacks();
      }
      break;
    case IDM_FONT:
      SelectFont();
      // The client is repainted once the font dialog has closed.
      InvalidateRect(window, nullptr, true);
      break;
    case IDM_PRODUCT_INFO: DialogBox(nullptr, g_viewer.windows.frame, ProductInfoDlgProc, ID_PRODUCT_DIALOG); break;
    default: break;
  }
}

// The view points into the QString's UTF-16 buffer, so it is valid only while that string lives.
// Positions in the raw text match QTextCursor positions.
std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The dialog's texts, put back when it opens again.
void KeepSearchTexts(QWidget* dialog) {
  // Read on every Find and Replace, so the texts outlive the dialog and refill it on the next
  // WM_INITDLG.
  g_viewer.lastSearch = QueryWindowText(WindowFromId(dialog, ID_SEARCH_FOR));
  g_viewer.lastReplace = QueryWindowText(WindowFromId(dialog, ID_REPLACE_WITH));
}

// Find: from the cursor on, the match selected; the dialog stays open for the next one.
void FindNext(QWidget* dialog) {
  QPlainTextEdit* edit = Edit();
  if (edit == nullptr) return;
  KeepSearchTexts(dialog);
  const QString needle = QString::fromStdString(g_viewer.lastSearch);
  const bool caseSensitive = QueryCheck(WindowFromId(dialog, ID_CASE_SENSITIVE)) == 1;
  const QString text = edit->document()->toRawText();
  QTextCursor cursor = edit->textCursor();
  // The search starts at the cursor's position. After a found match that position is the match's
  // end, so Find again moves on to the next occurrence: "ab" found at 4 leaves the cursor at 6.
  const auto found = FindText(View(text), static_cast<std::size_t>(cursor.position()), View(needle), caseSensitive);
  if (!found) {
    DisplayMessages(0, kSearchNotFound, kStyleWarning);
    return;
  }
  cursor.setPosition(static_cast<int>(*found));
  cursor.setPosition(static_cast<int>(*found + static_cast<std::size_t>(needle.size())), QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  UpdateLineNumbers();  // the match's line, as a key or a click would show it
}

// Replace, from the cursor (the start of a selected match) on: with " Replace All" set, every
// occurrence; without, the next one alone, and the one after it is selected for the next
// Replace. One step to undo.
void Replace(QWidget* dialog) {
  QPlainTextEdit* edit = Edit();
  if (edit == nullptr) return;
  KeepSearchTexts(dialog);
  const QString needle = QString::fromStdString(g_viewer.lastSearch);
  const QString replacement = QString::fromStdString(g_viewer.lastReplace);
  const bool caseSensitive = QueryCheck(WindowFromId(dialog, ID_CASE_SENSITIVE)) == 1;
  const bool all = QueryCheck(WindowFromId(dialog, ID_REPLACE_ALL)) == 1;
  const QString text = edit->document()->toRawText();
  // selectionStart rather than the cursor position, so a match Find has selected is itself
  // replaced.
  const std::size_t from = static_cast<std::size_t>(edit->textCursor().selectionStart());
  const ReplacePlan plan =
      PlanReplace(View(text), from, View(needle), static_cast<std::size_t>(replacement.size()), caseSensitive, all);
  // When nothing is found from that point on, a warning appears and the text is left untouched.
  if (plan.replaced.empty()) {
    DisplayMessages(0, kReplaceFailed, kStyleWarning);
    return;
  }
  QTextCursor cursor(edit->document());
  cursor.beginEditBlock();
  // Replaced from last to first, because plan.replaced holds offsets into the unedited text and
  // each replacement of another length shifts everything after it. For "ab" to "xyz" at 0 and 5,
  // doing 0 first would move the second match to 6.
  for (auto it = plan.replaced.rbegin(); it != plan.replaced.rend(); ++it) {
    cursor.setPosition(static_cast<int>(*it));
    cursor.setPosition(static_cast<int>(*it + static_cast<std::size_t>(needle.size())), QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
  }
  cursor.endEditBlock();
  QTextCursor after = edit->textCursor();
  // A next match is selected as Find would select it; otherwise the cursor goes to plan.cursor.
  if (plan.next) {
    after.setPosition(static_cast<int>(*plan.next));
    after.setPosition(static_cast<int>(*plan.next + static_cast<std::size_t>(needle.size())), QTextCursor::KeepAnchor);
  } else {
    after.setPosition(static_cast<int>(plan.cursor));
  }
  edit->setTextCursor(after);
  UpdateLineNumbers();
}

}  // namespace

// Hands back the dialogs installed before, so that a test can put them back when it ends.
ViewerDialogs SetViewerDialogs(ViewerDialogs dialogs) {
  ViewerDialogs previous = std::move(g_dialogs);
  g_dialogs = std::move(dialogs);
  return previous;
}

EditorSession* Session() { return g_viewer.session.get(); }

ViewerWindows CreateViewerWindows(const std::vector<std::string>& arguments) {
  // The class must be registered before CreateStdWindow names it.
  RegisterWindowClass(kClassName, ClientWndProc);
  QWidget* client = nullptr;
  const unsigned flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_ICON |
                         FCF_ACCELTABLE | FCF_TASKLIST;
  QWidget* frame = CreateStdWindow(flags, kClassName, kWindowTitle, ID_MAIN, &client);
  if (frame == nullptr) {
    DisplayMessages(0, "Error creating frame window", kStyleCritical);
    return {};
  }
  g_viewer.windows.frame = frame;
  g_viewer.windows.client = client;
  frame->setWindowIconText(QString::fromUtf8(kWindowTitle));
  // The frame covers the middle of the screen. On 1920 by 1080, w is 240 and h is 270, which gives
  // origin (240, 270) and size 1440 by 810.
  const int w = ScreenWidth() / 8;
  const int h = ScreenHeight() / 4;
  SetWindowPos(frame, {w, h, 6 * w, 3 * h}, SWP_MOVE | SWP_SIZE);

  if (CreateEditWindow(client) == nullptr) {
    DisplayMessages(0, "Error creating frame window", kStyleCritical);
    // A failed edit window takes the frame down with it and clears the state. The empty answer
    // tells RunViewer to stop.
    DestroyViewerWindows();
    return {};
  }
  // Set only after CreateEditWindow, because SetDefaultFont reaches the edit window through
  // windows.mle.
  SetDefaultFont();
  const Rect area = QueryWindowRect(client);
  // The status line sits 2 above the client's bottom edge and is 20 high, inside the 25 the edit
  // window leaves free.
  g_viewer.windows.status =
      CreateWindow(client, client, "static", ID_STATUS, kStartStatus, {0, 2, area.Width(), kStatusHeight}, "left vcenter");
  SetWindowFont(g_viewer.windows.status, kDefaultFont);
  // Unlike readme.txt, this file is opened after the status line exists, so its status text and
  // any open error are shown.
  if (!arguments.empty()) g_viewer.session->OpenAndReport(&arguments.front());
  return g_viewer.windows;
}

void DestroyViewerWindows() {
  if (g_viewer.popup != nullptr) DestroyMenu(g_viewer.popup);
  DestroyWindow(g_viewer.windows.frame);
  g_viewer.popup = nullptr;
  // Every member returns to its start value. Session() then answers null and the next line count
  // is always shown; g_dialogs is left as it is.
  g_viewer.session.reset();
  g_viewer.windows = {};
  g_viewer.lines = {};
  g_viewer.lastSearch.clear();
  g_viewer.lastReplace.clear();
}

int RunViewer(int argc, char** argv) {
  // The QApplication must exist before any window is made, and it lives until RunViewer returns.
  QApplication qt(argc, argv);
  std::string error;
  if (!LoadProgramResources("vledit", &error)) {
    std::fprintf(stderr, "vledit: cannot load its resources: %s\n", error.c_str());
    return 1;
  }
  SelectUtilityCopy(UtilityCopy::Viewer);
  std::vector<std::string> arguments;
  // Only the first argument is used; any further ones are ignored.
  if (argc > 1) arguments.emplace_back(argv[1]);
  const ViewerWindows windows = CreateViewerWindows(arguments);
  if (windows.frame == nullptr) return 1;
  // The frame was created hidden. It is shown and activated only once everything in it is built.
  SetWindowPos(windows.frame, {}, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
  const int code = RunMessageLoop();
  DestroyViewerWindows();
  return code;
}

MResult ClientWndProc(QWidget* window, Msg msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_SIZE:
      SetWindowPos(WindowFromId(window, ID_MLE),
                   {0, kStatusAreaHeight, Short1FromMp(mp2), Short2FromMp(mp2) - kStatusAreaHeight},
                   SWP_MOVE | SWP_SIZE);
      SetWindowPos(WindowFromId(window, ID_STATUS), {0, 2, Short1FromMp(mp2), kStatusHeight}, SWP_MOVE | SWP_SIZE);
      return 0;
    case WM_PAINT: {
      Rect update;
      if (PresentationSpace* ps = BeginPaint(window, &update)) {
        ps->FillRect(update, SYSCLR_WINDOW);
        EndPaint(ps);
      }
      return 0;
    }
    case WM_INITMENU:
      // Any menu that opens closes a pop-up still shown.
      if (g_viewer.popup != nullptr && g_viewer.popup->isVisible()) g_viewer.popup->hide();
      // Only the Edit menu has items whose state depends on the text; mp2 carries the menu about
      // to open.
      if (Short1FromMp(mp1) == IDM_EDIT) EnableEditItems(PtrFromMp<QMenu>(mp2));
      return 0;
    case WM_COMMAND:
      OnCommand(window, Short1FromMp(mp1));
      return 0;
    case WM_CLOSE:
      // Closing the frame asks about changed text just as Exit does.
      LeaveIfConfirmed(window);
      return 0;
    default:
      break;
  }
  return DefWindowProc(window, msg, mp1, mp2);
}

MResult FileSearchDlgProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2) {
  switch (msg) {
    case WM_INITDLG:
      CenterDialogOn(dialog, g_viewer.windows.frame);
      // The search text is limited to 80 characters, and the last texts refill both fields.
      SetTextLimit(WindowFromId(dialog, ID_SEARCH_FOR), 80);
      SetWindowText(WindowFromId(dialog, ID_SEARCH_FOR), g_viewer.lastSearch);
      SetWindowText(WindowFromId(dialog, ID_REPLACE_WITH), g_viewer.lastReplace);
      SetTheSysMenu(dialog, kSearchCloseText);
      return 0;
    case WM_COMMAND:
      switch (Short1FromMp(mp1)) {
        case ID_FIND: FindNext(dialog); return 0;
        case ID_REPLACE: Replace(dialog); return 0;
        case ID_CANCEL:
        // Both the dialog's cancel button and the system Close dismiss it. Other commands return
        // here without reaching DefDialogProc, so the dialog stays open.
        case DID_CANCEL: DismissDialog(dialog, DID_CANCEL); return 0;
        default: return 0;
      }
    default:
      break;
  }
  return DefDialogProc(dialog, msg, mp1, mp2);
}

MResult ProductInfoDlgProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2) {
  if (msg == WM_INITDLG) {
    CenterDialog(dialog);
    SetTheSysMenu(dialog, nullptr);
    return 0;
  }
  if (msg == WM_COMMAND && Short1FromMp(mp1) == DID_OK) {
    DismissDialog(dialog, DID_OK);
    return 0;
  }
  return DefDialogProc(dialog, msg, mp1, mp2);
}

void UpdateLineNumbers() {
  QPlainTextEdit* edit = Edit();
  if (edit == nullptr) return;
  const int line = edit->textCursor().blockNumber() + 1;
  if (auto text = g_viewer.lines.Update(line, edit->document()->blockCount())) UpdateStatusWindow(*text);
}

void UpdateStatusWindow(std::string_view text) {
  QWidget* status = g_viewer.windows.status;
  if (!IsWindow(status)) return;
  SetWindowText(status, text);
  SetWindowFont(status, kDefaultFont);
}

void SetDefaultFont() {
  // StartFontText falls back to "8.Courier" when nothing usable is stored.
  SetWindowFont(g_viewer.windows.mle, StartFontText(ReadUserFont()));
}

void SelectFont() {
  QWidget* mle = g_viewer.windows.mle;
  if (!IsWindow(mle)) return;
  FontSpec preset;
  // The dialog opens on the current font, or on "8.Courier" when the current one cannot be parsed.
  if (!ParseFontSpec(QueryWindowFont(mle), preset)) ParseFontSpec(kDefaultFont, preset);
  QWidget* owner = g_viewer.windows.frame;
  const std::optional<FontSpec> chosen =
      g_dialogs.font ? g_dialogs.font(owner, kFontDialogTitle, preset) : RunFontDialog(owner, kFontDialogTitle, preset);
  // A cancelled dialog changes nothing.
  if (!chosen) return;
  const std::string text = FontSpecText(*chosen);
  // The font is applied before it is stored, so a failed store still leaves it in use.
  SetWindowFont(mle, text);
  // A font no profile takes is this run's only: the user hears so rather than find it gone.
  if (!KeepUserFont(text)) DisplayMessages(0, FontNotKeptText(CurrentFontProfiles().first).c_str(), kStyleWarning);
}

}  // namespace gw::viewer
