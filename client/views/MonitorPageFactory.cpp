/*
 * Makes each notebook page kind on the factory's host and hands it back as a CNotebookPage, or
 * null when its window was not made.
 */
#include "client/views/MonitorPageFactory.h"

#include "client/views/AlarmsPage.h"
#include "client/views/EventsPage.h"
#include "client/views/PicturePage.h"
#include "client/views/SumDlg.h"
#include "client/views/VariablesPage.h"

namespace gw {

namespace {

template <class Page>
std::unique_ptr<CNotebookPage> Made(std::unique_ptr<Page> page) {
  // A page without a window is destroyed here and null returned.
  if (!page->Handle()) return nullptr;
  return page;
}

}  // namespace

std::unique_ptr<CNotebookPage> MonitorPageFactory::MakePage(PageKind kind, QWidget* notebook) {
  switch (kind) {
    case PageKind::SummaryVertical:
      return Made(std::make_unique<CSumPgVer>(m_host, notebook));
    case PageKind::SummaryHorizontal:
      return Made(std::make_unique<CSumPgHor>(m_host, notebook));
    case PageKind::SummaryAnalog:
      return Made(std::make_unique<CSumPgAlg>(m_host, notebook));
    case PageKind::Picture:
      return Made(std::make_unique<CPicturePage>(m_host, notebook));
    case PageKind::Variables:
      return Made(std::make_unique<CVariablesPage>(m_host, notebook));
    case PageKind::Events:
      return Made(std::make_unique<CEventsPage>(m_host, notebook));
    case PageKind::Alarms:
      return Made(std::make_unique<CAlarmsPage>(m_host, notebook));
  }
  // Reached only for a value outside the kinds listed.
  return nullptr;
}

}  // namespace gw
