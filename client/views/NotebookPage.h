// The pages of the main window's notebook as the main dialog sees them: what kind each is, its
// window, and what the main dialog and the reply parsers ask of it. The pages themselves (the
// three summary layouts, the picture, the Variables, Events and Alarms lists) implement it, and
// a NotebookPageFactory makes them; the main dialog owns them and makes them only after the
// server's variable and event definitions have arrived.
//
// Ownership: the main dialog owns each page object; the page's window is a child of the
// notebook and goes with the object. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

class QWidget;

namespace gw {

// The kinds of page, the summary layouts numbered as client.ini's [Display] Summary.
enum class PageKind {
  SummaryVertical = 1,
  SummaryHorizontal = 2,
  SummaryAnalog = 3,
  Picture,  // the Summary page of a contact-closure UPS
  Variables,
  Events,
  Alarms,
};

inline bool IsMeterSummary(PageKind kind) {
  return kind == PageKind::SummaryVertical || kind == PageKind::SummaryHorizontal || kind == PageKind::SummaryAnalog;
}

class CNotebookPage {
 public:
  virtual ~CNotebookPage() = default;

  virtual PageKind Kind() const = 0;
  // The page's window, a child of the notebook; null when it could not be made.
  virtual QWidget* PageWindow() const = 0;

  // The page comes to the top (the main dialog shows it, or the user turned to it): a summary
  // page refreshes (CSumDlg::Refresh), the picture redraws (CPicturePage::UpdatePicture), the
  // Variables, Events and Alarms pages fill their lists (FillAll).
  virtual void Refresh() = 0;

  // What the reply parsers tell the page shown. The defaults do nothing.
  // A variable's value (detail 0) or its meter range and zones (detail 1) changed; true when
  // the page's rows changed (the status bar is then laid out again).
  virtual bool UpdateVariable(std::int32_t variable, int detail);
  // The Events page rewrites the event's row.
  virtual void UpdateEvent(std::int32_t event);
  // The Alarms page inserts the alarm list's newest alarm as its top row (-2 when the list
  // dropped its oldest alarm, else -1).
  virtual void InsertAlarm(int position);
  // The Alarms page empties itself (the alarm list was emptied at a new registration).
  virtual void ClearAlarms();
  // The picture page redraws the UPS picture.
  virtual void UpdatePicture();
  // The user chose another language: the page's texts (and its list's headings) take it.
  virtual void TranslateTexts();

  // The notebook's identifier of the page, set when it is inserted (0 before).
  unsigned long NotebookPageId() const { return m_pageId; }
  void SetNotebookPageId(unsigned long id) { m_pageId = id; }

 private:
  unsigned long m_pageId = 0;
};

// Makes the pages. The notebook-pages build provides the real one; tests give their own.
class NotebookPageFactory {
 public:
  virtual ~NotebookPageFactory() = default;
  // A page of `kind` whose window is a child of `notebook`; null when it cannot be made.
  virtual std::unique_ptr<CNotebookPage> MakePage(PageKind kind, QWidget* notebook) = 0;
};

// The client's own pages (NotebookPages.cpp).
std::unique_ptr<NotebookPageFactory> MakeNotebookPageFactory();

}  // namespace gw
