/*
 * Draws a Summary page: the readings with their name, value and lamp, and the layout's meters as
 * gauges, with titles where the layout has them. SummaryModel computes every value, and this class
 * writes it to controls looked up from per-layout tables. OnInitDialog refreshes the page and
 * attaches one gauge per meter control. Replies arrive through UpdateVariable, which redraws only
 * the affected items. A click opens a pop-up menu for the reading or meter underneath; its
 * commands pick a variable or open the min/max or threshold dialog. m_nTarget and m_nTargetKind
 * remember the item the menu applies to.
 */
#include "client/views/SumDlg.h"

#include "client/framework/Application.h"
#include "client/framework/ClientState.h"
#include "client/views/IndexCheck.h"
#include "client/views/MeterTitle.h"
#include "client/views/VariableTexts.h"
#include "client/views/ViewHost.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Menu.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"

#include <memory>
#include <string>
#include <string_view>

using namespace gw;

namespace {

// A meter's title broken where the title control, which wraps only at blanks, needs it.
std::string FittedTitle(QWidget* control, const std::string& title) {
  // Without a live control or a presentation space to measure text, the title is returned
  // unbroken.
  if (!IsWindow(control)) return title;
  const std::unique_ptr<PresentationSpace> ps = GetPS(control);
  if (!ps) return title;
  // Breaks are chosen against the control's width, as measured by the control's own font.
  return MeterTitleText(title, QueryWindowRect(control).Width(),
                        [&ps](std::string_view text) { return ps->TextWidth(text); });
}

}  // namespace

// The three lamp bitmaps are loaded once here and shared by every reading.
CSumDlg::CSumDlg(ViewHost& host, int layout, const char* module)
    : m_host(host),
      m_layout(layout),
      m_module(module),
      m_greyLamp(ProgramResources().Bitmap(kGreyLampBitmap)),
      m_yellowLamp(ProgramResources().Bitmap(kYellowLampBitmap)),
      m_redLamp(ProgramResources().Bitmap(kRedLampBitmap)) {}

CSumDlg::~CSumDlg() { CloseMenu(); }

SummaryTarget CSumDlg::MenuTarget() const {
  // Any kind other than 0 is read as a reading.
  return {m_nTargetKind == 0 ? SummaryTargetKind::Meter : SummaryTargetKind::Reading, m_nTarget};
}

CGauge* CSumDlg::Gauge(int nMeter) const {
  // Returns null for any index with no gauge, including every index before OnInitDialog has
  // attached them.
  if (nMeter < 0 || nMeter >= static_cast<int>(m_gauges.size())) return nullptr;
  return m_gauges[static_cast<std::size_t>(nMeter)].get();
}

void CSumDlg::Refresh() {
  for (const std::string& request : SummaryRefreshRequests(m_host.Tables())) m_host.SendRequest(request);
  for (int n = 0; n < MAX_SUMMARY_READINGS; ++n) UpdateReading(n);
  // The main dialog keeps every layout's page: one shown again catches up with the values that
  // changed while another was shown (before OnInitDialog attaches them there are no gauges).
  for (int m = 0; m < static_cast<int>(m_gauges.size()); ++m) UpdateMeter(m);
}

int CSumDlg::UpdateReading(int nReading) {
  // Logged through GW_CHECK_INDEX, so an index outside the range draws nothing and returns 0.
  if (!GW_CHECK_INDEX((nReading >= 0) && (nReading < MAX_SUMMARY_READINGS), "SUMDLG")) return 0;
  const ReadingControls& controls = SummaryReadingControls()[static_cast<std::size_t>(nReading)];
  const SummaryReading reading = SummaryReadingOf(m_host.Tables(), nReading);
  SetItemString(controls.name, reading.name);
  SetItemString(controls.value, reading.value);
  // Any lamp id other than red or yellow shows grey.
  const QPixmap& lamp = reading.lampBitmap == kRedLampBitmap      ? m_redLamp
                        : reading.lampBitmap == kYellowLampBitmap ? m_yellowLamp
                                                                  : m_greyLamp;
  SetControlImage(WindowFromId(m_hWnd, controls.lamp), lamp);
  return 1;
}

int CSumDlg::UpdateMeter(int nMeter) {
  if (!CheckIndex((nMeter >= 0) && (nMeter < MAX_SUMMARY_METERS), "(nMeter >= 0) && (nMeter < MAX_SUMMARY_METERS)",
                  m_module, __LINE__)) {
    return 0;
  }
  const std::optional<SummaryMeter> meter = SummaryMeterOf(m_host.Tables(), nMeter);
  if (!meter) return 0;  // a meter without a variable keeps what it showed
  const std::span<const MeterControls> controls = SummaryMeterControls(m_layout);
  CGauge* gauge = Gauge(nMeter);
  // A missing gauge, or a layout with fewer meter controls than the index needs, is logged and
  // returns 0.
  if (!CheckIndex(gauge != nullptr && nMeter < static_cast<int>(controls.size()), "FALSE", m_module, __LINE__)) {
    return 0;
  }
  const MeterControls& c = controls[static_cast<std::size_t>(nMeter)];
  // Layouts with a title control show the title and value as text. The others label the gauge
  // itself.
  if (c.title != 0) {
    SetItemString(c.title, FittedTitle(WindowFromId(m_hWnd, c.title), meter->title));
    SetItemString(c.value, meter->valueText);
  } else {
    gauge->SetLabel(meter->label);
  }

  // Repaint the whole gauge only when its range or zones changed.
  bool changed = false;
  const auto assign = [&changed](double& field, double value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  assign(gauge->minimum, meter->minimum);
  assign(gauge->maximum, meter->maximum);
  assign(gauge->scaleMinimum, meter->minimum);
  assign(gauge->scaleMaximum, meter->maximum);
  for (std::size_t z = 0; z < gauge->zones.size(); ++z) {
    assign(gauge->zones[z].start, meter->zones[z].low);
    assign(gauge->zones[z].end, meter->zones[z].high);
  }
  if (changed) gauge->Invalidate();
  // The value is set on every call, even when the range and zones are unchanged.
  gauge->SetValue(meter->value);
  return 1;
}

bool CSumDlg::UpdateVariable(std::int32_t nVariable, int bFinal) {
  // m_bRebuild starts true, which makes the model redraw everything until SummaryRebuildEnds
  // clears it.
  const SummaryRedraw redraw = SummaryRedrawFor(m_host.Tables(), m_layout, nVariable, m_bRebuild);
  for (int r : redraw.readings) UpdateReading(r);
  for (int m : redraw.meters) UpdateMeter(m);
  if (SummaryRebuildEnds(m_layout, bFinal != 0)) m_bRebuild = false;
  // False when the variable appears on neither a reading nor a meter.
  return !redraw.readings.empty() || !redraw.meters.empty();
}

MResult CSumDlg::OnInitDialog(QWidget*, void*) {
  CApplicationBase::TranslateDialog(m_hWnd);
  // Refresh runs before any gauge exists, so its meter loop does nothing. The loop further down
  // draws the meters once the gauges are attached.
  Refresh();
  SetCheck(SummaryRadioOfLayout(m_layout), 1);
  for (const MeterControls& c : SummaryMeterControls(m_layout)) {
    auto gauge = std::make_unique<CGauge>();
    gauge->Attach(WindowFromId(m_hWnd, c.gauge));
    m_gauges.push_back(std::move(gauge));
  }
  // Gauges are attached in the order of the layout's meter controls, so gauge n belongs to meter
  // n.
  for (int m = 0; m < SummaryMeterCount(m_layout); ++m) UpdateMeter(m);
  return 1;
}

MResult CSumDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  // Swallowing Escape keeps this child page from closing itself.
  if (command == DID_CANCEL) return 0;  // the Escape key
  if (command >= kFirstVariableCommand && command <= kLastVariableCommand) {
    SelectVariable(command);
    return 0;
  }
  if (command == kSetMinMaxCommand || command == kSetThresholdsCommand) {
    const SummaryTarget target = MenuTarget();
    CloseMenu();
    // The dialog runs modally; this page may be rebuilt meanwhile, so nothing of it is used after.
    if (command == kSetMinMaxCommand) {
      if (target.kind == SummaryTargetKind::Meter) m_host.OpenMinMaxDialog(target.index, m_hWnd);
    } else {
      // The threshold dialog takes 0 for a meter and 1 for a reading. Min/max is offered only for
      // meters.
      m_host.OpenThresholdDialog(target.kind == SummaryTargetKind::Meter ? 0 : 1, target.index, m_hWnd);
    }
    return 0;
  }
  return CDialog::OnCommand(command, source, pointerFlag);
}

MResult CSumDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  // A result of 0 means the control is not a layout radio button.
  const int layout = SummaryLayoutOfRadio(controlId);
  if (layout != 0 && code == BN_CLICKED) {
    // This page may be destroyed inside the call: nothing of it is touched afterwards.
    if (layout != m_layout) m_host.SetDisplayMode(layout);
    return 0;
  }
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CSumDlg::OnButton1Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) {
  OpenMenuAt(x, y);
  // Both buttons try to open the menu and then pass the click on to default handling.
  return CDialog::OnButton1Down(hitTest, keyFlags, x, y);
}

MResult CSumDlg::OnButton2Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) {
  OpenMenuAt(x, y);
  return CDialog::OnButton2Down(hitTest, keyFlags, x, y);
}

MResult CSumDlg::OnPaint() {
  const MResult result = CDialog::OnPaint();
  // The status bar is redrawn after every paint of the page.
  RefreshStatusBar(1);
  return result;
}

void CSumDlg::OpenMenuAt(std::int16_t x, std::int16_t y) {
  QWidget* child = ChildFromPoint(m_hWnd, {x, y});
  if (!child) return;
  // Clicks on controls that name no reading or meter, or whose item has no menu, leave the current
  // menu and target untouched.
  const std::optional<SummaryTarget> target = SummaryHitTest(m_layout, QueryWindowId(child));
  if (!target) return;
  const std::optional<SummaryMenu> menu = SummaryMenuFor(m_host.Tables(), *target);
  if (!menu) return;
  CloseMenu();
  m_nTarget = target->index;
  m_nTargetKind = target->kind == SummaryTargetKind::Meter ? 0 : 1;

  // The target is already recorded if creating the menu fails.
  m_hMenu = CreatePopupMenu(m_hWnd);
  if (!m_hMenu) return;
  m_hSubMenu = InsertSubmenu(m_hMenu, -1, kSelectVariableMenu, menu->selectText);
  for (const SummaryMenuItem& item : menu->variables) {
    InsertMenuItem(m_hSubMenu, -1, item.command, item.text, item.checked ? unsigned{MIA_CHECKED} : 0u);
  }
  if (menu->hasMinMax) InsertMenuItem(m_hMenu, -1, kSetMinMaxCommand, menu->minMaxText, 0);
  // The thresholds item is always present; min/max appears only when the model allows it.
  InsertMenuItem(m_hMenu, -1, kSetThresholdsCommand, menu->thresholdsText, 0);
  PopupMenu(m_hWnd, m_hMenu, {x, y});
  RefreshStatusBar(1);
}

void CSumDlg::CloseMenu() {
  if (m_hMenu) DestroyMenu(m_hMenu);  // its submenu goes with it
  m_hMenu = nullptr;
  m_hSubMenu = nullptr;
}

void CSumDlg::SelectVariable(int command) {
  // A reading is redrawn at once, and a meter relies on the request when there is one. If nothing
  // changed, the menu is not closed here.
  const SummaryTarget target = MenuTarget();
  const SummaryChoice choice = ChooseSummaryVariable(m_host.Tables(), target, command, m_host.CurrentSystemName());
  if (!choice.changed) return;
  if (target.kind == SummaryTargetKind::Reading) UpdateReading(target.index);
  if (!choice.request.empty()) m_host.SendRequest(choice.request);
  CloseMenu();
}

CSumPgVer::CSumPgVer(ViewHost& host, QWidget* owner) : CSumDlg(host, kSummaryVertical, "SUMPGVER") {
  // The module name labels the page in the index-check log. The dialog is created with the
  // notebook as both parent and owner.
  Create(kVerticalSummaryDialog, owner, owner);
}

CSumPgHor::CSumPgHor(ViewHost& host, QWidget* owner) : CSumDlg(host, kSummaryHorizontal, "SUMPGHOR") {
  Create(kHorizontalSummaryDialog, owner, owner);
}

CSumPgAlg::CSumPgAlg(ViewHost& host, QWidget* owner) : CSumDlg(host, kSummaryAnalog, "SUMPGALG") {
  Create(kAnalogSummaryDialog, owner, owner);
}
