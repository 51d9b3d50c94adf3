/*
 * Shows the pager codes report in a one-column container. OnInitDialog joins the open-dialog slot,
 * titles the window and lays out the column, then fills it once from the host's tables through
 * PagerCodesReport. Print hands the container to a CPrintJob. The job is reset before a new one
 * starts and again in the destructor, so no job outlives the container it reads.
 */
#include "client/views/PagerCodesDlg.h"

#include "client/app/ClientTables.h"
#include "client/app/ClientTexts.h"
#include "client/app/Translate.h"
#include "client/framework/Application.h"
#include "client/views/ClientViewHost.h"
#include "client/views/PagerCodesReport.h"
#include "platform/gui/Container.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowGeometry.h"
#include "platform/gui/WindowText.h"

#include <algorithm>
#include <ctime>

using namespace gw;

namespace {

constexpr int kDialogId = 150;
constexpr int kContainer = 524;
constexpr int kPrint = 276;

// Gives the local date as MM/DD/YYYY; the 16-byte buffer holds those 10 characters and the
// terminator.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%Y", &local);
  return text;
}

}  // namespace

// With no host given, the program's own view host is used, so m_host is a reference that never
// needs a null check.
CPagerCodesDlg::CPagerCodesDlg(QWidget* owner, ViewHost* host) : m_host(host ? *host : ClientViews()) {
  Create(kDialogId, nullptr, owner);
}

CPagerCodesDlg::~CPagerCodesDlg() {
  // The print thread reads the container's copy: it ends before the container goes.
  m_printJob.reset();
}

MResult CPagerCodesDlg::OnInitDialog(QWidget*, void*) {
  CApplicationBase::TranslateDialog(m_hWnd);
  m_slot.Enter(&m_host.Dialogs(), SLOT_PAGER_CODES, this);
  SetWindowTitle(m_hWnd, m_host.TcpMode(), m_host.Tables().status.bLinkDown == 0, m_host.CurrentSystemName());
  // The report is built only when the container attached; otherwise the dialog opens with an empty
  // list.
  if (SetupContainer()) BuildReport();
  return 0;
}

bool CPagerCodesDlg::SetupContainer() {
  if (!m_container.Attach(WindowFromId(m_hWnd, kContainer), {})) return false;
  m_container.SetRecordCount(0);
  m_container.SetColumns(1);
  m_container.SetColumnTitle(1, TranslateClientText("Pager Codes") + "-" + m_host.CurrentSystemName());
  m_container.SetColumnDataAttributes(1, CFA_BOTTOM, 0);
  m_container.SetColumnDataAttributes(1, CFA_STRING | CFA_LEFT | CFA_VCENTER | CFA_FIREADONLY, 1);
  Rect viewport;
  m_container.QueryViewportRect(viewport);
  // The single column takes the viewport's width less the room for the scroll bar and frame (17 on
  // a screen wider than 800 pixels, 11 otherwise), less one more. For example, a 400-pixel
  // viewport on a 1024-pixel screen gives 382. std::max keeps the width from going negative.
  m_container.SetColumnWidth(1, 1, std::max(0, viewport.Width() - (ScreenWidth() > 800 ? 17 : 11) - 1));
  SetFocus(m_container.Window());
  return true;
}

void CPagerCodesDlg::BuildReport() {
  const ClientTables& tables = m_host.Tables();
  PagerReportFacts facts;
  facts.date = Today();
  facts.system = m_host.CurrentSystemName();
  facts.serverId = tables.server.systemId;
  facts.manufacturer = tables.server.manufacturer;
  facts.model = tables.server.model;
  // The table's count is held to 0..MAX_EVENTS, so the loop never indexes outside Events even when
  // Count is negative or too large.
  const int count = std::clamp(tables.events.Count, 0, MAX_EVENTS);
  for (int e = 0; e < count; ++e) {
    const CEventRecord& event = tables.events.Events[static_cast<std::size_t>(e)];
    facts.events.emplace_back(TranslateClientText(event.ClearName, kDriverTexts),
                              TranslateClientText(event.SetName, kDriverTexts));
  }
  const std::vector<std::string> lines =
      PagerCodesReport(facts, [](const std::string& label) { return TranslateClientText(label); });
  m_container.SetRecordCount(static_cast<int>(lines.size()));
  for (std::size_t row = 0; row < lines.size(); ++row) {
    m_container.SetCellText(1, static_cast<int>(row) + 1, lines[row]);
  }
}

// Reads back every row of column 1, so the result is whatever the container holds now.
std::vector<std::string> CPagerCodesDlg::Lines() const {
  std::vector<std::string> lines;
  for (int row = 1; row <= m_container.GetRecordCount(); ++row) lines.push_back(m_container.GetCellText(row, 1));
  return lines;
}

void CPagerCodesDlg::Print() {
  m_printJob.reset();  // a print still running finishes first
  // The titles are set before the job is made, so the new job sees the window's current title.
  m_container.SetPrintTitles(QueryWindowText(m_hWnd), "");
  m_printJob = std::make_unique<CPrintJob>(&m_container, nullptr);
}

MResult CPagerCodesDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK:
      EndDialog(DID_OK);
      return 0;
    case kPrint:
      Print();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}
