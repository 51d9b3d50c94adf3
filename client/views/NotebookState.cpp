/*
 * Turns the main dialog's page requests into plans, tracking the current page index, the summary
 * layout and the server mode the pages were built for. The dialog calls SetPagesMade after
 * building the pages and before ShowPage can accept pages 0 to 3.
 */
#include "NotebookState.h"

namespace gw {

std::vector<PageSpec> SummarySection(int serverMode) {
  // A nonzero mode has the picture page alone; mode 0 gets all three meter layouts, with the
  // Summary tab on the first only.
  if (serverMode != 0) return {{PageKind::Picture, true, "Summary"}};
  return {{PageKind::SummaryVertical, true, "Summary"},
          {PageKind::SummaryHorizontal, false, ""},
          {PageKind::SummaryAnalog, false, ""}};
}

std::vector<PageSpec> ListPages() {
  return {{PageKind::Variables, true, "Variables"}, {PageKind::Events, true, "Events"}, {PageKind::Alarms, true, "Alarms"}};
}

PageKind SummaryKindOfLayout(int layout) {
  switch (layout) {
    case 2: return PageKind::SummaryHorizontal;
    case 3: return PageKind::SummaryAnalog;
    default: return PageKind::SummaryVertical;
  }
}

TabSize MajorTabSize(int averageCharWidth, int externalLeading, int maxBaselineExtent) {
  // Example: 7-pixel characters, leading 1 and extent 14 give a tab 140 wide and 30 high.
  return {20 * averageCharWidth, 2 * (externalLeading + maxBaselineExtent)};
}

// A layout outside 1..3 falls back to 1, vertical.
NotebookState::NotebookState(int summaryLayout) : m_layout(summaryLayout >= 1 && summaryLayout <= 3 ? summaryLayout : 1) {}

void NotebookState::SetPagesMade(int serverMode) {
  m_pagesMade = true;
  m_builtMode = serverMode;
  // No page is current after a rebuild, so the next ShowPage is carried out instead of being
  // reported as unchanged.
  m_current = NO_PAGE_INDEX;
}

NotebookState::ShowPlan NotebookState::ShowPage(int page, int serverMode) {
  ShowPlan plan;
  if (page < NO_PAGE_INDEX || page > LAST_PAGE_INDEX) {
    plan.outOfRange = true;
    return plan;
  }
  // This check comes before the one for made pages, so ShowPage(-1) before the pages exist is
  // accepted as unchanged.
  if (page == m_current) {
    plan.accepted = true;
    plan.unchanged = true;
    return plan;
  }
  // Before the first definitions there is no page to show.
  if (!m_pagesMade && page != NO_PAGE_INDEX) return plan;
  plan.accepted = true;
  // A changed mode is noticed only once pages exist, and it rebuilds the Summary section even when
  // a list page is the one requested.
  if (m_pagesMade && serverMode != m_builtMode) {
    m_builtMode = serverMode;
    plan.rebuildSummary = true;
  }
  m_current = page;
  switch (page) {
    case 0: plan.show = m_builtMode != 0 ? PageKind::Picture : SummaryKindOfLayout(m_layout); break;
    case 1: plan.show = PageKind::Variables; break;
    case 2: plan.show = PageKind::Events; break;
    case 3:
      plan.show = PageKind::Alarms;
      plan.clearNewAlarms = true;
      break;
    default: break;
  }
  return plan;
}

NotebookState::SelectPlan NotebookState::PageSelected(std::optional<PageKind> kind) {
  SelectPlan plan;
  const int layoutBefore = m_layout;
  plan.refresh = kind;
  if (!kind) {
    m_current = NO_PAGE_INDEX;
  } else if (IsMeterSummary(*kind)) {
    m_current = 0;
    // A meter kind's value equals its layout number, 1 to 3.
    m_layout = static_cast<int>(*kind);
  } else {
    switch (*kind) {
      case PageKind::Picture: m_current = 0; break;
      case PageKind::Variables: m_current = 1; break;
      case PageKind::Events: m_current = 2; break;
      case PageKind::Alarms:
        m_current = 3;
        plan.clearNewAlarms = true;
        break;
      default: break;
    }
  }
  plan.writeLayout = m_layout != layoutBefore;
  return plan;
}

NotebookState::ModePlan NotebookState::SetDisplayMode(int layout) {
  ModePlan plan;
  if (layout < 1 || layout > 3) return plan;
  plan.accepted = true;
  plan.writeLayout = layout != m_layout;
  // Example: with Summary current, going from layout 1 to 2 both writes and reshows; repeating the
  // same layout does neither.
  plan.reshow = m_current == 0 && plan.writeLayout;
  m_layout = layout;
  return plan;
}

}  // namespace gw
