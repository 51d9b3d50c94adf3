/*
 * Keeps a progress dialog's numbers under one mutex so that worker threads can move the bar and
 * change the text, while every widget change is handed to the GUI thread through OnGui. Create
 * disables the owner and opens dialog 106, and OnInitDialog applies the stored range, step and
 * position. Each setter updates the numbers, then calls ShowPosition. Cancel only sets an atomic
 * flag that CheckCancel reads and clears. Close clears the handles under the lock before
 * destroying the window, so later worker calls find no window and do nothing.
 */
#include "client/framework/ProgressDlg.h"

#include "client/framework/ControlBinding.h"

#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Resources.h"
#include "platform/gui/Window.h"
#include "common/TranslateText.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>

#include <algorithm>

using namespace gw;

namespace {

constexpr int kDialogId = 106;
constexpr int kDefaultTitle = 107;  // "Processing..."
constexpr int kSlider = 201;
constexpr int kText = 216;

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // False when no application object exists.
  return app && QThread::currentThread() == app->thread();
}

// Runs `update` on the GUI thread: at once when called there, else queued behind the events
// already waiting. `window` must still exist when it runs, or it does not run at all.
template <class F>
void OnGui(QWidget* window, F update) {
  if (!window) return;
  if (OnGuiThread()) {
    if (IsWindow(window)) update();
    return;
  }
  // Queued on the application object, whose thread is the GUI thread. The window is checked again
  // when the lambda runs because Close may have destroyed it in between.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [window, update] {
        if (IsWindow(window)) update();
      },
      Qt::QueuedConnection);
}

}  // namespace

// A titleStringId of 0 selects the default title 107.
CProgressDlg::CProgressDlg(int titleStringId) : m_titleStringId(titleStringId ? titleStringId : kDefaultTitle) {}

CProgressDlg::~CProgressDlg() {
  if (IsWindow(m_hWnd)) Close();
}

int CProgressDlg::Create(QWidget* owner) {
  m_owner = IsWindow(owner) ? owner : nullptr;
  // m_ownerDisabled records that this dialog did the disabling, so Close and the failure path
  // below re-enable only an owner it disabled.
  if (m_owner && IsWindowEnabled(m_owner)) {
    EnableWindow(m_owner, false);
    m_ownerDisabled = 1;
  }
  QWidget* window = nullptr;
  {
    CDialog::Create(kDialogId, nullptr, m_owner);
    // m_hWnd is read under the lock because worker threads read it too.
    std::lock_guard lock(m_mutex);
    window = m_hWnd;
  }
  if (window) {
    SetFocus(window);
    return 1;
  }
  if (m_ownerDisabled) {
    EnableWindow(m_owner, true);
    m_ownerDisabled = 0;
  }
  return 0;
}

MResult CProgressDlg::OnInitDialog(QWidget*, void*) {
  BindControls();
  int minimum = 0, maximum = 0, step = 0;
  {
    // The values are copied out first because SetRange, SetStep and SetPos lock the same
    // non-recursive mutex; calling them while it is held would deadlock.
    std::lock_guard lock(m_mutex);
    minimum = m_minimum;
    maximum = m_maximum;
    step = m_step;
  }
  SetRange(minimum, maximum);
  SetStep(step);
  SetPos(minimum);
  if (const auto title = ProgramResources().String(m_titleStringId, 256)) {
    SetWindowText(m_hWnd, TranslateText(*title, TRANSLATE_CLIENT));
  }
  // Cancel speaks the user's language as well.
  if (QWidget* cancel = WindowFromId(m_hWnd, DID_CANCEL)) {
    SetWindowText(cancel, TranslateText(QueryWindowText(cancel), TRANSLATE_CLIENT));
  }
  return 1;
}

void CProgressDlg::BindControls() {
  std::lock_guard lock(m_mutex);
  m_slider = WindowFromId(m_hWnd, kSlider);
  // The bar shows how far the work has come as a percentage too.
  if (auto* bar = qobject_cast<QProgressBar*>(m_slider)) bar->setTextVisible(true);
}

void CProgressDlg::SetRange(int minimum, int maximum) {
  {
    std::lock_guard lock(m_mutex);
    m_minimum = minimum;
    m_maximum = maximum;
  }
  ShowPosition();
}

void CProgressDlg::SetStep(int step) {
  std::lock_guard lock(m_mutex);
  m_step = step;
}

int CProgressDlg::SetPos(int position) {
  int previous = 0;
  {
    std::lock_guard lock(m_mutex);
    // The range is inclusive: with 0..100, SetPos(100) is taken, while SetPos(101) returns -1 and
    // changes nothing.
    if (position < m_minimum || position > m_maximum) return -1;
    previous = m_position;
    m_position = position;
  }
  ShowPosition();
  return previous;
}

void CProgressDlg::StepIt() {
  {
    std::lock_guard lock(m_mutex);
    // The upper bound is raised to m_minimum for an inverted range because std::clamp needs low <=
    // high. With 0..100 and step 10, position 95 goes to 100.
    m_position = std::clamp(m_position + m_step, m_minimum, std::max(m_minimum, m_maximum));
  }
  ShowPosition();
}

int CProgressDlg::GetPos() const {
  std::lock_guard lock(m_mutex);
  return m_position;
}

// The bar runs over maximum - minimum steps; the arm stands at position - minimum, shown only
// while the position lies within the range.
void CProgressDlg::ShowPosition() {
  QWidget* slider = nullptr;
  int steps = 0, arm = 0;
  bool inRange = false;
  {
    std::lock_guard lock(m_mutex);
    slider = m_slider;
    // With range 20..80 at position 50, the bar gets 0..60 and the arm 30; an inverted range gives
    // 0 steps.
    steps = std::max(0, m_maximum - m_minimum);
    arm = static_cast<std::uint16_t>(m_position - m_minimum);
    inRange = m_position >= m_minimum && m_position <= m_maximum;
  }
  // Everything was copied under the lock, so the queued lambda reads no member of this object.
  OnGui(slider, [slider, steps, arm, inRange] {
    SetSliderRange(slider, 0, steps);
    if (inRange) SetSliderPosition(slider, arm);
  });
}

void CProgressDlg::SetText(const std::string& text) {
  QWidget* window = nullptr;
  {
    std::lock_guard lock(m_mutex);
    window = m_hWnd;
  }
  // A null window makes OnGui return, so text set before Create or after Close is dropped.
  OnGui(window, [window, text] { SetWindowText(WindowFromId(window, kText), text); });
}

int CProgressDlg::CheckCancel() {
  QCoreApplication::processEvents();
  // exchange reads and clears the flag in one step, so each press is answered exactly once.
  return m_cancelRequested.exchange(0);
}

void CProgressDlg::Close() {
  if (m_ownerDisabled) {
    EnableWindow(m_owner, true);
    m_ownerDisabled = 0;
  }
  QWidget* window = nullptr;
  {
    std::lock_guard lock(m_mutex);
    window = m_hWnd;
    // The handles are cleared before the window goes, so a worker's later ShowPosition or SetText
    // sees null and does nothing.
    m_hWnd = nullptr;
    m_slider = nullptr;
  }
  if (!IsWindow(window)) return;
  DismissDialog(window, 1);
  BindControlObject(window, nullptr);  // the window's last messages must not look for this object
  DestroyWindow(window);
}

// Cancel only records the request; the dialog stays open until its user calls Close.
void CProgressDlg::OnCancel() { m_cancelRequested = 1; }

// OK does nothing, so the dialog never dismisses itself.
void CProgressDlg::OnOK() {}

MResult CProgressDlg::OnCommand(std::uint16_t command, std::uint16_t source, std::uint16_t pointerFlag) {
  switch (command) {
    case DID_OK:
      OnOK();
      return 0;
    case DID_CANCEL:
      OnCancel();
      return 0;
    default:
      return CDialog::OnCommand(command, source, pointerFlag);
  }
}
