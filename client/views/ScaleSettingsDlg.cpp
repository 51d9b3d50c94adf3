/*
 * Runs the Scale Settings dialog over a graph's chart. OnInitDialog fills the date texts, the hour
 * and minute spins and the y spins from the chart's displayed ranges, and enables controls to
 * match the scale mode. Spin changes only rewrite the texts beside them. OK gathers the radio, the
 * stored dates and the spin values into a ScaleRequest. ApplyScale then either changes the axes
 * and the dialog ends, or returns a message and the dialog stays open. The scale mode is written
 * through the pointer on every radio click and again on OK.
 */
#include "client/views/ScaleSettingsDlg.h"

#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "client/framework/Chart.h"
#include "client/views/ClientWindows.h"
#include "common/LongDate.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"


using namespace gw;

namespace {

constexpr int kScaleDialog = 145;
constexpr int kAutomaticRadio = 346;
constexpr int kManualRadio = 349;
constexpr int kYMinimumSpin = 374;
constexpr int kYMaximumSpin = 377;

// The controls of one end of the x range: its date is one text, written in the order and with
// the words of the user's language ("16. Dezember 1998").
struct TimeControls {
  // Control IDs of one end of the range: the date text, the hour text and spin, the minute text
  // and spin, and the AM/PM text.
  int date, hourText, hourSpin, minuteText, minuteSpin, amPm;
};
constexpr TimeControls kBegin{379, 397, 357, 400, 361, 403};
constexpr TimeControls kEnd{380, 398, 366, 401, 369, 405};

// What the manual scale enables and disables (the AM/PM texts apart).
constexpr int kManualControls[] = {372, 394, 379, 380, 400, 401, 342, 333, 407, 336,
                                   397, 398, 374, 377, 361, 369, 357, 366};

// Any spin that is not one of the end's spins maps to the beginning's controls, so callers must
// pass one of the four time spins.
const TimeControls& ControlsOfSpin(int spinId) {
  return spinId == kEnd.hourSpin || spinId == kEnd.minuteSpin ? kEnd : kBegin;
}

}  // namespace

// An empty name from MonthName (a month outside 1..12) is returned as it is, without translation.
std::string GetMonthName(int month) {
  const std::string name = MonthName(month);
  return name.empty() ? name : TranslateClientText(name);
}

CScaleSettingsDlg::CScaleSettingsDlg(CChart& chart, std::int32_t& scaleMode, QWidget* owner)
    : m_chart(chart), m_scaleMode(&scaleMode) {
  // With no application instance, the dialog keeps the 24-hour clock.
  if (CApplication* app = CApplication::Instance()) m_twentyFourHour = app->m_b24Hour;
  Create(kScaleDialog, nullptr, owner);
}

CScaleSettingsDlg::~CScaleSettingsDlg() = default;

// Empty. It is virtual, and OnInitDialog calls it before anything else.
void CScaleSettingsDlg::DataExchange() {}

MResult CScaleSettingsDlg::OnInitDialog(QWidget*, void*) {
  DataExchange();
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_SCALE_SETTINGS, this);
  // Hour spins run 0..23 and minute spins 0..59; each call gives the upper limit first.
  for (int spin : {kBegin.hourSpin, kEnd.hourSpin}) SpinSetLimits(WindowFromId(m_hWnd, spin), 23, 0);
  for (int spin : {kBegin.minuteSpin, kEnd.minuteSpin}) SpinSetLimits(WindowFromId(m_hWnd, spin), 59, 0);

  const CTimeStamp origin = m_chart.xAxis.origin.Stamp();
  const ScaleTime begin = ScaleTimeOf(origin, m_chart.xAxis.displayedMinimum);
  const ScaleTime end = ScaleTimeOf(origin, m_chart.xAxis.displayedMaximum);
  // Only the dates are kept. The hours and minutes live in the spins, and Apply recombines the
  // two, so the day of each end cannot be changed here.
  m_beginDate = begin;
  m_endDate = end;
  ShowTime(begin, true);
  ShowTime(end, false);

  for (int spin : {kYMinimumSpin, kYMaximumSpin}) {
    SpinSetLimits(WindowFromId(m_hWnd, spin), kScaleSpinLimit, -kScaleSpinLimit);
  }
  // The chart's doubles go through ScaleSpinValue, so 12.9 shows as 12 and 20000 as 16000.
  SpinSetValue(WindowFromId(m_hWnd, kYMinimumSpin), ScaleSpinValue(m_chart.yAxis.displayedMinimum));
  SpinSetValue(WindowFromId(m_hWnd, kYMaximumSpin), ScaleSpinValue(m_chart.yAxis.displayedMaximum));

  // Only mode 1 counts as automatic. SetManual then stores 0, so any other value becomes 0 as soon
  // as the dialog opens.
  if (*m_scaleMode == 1) {
    SetCheck(kAutomaticRadio, 1);
    SetAutomatic();
  } else {
    SetCheck(kManualRadio, 1);
    SetManual();
  }
  return 0;
}

void CScaleSettingsDlg::ShowTime(const ScaleTime& time, bool beginning) {
  const TimeControls& c = beginning ? kBegin : kEnd;
  // The long date is built in the client's language with the translated month name and no day
  // padding.
  SetItemString(c.date, LongDateText(ClientLanguage(), GetMonthName(time.month), time.day, time.year, DayPadding::None));
  const HourTexts hour = ScaleHourTexts(time.hour, m_twentyFourHour);
  SetItemString(c.hourText, hour.hour);
  // The 24-hour clock gives an empty AM/PM text, which is shown empty rather than translated.
  SetItemString(c.amPm, hour.amPm.empty() ? std::string() : TranslateClientText(hour.amPm));
  SpinSetValue(WindowFromId(m_hWnd, c.hourSpin), time.hour);
  SetItemString(c.minuteText, ScaleMinuteSpinText(time.minute));
  SpinSetValue(WindowFromId(m_hWnd, c.minuteSpin), time.minute);
}

long CScaleSettingsDlg::SpinValue(int spinId) const {
  // A spin that reports no value reads as 0.
  return SpinQueryValue(WindowFromId(m_hWnd, spinId), false).value_or(0);
}

void CScaleSettingsDlg::ShowHourSpin(int spinId) {
  const TimeControls& c = ControlsOfSpin(spinId);
  // ScaleHourSpinTexts maps out-of-range values (-1 shows as 23 on the 24-hour clock) and splits
  // the 12-hour clock into an hour and AM/PM.
  const HourTexts hour = ScaleHourSpinTexts(SpinValue(spinId), m_twentyFourHour);
  SetItemString(c.hourText, hour.hour);
  // On the 24-hour clock the AM/PM text stays empty, as EnableManualControls left it.
  if (!m_twentyFourHour) SetItemString(c.amPm, TranslateClientText(hour.amPm));
}

void CScaleSettingsDlg::ShowMinuteSpin(int spinId) {
  SetItemString(ControlsOfSpin(spinId).minuteText, ScaleMinuteSpinText(SpinValue(spinId)));
}

MResult CScaleSettingsDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (code == BN_CLICKED && controlId == kAutomaticRadio) SetAutomatic();
  if (code == BN_CLICKED && controlId == kManualRadio) SetManual();
  if (code == SPBN_CHANGE) {
    if (controlId == kBegin.hourSpin || controlId == kEnd.hourSpin) ShowHourSpin(controlId);
    if (controlId == kBegin.minuteSpin || controlId == kEnd.minuteSpin) ShowMinuteSpin(controlId);
  }
  // Every control notice, whether handled here or not, still goes to the base dialog.
  return CDialog::OnControl(controlId, code, mp2);
}

void CScaleSettingsDlg::EnableManualControls(bool enable) {
  for (int id : kManualControls) EnableWindow(WindowFromId(m_hWnd, id), enable);
  // On the 24-hour clock the AM/PM texts are blanked instead of being enabled or disabled, so they
  // never show.
  if (m_twentyFourHour) {
    SetItemString(kBegin.amPm, "");
    SetItemString(kEnd.amPm, "");
  } else {
    EnableWindow(WindowFromId(m_hWnd, kBegin.amPm), enable);
    EnableWindow(WindowFromId(m_hWnd, kEnd.amPm), enable);
  }
}

void CScaleSettingsDlg::SetAutomatic() {
  EnableManualControls(false);
  *m_scaleMode = 1;
}

void CScaleSettingsDlg::SetManual() {
  EnableManualControls(true);
  *m_scaleMode = 0;
}

MResult CScaleSettingsDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  if (command == DID_OK) {
    Apply();
    return 0;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

void CScaleSettingsDlg::Apply() {
  ScaleRequest request;
  // The radio is read again, and the mode is stored before the check, so the choice is kept even
  // when ApplyScale refuses.
  request.automatic = QueryCheck(WindowFromId(m_hWnd, kAutomaticRadio)) == 1;
  *m_scaleMode = request.automatic ? 1 : 0;
  const auto shown = [this](const TimeControls& c, const ScaleTime& date) {
    return ScaleTime{date.year, date.month, date.day, static_cast<int>(SpinValue(c.hourSpin)),
                     static_cast<int>(SpinValue(c.minuteSpin))};
  };
  request.begin = shown(kBegin, m_beginDate);
  request.end = shown(kEnd, m_endDate);
  request.yMinimum = SpinValue(kYMinimumSpin);
  request.yMaximum = SpinValue(kYMaximumSpin);
  // In manual mode nothing on the chart changes if either range is refused; automatic mode is
  // never refused.
  const std::string refusal = ApplyScale(m_chart, request);
  if (!refusal.empty()) {
    // After the notice the dialog stays open with the user's values.
    ShowClientNotice(nullptr, refusal);
    return;
  }
  EndDialog(DID_OK);
}
