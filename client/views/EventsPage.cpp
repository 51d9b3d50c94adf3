/*
 * Runs a notebook page that lists each event of the host's event table in row i + 1, with a
 * category lamp, the event's text and its category. OnInitDialog builds the three columns and
 * fills them. FillAll and UpdateEvent rewrite rows in the page's own list or in a container passed
 * in. TranslateTexts reapplies the column titles.
 */
#include "client/views/EventsPage.h"

#include "client/app/ClientTables.h"
#include "client/app/Translate.h"
#include "client/framework/Application.h"
#include "client/views/ListRowsModel.h"
#include "client/views/PageColumns.h"
#include "client/views/PageContainer.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Window.h"

using namespace gw;

CEventsPage::CEventsPage(ViewHost& host, QWidget* owner) : m_host(host) { Create(kEventsDialog, owner, owner); }

CEventsPage::~CEventsPage() = default;

MResult CEventsPage::OnInitDialog(QWidget*, void*) {
  CApplicationBase::TranslateDialog(m_hWnd);
  // A page whose list fails to attach still opens, but with no columns or rows.
  if (!m_container.Attach(WindowFromId(m_hWnd, kEventsContainer), {})) return 1;
  m_container.SetColumns(3);
  SetupLampColumn(m_container, 1);
  SetupTextColumn(m_container, 2, false, false);
  SetupTextColumn(m_container, 3, false, true);
  SetColumnTitles();
  Rect viewport;
  m_container.QueryViewportRect(viewport);
  // The widths come from the list's viewport once, when the page is created.
  const std::array<int, 3> widths = LampAndTwoTextColumns(ScreenWidth(), viewport.Width());
  for (int c = 0; c < 3; ++c) m_container.SetColumnWidth(c + 1, c + 1, widths[static_cast<std::size_t>(c)]);
  m_container.SetRecordCount(m_host.Tables().events.Count);
  FillAll(&m_container);
  return 1;
}

void CEventsPage::TranslateTexts() {
  CNotebookPage::TranslateTexts();
  // The titles belong to the list rather than the dialog, so they are set again after the page's
  // own texts.
  SetColumnTitles();
}

void CEventsPage::SetColumnTitles() {
  m_container.SetColumnTitle(3, TranslateClientText("Category"));
  m_container.SetColumnTitle(2, TranslateClientText("Available Events"));
  m_container.SetColumnTitle(1, "");
}

MResult CEventsPage::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  // Returning here keeps the key away from CDialog's handling, so it does nothing on the page.
  if (command == DID_CANCEL) return 0;  // the Escape key
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CEventsPage::FillAll(CContainer* container) {
  CContainer& c = container ? *container : m_container;
  const EventTable& table = m_host.Tables().events;
  // The rows are rebuilt from zero only when the count has changed; otherwise each row is
  // overwritten in place.
  if (c.GetRecordCount() != table.Count) {
    c.SetRecordCount(0);
    c.SetRecordCount(table.Count);
  }
  for (std::int32_t i = 0; i < table.Count; ++i) UpdateEvent(i, &c);
}

int CEventsPage::UpdateEvent(std::int32_t event, CContainer* container) {
  CContainer& c = container ? *container : m_container;
  const std::optional<EventRow> row = EventRowOf(m_host.Tables(), event);
  if (!row) return 0;
  const int r = event + 1;
  c.SetCellText(2, r, row->text);
  c.SetCellText(3, r, row->category);
  c.SetCellText(1, r, CellValue(c.GetCategoryBitmap(row->lampCategory, 0)));
  return 1;
}
