/*
 * Runs the meter range dialog. The constructor takes the range the summary page shows for the
 * meter, rounds it with StartingRange and writes it into the two fields before the dialog runs. OK
 * reads both fields back and lets CheckMeterRange judge them: a fault puts the user back in the
 * faulty field, a good range is stored. The Default button stores null instead, so the meter drops
 * its own limits. Store is the one place that changes the meter's settings, writes them out and
 * asks the server again.
 */
#include "MinMaxDlg.h"

#include "client/app/Application.h"
#include "client/views/ClientWindows.h"
#include "client/views/SummaryModel.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {
constexpr int kDialogId = 155;
constexpr int kDefaultButton = 522;
}  // namespace

CMinMaxDlg::CMinMaxDlg(int meter, QWidget* owner) : m_nMeter(meter) {
  // With no application, or a meter outside 0..3, m_range keeps its 0..100 default, and Store
  // later does nothing for that meter.
  if (CApplication* app = CApplication::Instance(); app && meter >= 0 && meter < 4) {
    const MeterRange shown = SummaryMeterRange(app->Tables(), meter);
    m_range = StartingRange(shown.minimum, shown.maximum);
  }
  Create(kDialogId, nullptr, owner);
  // With 0 the members go to the fields: each limit is written as decimal text.
  DataExchange(0);
}

CMinMaxDlg::~CMinMaxDlg() = default;

MResult CMinMaxDlg::OnInitDialog(QWidget* focusWindow, void* creationData) {
  CDialog::OnInitDialog(focusWindow, creationData);
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_MIN_MAX, this);
  return 0;
}

void CMinMaxDlg::DataExchange(int toMembers) {
  // Reading back is done by OnOK through CheckMeterRange, so 1 does nothing here.
  if (toMembers) return;
  SetItemString(kMinimumField, std::to_string(m_range.minimum));
  SetItemString(kMaximumField, std::to_string(m_range.maximum));
}

MResult CMinMaxDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK:
      OnOK();
      return 0;
    case kDefaultButton:
      // Null drops the meter's own limits; the typed text is neither read nor checked.
      Store(nullptr);
      EndDialog(DID_OK);
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

void CMinMaxDlg::OnOK() {
  std::string minimum, maximum;
  GetItemText(kMinimumField, minimum);
  GetItemText(kMaximumField, maximum);
  const MinMaxVerdict verdict = CheckMeterRange(minimum, maximum);
  if (!verdict.range) {
    ShowClientMessage(nullptr, verdict.message, MB_OK | MB_MOVEABLE);
    // Focus goes to the field the verdict names; when both fields are wrong, only the minimum is
    // reported.
    SetFocus(WindowFromId(m_hWnd, verdict.field));
    return;
  }
  m_range = *verdict.range;
  Store(&m_range);
  EndDialog(DID_OK);
}

void CMinMaxDlg::Store(const MeterLimits* range) {
  CApplication* app = CApplication::Instance();
  if (!app || m_nMeter < 0 || m_nMeter >= 4) return;
  ClientTables& tables = app->Tables();
  CMeterSettings& meter = tables.meters[static_cast<std::size_t>(m_nMeter)];
  StoreMeterRange(meter, range);
  const std::vector<std::string> names = tables.variables.Names();
  // The settings are written under the meter's number counted from 1, so meter 0 is written as 1.
  WriteMeterSetting(tables.settingsFile, app->SystemName(), meter, m_nMeter + 1, names);
  // The request carries the meter's variable number, so variable 7 gives "202,7".
  app->SendRequest("202," + std::to_string(meter.m_nVariable));
}
