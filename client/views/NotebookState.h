// What the main window's notebook decides, without a window: which pages make up the Summary
// section for the server's mode, the size of the major tabs, and for each page shown, each turn
// of the user and each change of the summary layout, what becomes current and what must be
// refreshed, rebuilt, turned to or written. The main dialog (MainDlg.h) carries the plans out.
// Pure; any thread.
#pragma once

#include "client/views/NotebookPage.h"

#include <optional>
#include <string>
#include <vector>

namespace gw {

inline constexpr int NO_PAGE_INDEX = -1;
inline constexpr int LAST_PAGE_INDEX = 3;

// One page to insert: its kind, and whether it carries a major tab with the (English) text.
struct PageSpec {
  PageKind kind = PageKind::SummaryVertical;
  bool majorTab = false;
  std::string tabText;
  bool operator==(const PageSpec&) const = default;
};

// The Summary section for `serverMode`: the picture page (nonzero mode), else the vertical,
// horizontal and analog meter pages with one tab on the first.
std::vector<PageSpec> SummarySection(int serverMode);
// The pages after it: Variables, Events and Alarms, each with its tab.
std::vector<PageSpec> ListPages();
// The Summary page of a layout (1 vertical, 2 horizontal, 3 analog; anything else vertical).
PageKind SummaryKindOfLayout(int layout);

// The major tabs' size from the notebook's font: 20 average characters wide, twice the line
// height (external leading + maximum baseline extent) high.
struct TabSize {
  int width = 0;
  int height = 0;
  bool operator==(const TabSize&) const = default;
};
TabSize MajorTabSize(int averageCharWidth, int externalLeading, int maxBaselineExtent);

class NotebookState {
 public:
  explicit NotebookState(int summaryLayout = 1);

  int CurrentPage() const { return m_current; }
  int SummaryLayout() const { return m_layout; }
  int BuiltMode() const { return m_builtMode; }
  bool PagesMade() const { return m_pagesMade; }

  // The pages were made (again) for `serverMode`; none of them is shown yet.
  void SetPagesMade(int serverMode);

  struct ShowPlan {
    bool accepted = false;    // false: nothing changes
    bool outOfRange = false;  // refused because the page is outside -1..3 (to be logged)
    bool unchanged = false;   // the page was current already: accepted, nothing else to do
    bool rebuildSummary = false;          // the server's mode changed: rebuild the Summary section first
    std::optional<PageKind> show;         // the page to refresh and turn to
    bool clearNewAlarms = false;          // the Alarms page comes up
  };
  // Page -1 (none) to 3. Pages 0 to 3 are refused until the pages are made.
  ShowPlan ShowPage(int page, int serverMode);

  struct SelectPlan {
    std::optional<PageKind> refresh;  // the page turned to, to refresh
    bool clearNewAlarms = false;
    bool writeLayout = false;         // the summary layout changed: write it to client.ini
  };
  // The user turned the notebook to a page of `kind` (nullopt: no page of ours).
  SelectPlan PageSelected(std::optional<PageKind> kind);

  struct ModePlan {
    bool accepted = false;
    bool reshow = false;       // Summary is shown: ShowPage(-1), then ShowPage(0) on the new layout
    bool writeLayout = false;  // the layout changed
  };
  // A new summary layout 1..3 (anything else is refused). The layout is stored at once; a
  // reshow runs ShowPage(-1) and ShowPage(0) afterwards.
  ModePlan SetDisplayMode(int layout);

 private:
  int m_current = NO_PAGE_INDEX;
  int m_layout = 1;
  int m_builtMode = 0;
  bool m_pagesMade = false;
};

}  // namespace gw
