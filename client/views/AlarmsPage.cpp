/*
 * Shows the alarm list in a five-column container: lamp, date, time, event and category.
 * InsertAlarm asks AlarmPageRows what to change, removes the stale rows it names, and writes the
 * new top row. FillAll rebuilds the page by inserting records from oldest to newest, so the newest
 * ends on top. The threshold checkbox and Clear All both reset the container and the row model
 * together, which keeps the two in step.
 */
#include "client/views/AlarmsPage.h"

#include "client/app/Translate.h"
#include "client/framework/Application.h"
#include "client/framework/ClientState.h"
#include "client/views/PageColumns.h"
#include "client/views/PageContainer.h"
#include "client/views/TimeColumn.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Window.h"

using namespace gw;

CAlarmsPage::CAlarmsPage(ViewHost& host, QWidget* owner) : m_host(host) { Create(kAlarmsDialog, owner, owner); }

CAlarmsPage::~CAlarmsPage() = default;

MResult CAlarmsPage::OnInitDialog(QWidget*, void*) {
  m_rows.SetShowThreshold(true);
  SetCheck(kShowThresholdCheck, 1);
  // Opening the page lowers the new-alarms flag and refreshes the status bar.
  StatusRecord().bNewAlarms = 0;
  RefreshStatusBar(0);
  CApplicationBase::TranslateDialog(m_hWnd);

  // Without the container, setup stops here and the page stays empty; the result is 1 either way.
  if (!m_container.Attach(WindowFromId(m_hWnd, kAlarmsContainer), {})) return 1;
  m_container.SetRecordCount(0);
  m_container.SetColumns(5);
  SetupLampColumn(m_container, 1);
  for (int c = 2; c <= 5; ++c) SetupTextColumn(m_container, c, true, c == 5);
  SetColumnTitles();
  Rect viewport;
  m_container.QueryViewportRect(viewport);
  // The five widths come from the screen width, the viewport width and the measured width of the
  // time column.
  const std::array<int, 5> widths = AlarmColumns(ScreenWidth(), viewport.Width(), TimeColumnWidth(m_container, 70));
  for (int c = 0; c < 5; ++c) m_container.SetColumnWidth(c + 1, c + 1, widths[static_cast<std::size_t>(c)]);
  FillAll();
  return 1;
}

void CAlarmsPage::TranslateTexts() {
  CNotebookPage::TranslateTexts();
  SetColumnTitles();
}

void CAlarmsPage::SetColumnTitles() {
  m_container.SetColumnTitle(1, "");
  m_container.SetColumnTitle(2, TranslateClientText("Date"));
  m_container.SetColumnTitle(3, TranslateClientText("Time"));
  m_container.SetColumnTitle(4, TranslateClientText("Events"));
  m_container.SetColumnTitle(5, TranslateClientText("Category"));
}

MResult CAlarmsPage::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  // Escape is handled here and goes no further.
  if (command == DID_CANCEL) return 0;  // the Escape key
  if (command == kClearAlarmsButton) {
    ClearAlarms();
    return 0;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

MResult CAlarmsPage::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (controlId == kShowThresholdCheck && code == BN_CLICKED) {
    m_rows.SetShowThreshold(QueryCheck(WindowFromId(m_hWnd, kShowThresholdCheck)) != 0);
    FillAll();
    return 0;
  }
  return CDialog::OnControl(controlId, code, mp2);
}

int CAlarmsPage::InsertAlarm(int index, CContainer* container) {
  CContainer& c = container ? *container : m_container;
  const AlarmPageRows::Insert insert = m_rows.InsertAlarm(m_host.Alarms(), index);
  // The removed rows come bottom-up, so removing one does not shift the rows still to be removed.
  for (int row : insert.removedRows) c.RemoveRecords(row, row);
  if (insert.record) {
    const AlarmRowTexts texts = AlarmRowOf(*insert.record);
    // Row 1 is the top row; the lamp column gets the bitmap for the record's lamp code.
    c.InsertRecords(1, 1);
    c.SetCellText(1, 1, CellValue(c.GetCategoryBitmap(texts.lamp, 1)));
    c.SetCellText(2, 1, texts.date);
    c.SetCellText(3, 1, texts.time);
    c.SetCellText(4, 1, texts.event);
    c.SetCellText(5, 1, texts.category);
  }
  return insert.result;
}

void CAlarmsPage::FillAll() {
  // Redrawing is held during the whole rebuild and released at the end.
  m_container.HoldRedraw(1);
  m_container.SetRecordCount(0);
  m_rows.Clear();
  const CAlarmList& list = m_host.Alarms();
  // Each insert goes on top, so walking from index 0 upward leaves the newest alarm first.
  // AlarmPageRows skips hidden threshold alarms.
  for (int i = 0; i < list.GetCount(); ++i) InsertAlarm(i, nullptr);
  m_container.HoldRedraw(0);
}

void CAlarmsPage::ClearAlarms() {
  m_container.SetRecordCount(0);
  m_rows.Clear();
  // The list's RemoveAll also lowers the new-alarms flag and refreshes the status bar when the
  // flag was raised.
  m_host.Alarms().RemoveAll();
}
