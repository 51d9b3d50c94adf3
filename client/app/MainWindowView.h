// What the application object asks of its main window: the page forwarders, the menu, the
// notebook's tabs and the end of its modal loop. The main dialog (client/views/MainDlg.h)
// implements it and names itself to the application while it exists. GUI thread only.
#pragma once

namespace gw {

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // Page -1 (none) to 3 (Summary, Variables, Events, Alarms); true when the page is shown.
  virtual bool ShowPage(int page) = 0;
  virtual int GetCurrentPage() const = 0;
  // The summary layout 1 vertical, 2 horizontal, 3 analog.
  virtual void SetDisplayMode(int layout) = 0;
  virtual int GetSummaryLayout() const = 0;
  // The notebook's tabs and the texts of the pages made, in the user's language.
  virtual void TranslatePages() = 0;
  // The menu's texts in the user's language and its enabled states.
  virtual void UpdateMenu() = 0;
  // Makes the notebook's pages (once both kinds of definitions have arrived); pages made for
  // an earlier server are dropped and made anew for the tables as they are now.
  virtual void CreatePages() = 0;
  // The Alarms page, if made, empties itself.
  virtual void ClearAlarmsPage() = 0;
  // Whether the readings the pages show are current: while they are not (the link is down or
  // the server silent), the pages show them greyed; pages made meanwhile too.
  virtual void ShowReadingsCurrent(bool current) = 0;
  // Ends the main dialog with `result`, also when its modal loop has not begun yet.
  virtual void Dismiss(int result) = 0;
};

}  // namespace gw
