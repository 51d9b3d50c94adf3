/*
 * Dialog for adding a scheduled action on one day. Run stores the day, month and year, parsed
 * leniently from text, and the weekday and month names, then creates the dialog and runs its loop.
 * OnInitDialog then fills the controls: a translated title, frequency buttons that depend on
 * whether the day is past, hour and minute fields with spin buttons limited to the 12- or 24-hour
 * range, and the list of actions. Spin changes are copied into the fields. Add converts the fields
 * into a day hour and minute, checks a one-time moment, and sends the request through the
 * application. Cancel closes the dialog without sending.
 */
#include "AddActionDlg.h"

#include "client/app/Application.h"
#include "client/app/DateTime.h"
#include "client/app/Translate.h"
#include "client/config/ScheduleItem.h"
#include "client/views/ClientWindows.h"
#include "common/LenientNumbers.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"

#include <algorithm>
#include <span>

using namespace gw;

namespace {

constexpr int kDialogId = 141;
constexpr int kCancel = 198;
constexpr int kMinuteField = 251;
constexpr int kHourField = 237;
constexpr int kActionList = 232;
constexpr int kActionBox = 319;
constexpr int kFrequencyBox = 312;
constexpr int kTimeBox = 612;
constexpr int kAdd = 264;
constexpr int kHourSpin = 244;
constexpr int kMinuteSpin = 256;
constexpr int kOneTime = 271;
constexpr int kDaily = 278;
constexpr int kWeekly = 284;
constexpr int kMonthly = 289;
constexpr int kAm = 321;
constexpr int kPm = 326;

}  // namespace

CAddActionDlg::CAddActionDlg(QWidget* owner) : m_hwndOwner(owner) {}

CAddActionDlg::~CAddActionDlg() = default;

// The date members must be set before Create, because OnInitDialog reads them for the title and
// the past-day check.
int CAddActionDlg::Run(const std::string& dayText, const std::string& weekdayName, const std::string& monthText,
                       const std::string& monthName, const std::string& yearText) {
  m_nDay = LenientInt(dayText);
  m_nMonth = LenientInt(monthText);
  m_nYear = LenientInt(yearText);
  m_strWeekday = weekdayName;
  m_strMonth = monthName;
  Create(kDialogId, nullptr, m_hwndOwner);
  // This calls the base loop directly, because this class's own Process override returns 0 without
  // running anything.
  return CDialog::Process(true);
}

int CAddActionDlg::Process(bool) { return 0; }

bool CAddActionDlg::TwentyFourHour() const { return TwentyFourHourClock(); }

// The argument is ignored. Control handles are looked up by id, and OnInitDialog calls this first
// so every handle exists before it is used.
void CAddActionDlg::DataExchange(int) {
  m_hwndCancel = WindowFromId(m_hWnd, kCancel);
  m_hwndMinute = WindowFromId(m_hWnd, kMinuteField);
  m_hwndHour = WindowFromId(m_hWnd, kHourField);
  m_hwndActions = WindowFromId(m_hWnd, kActionList);
  m_hwndActionBox = WindowFromId(m_hWnd, kActionBox);
  m_hwndFrequencyBox = WindowFromId(m_hWnd, kFrequencyBox);
  m_hwndTimeBox = WindowFromId(m_hWnd, kTimeBox);
  m_hwndAdd = WindowFromId(m_hWnd, kAdd);
  m_hwndHourSpin = WindowFromId(m_hWnd, kHourSpin);
  m_hwndMinuteSpin = WindowFromId(m_hWnd, kMinuteSpin);
}

MResult CAddActionDlg::OnInitDialog(QWidget*, void*) {
  DataExchange(1);
  CApplication::TranslateDialog(m_hWnd);
  m_slot.Enter(OpenDialogs(), SLOT_ADD_ACTION, this);

  SetWindowText(m_hwndHour, "12");
  SetWindowText(m_hwndMinute, "00");
  // This is set after TranslateDialog, so the title built from the translated "Add Action"
  // replaces whatever the translation put there.
  SetWindowText(m_hWnd, AddActionTitle(TranslateClientText("Add Action"), m_strWeekday, m_strMonth, m_nDay, m_nYear,
                                         ClientLanguage()));

  // A day already gone can only begin a repeating action.
  const bool past = IsBeforeToday(m_nDay, m_nMonth, m_nYear, ScheduleNow());
  QWidget* oneTime = WindowFromId(m_hWnd, kOneTime);
  EnableWindow(oneTime, !past);
  SetCheck(kOneTime, past ? 0 : 1);
  SetCheck(kDaily, past ? 1 : 0);
  SetCheck(kWeekly, 0);
  SetCheck(kMonthly, 0);

  const bool twentyFourHour = TwentyFourHour();
  const HourRange hours = HoursOf(twentyFourHour);
  m_nLowHour = hours.lowest;
  m_nHighHour = hours.highest;
  EnableWindow(WindowFromId(m_hWnd, kAm), !twentyFourHour);
  EnableWindow(WindowFromId(m_hWnd, kPm), !twentyFourHour);
  if (!twentyFourHour) {
    SetCheck(kAm, 1);
    SetCheck(kPm, 0);
  }
  // The high limit is passed before the low one; the hour range comes from HoursOf for the current
  // clock setting.
  SpinSetLimits(m_hwndHourSpin, m_nHighHour, m_nLowHour);
  SpinSetLimits(m_hwndMinuteSpin, m_nHighMinute, m_nLowMinute);
  // The arrows start from what the fields show.
  SpinSetValue(m_hwndHourSpin, 12);
  SpinSetValue(m_hwndMinuteSpin, 0);
  SetWindowText(m_hwndHour, "12");
  SetWindowText(m_hwndMinute, "00");

  ListDeleteAll(m_hwndActions);
  // Entries marked as driver texts are looked up in the driver table, and all others in the client
  // table.
  const auto translate = [](const std::string& name, bool driverText) {
    return TranslateClientText(name, driverText ? kDriverTexts : kClientTexts);
  };
  for (const ActionEntry& entry : ActionEntries(CurrentUserControls(), translate)) {
    const int index = ListInsertItem(m_hwndActions, LIT_END, entry.text);
    // The handle stored with each item is the action number that OnAdd sends.
    ListSetItemHandle(m_hwndActions, index, entry.handle);
  }
  ListSelectItem(m_hwndActions, 0);

  CApplication* app = CApplication::Instance();
  // Add stays disabled without an application instance or login, because OnAdd sends its request
  // through the application.
  if (!app || !app->m_bLoggedIn) EnableWindow(m_hwndAdd, false);
  return 0;
}

void CAddActionDlg::EnableControls(int enable) { EnableWindow(m_hwndAdd, enable != 0); }

MResult CAddActionDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // The spin's value is clamped to the field's range and written as two digits. For example, a
  // minute spin at 5 shows "05", and an unreadable value is taken as 0 before clamping.
  if (code == SPBN_CHANGE && (controlId == kHourSpin || controlId == kMinuteSpin)) {
    const bool hour = controlId == kHourSpin;
    const long position = SpinQueryValue(hour ? m_hwndHourSpin : m_hwndMinuteSpin, false).value_or(0);
    const int value = hour ? ClampToRange(position, m_nLowHour, m_nHighHour)
                           : ClampToRange(position, m_nLowMinute, m_nHighMinute);
    SetWindowText(hour ? m_hwndHour : m_hwndMinute, TwoDigits(value));
  }
  // The base class still handles every control message, including the spin changes handled above.
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CAddActionDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case kCancel:
      EndDialog(1);
      return 0;
    case kAdd:
      OnAdd();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}

void CAddActionDlg::OnAdd() {
  // This is the index of the checked button in the group starting at One Time; no checked button
  // gives a negative index, which becomes 0.
  const int frequency = std::max(0, QueryCheckIndex(WindowFromId(m_hWnd, kOneTime)));
  // Typed values outside the range are clamped rather than refused.
  int hour = ReadClampedField(QueryWindowText(m_hwndHour), m_nLowHour, m_nHighHour);
  const int minute = ReadClampedField(QueryWindowText(m_hwndMinute), m_nLowMinute, m_nHighMinute);
  const bool twentyFourHour = TwentyFourHour();
  // The PM button is read only on a 12-hour clock; DayHour turns the hour and PM flag into the
  // hour of the day.
  hour = DayHour(hour, twentyFourHour, !twentyFourHour && QueryCheck(WindowFromId(m_hWnd, kPm)) == 1);

  const int selected = ListSelection(m_hwndActions);
  const auto action = selected == LIT_NONE ? 0 : static_cast<std::int32_t>(ListItemHandle(m_hwndActions, selected));
  // The one-time check comes before the selection check, and after either message the dialog stays
  // open for correction.
  if (frequency == static_cast<int>(kFrequencyOneTime)) {
    if (const auto refusal = CheckOneTimeMoment(m_nDay, m_nMonth, m_nYear, hour, minute, action, ScheduleNow())) {
      ShowClientMessage(nullptr, *refusal, MB_OK | MB_MOVEABLE);
      return;
    }
  }
  if (selected == LIT_NONE) {
    ShowClientMessage(nullptr, "Invalid action", MB_OK | MB_MOVEABLE);
    return;
  }
  // Without an application instance nothing is sent, but the dialog still closes.
  if (CApplication* app = CApplication::Instance()) {
    app->SendRequest(AddActionRequest(m_nDay, m_nMonth, m_nYear, hour, minute, frequency, action));
  }
  EndDialog(1);
}
