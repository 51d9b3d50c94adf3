/*
 * Runs the threshold dialog for one UPS variable by mapping its controls onto a ThresholdModel.
 * The constructor resolves the variable from a meter or reading slot of the summary page.
 * OnInitDialog fills the controls, shows the sample meter, joins the open-dialog slot and asks for
 * record 220. Replies 221 come in through OnThresholdReply, which refreshes the fields, the layout
 * and the enabling; radios and pictures go through SelectLayout, and OK runs the model's checks
 * and sends its request. Each change of layout first reads the fields into the model and then
 * writes them back, so typed text survives.
 */
#include "ThresholdDlg.h"

#include "client/app/Application.h"
#include "client/app/LoginPromptTexts.h"
#include "client/app/Translate.h"
#include "client/views/ClientWindows.h"
#include "client/views/LoginDlg.h"
#include "platform/gui/Controls.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"

using namespace gw;

namespace {

constexpr int kDialogId = 710;
constexpr int kSampleMeter = 207;
constexpr int kFirstPicture = 711;
constexpr int kFirstRadio = 715;

// Gives -1 when there is no application, when the index is negative or past the four meters or
// seven readings, or when the kind is neither 0 nor 1.
std::int32_t VariableOfSlot(int kind, int slotIndex) {
  CApplication* app = CApplication::Instance();
  if (!app || slotIndex < 0) return -1;
  const ClientTables& tables = app->Tables();
  if (kind == 0 && slotIndex < 4) return tables.meters[static_cast<std::size_t>(slotIndex)].m_nVariable;
  if (kind == 1 && slotIndex < 7) return tables.textVariables[static_cast<std::size_t>(slotIndex)];
  return -1;
}

}  // namespace

CThresholdDlg::CThresholdDlg(int kind, int slotIndex, QWidget* owner)
    : m_nSlotIndex(slotIndex), m_nSlotKind(kind), m_model(VariableOfSlot(kind, slotIndex)) {
  // The name is looked up only for a known variable; it is appended to the title in OnInitDialog.
  if (CApplication* app = CApplication::Instance()) {
    if (app->Tables().variables.IsVariable(m_model.Variable())) {
      m_strVariableName = app->Tables().variables.Variables[static_cast<std::size_t>(m_model.Variable())].Name;
    }
  }
  RegisterGaugeClass();  // the sample meter's window class
  Create(kDialogId, nullptr, owner);
}

CThresholdDlg::~CThresholdDlg() = default;

MResult CThresholdDlg::OnInitDialog(QWidget*, void*) {
  CApplication* app = CApplication::Instance();
  const bool loggedIn = app && app->m_bLoggedIn;
  // No record has arrived yet, so the fields start empty and radio 0 is checked.
  DataExchange(0);
  m_sample.Attach(WindowFromId(m_hWnd, kSampleMeter));
  if (!loggedIn) {
    CLoginPromptDlg prompt(TranslateClientText(kThresholdsLoginPrompt), m_hWnd);
    if (prompt.Process() == DID_CANCEL) {
      // The modal loop has not started yet: the dismissal waits for it.
      PostMsg(m_hWnd, WM_COMMAND, MpFrom2Short(DID_CANCEL, 0), MpFrom2Short(CMDSRC_OTHER, 0));
    }
  }
  CApplication::TranslateDialog(m_hWnd);
  std::string title = QueryWindowText(m_hWnd);
  if (!m_strVariableName.empty()) title += " - " + TranslateClientText(m_strVariableName, kDriverTexts);
  SetWindowText(m_hWnd, title);
  // The zone names must be translated before ShowLayout, which puts them into the sample meter's
  // labels.
  m_strNormal = TranslateClientText("Normal");
  m_strWarning = TranslateClientText("Warning");
  m_strDanger = TranslateClientText("Danger");
  ShowLayout();
  // Joining the slot lets replies 221 reach OnReply, and the request 220 is sent only after that,
  // so its answer finds the dialog in place.
  m_slot.Enter(OpenDialogs(), SLOT_THRESHOLD, this);
  if (app && app->Tables().variables.IsVariable(m_model.Variable())) {
    app->SendRequest("220," + std::to_string(m_model.Variable()));
  }
  // Login is read again here rather than reusing `loggedIn`, because the prompt above may have
  // changed it.
  EnableControls(app && app->m_bLoggedIn ? 1 : 0);
  return 0;
}

void CThresholdDlg::DataExchange(int toMembers) {
  if (toMembers) {
    for (int id = kThresholdFirstField; id < kThresholdFirstField + 6; ++id) {
      std::string text;
      GetItemText(id, text);
      m_model.SetFieldText(id, text);
    }
    return;
  }
  // A RadioIndex of -1 (an unrecognised record shown unchanged) leaves every radio unchecked.
  const int radio = m_model.RadioIndex();
  for (int i = 0; i < 4; ++i) SetCheck(kFirstRadio + i, i == radio ? 1 : 0);
  for (int id = kThresholdFirstField; id < kThresholdFirstField + 6; ++id) {
    QWidget* field = WindowFromId(m_hWnd, id);
    // The limit is set before the text, so a received bound longer than six characters is not cut.
    SetTextLimit(field, m_model.FieldLimit(id));
    SetWindowText(field, m_model.FieldText(id));
  }
}

void ShowThresholdSample(CGauge& gauge, const ThresholdSample& sample) {
  gauge.minimum = 0;
  gauge.maximum = sample.maximum;
  gauge.scaleMinimum = 0;
  gauge.scaleMaximum = sample.maximum;
  gauge.labelCount = sample.scaleMarks;
  gauge.customLabels = sample.labels;
  // The gauge's zone slots run danger, warning, normal.
  gauge.zones[0] = {sample.danger[0], sample.danger[1]};
  gauge.zones[1] = {sample.warning[0], sample.warning[1]};
  gauge.zones[2] = {sample.normal[0], sample.normal[1]};
  gauge.Invalidate();
}

void CThresholdDlg::ShowLayout() {
  ShowThresholdSample(m_sample, ThresholdSampleFor(m_model.Layout(), m_strNormal, m_strWarning, m_strDanger));
  const std::vector<int> shown = ThresholdFieldsOf(m_model.Layout());
  for (int id = kThresholdFirstField; id < kThresholdFirstField + 6; ++id) {
    // Hidden fields keep their texts in the model; they are only not shown.
    const bool visible = std::find(shown.begin(), shown.end(), id) != shown.end();
    SetWindowPos(WindowFromId(m_hWnd, id), {}, visible ? SWP_SHOW : SWP_HIDE);
  }
}

void CThresholdDlg::SelectLayout(int layout) {
  // Typed text is read in before the layout changes and written back afterwards, which also moves
  // the radio check to the new layout.
  DataExchange(1);
  m_model.ChooseLayout(layout);
  DataExchange(0);
  ShowLayout();
}

MResult CThresholdDlg::OnCommand(std::uint16_t command, std::uint16_t, std::uint16_t) {
  if (command == DID_OK) {
    OnOK();
  } else if (command == DID_CANCEL) {
    EndDialog(DID_CANCEL);
  }
  return 0;
}

MResult CThresholdDlg::OnControl(std::uint16_t controlId, std::uint16_t code, MParam mp2) {
  if (controlId >= kFirstRadio && controlId < kFirstRadio + 4 && code == BN_CLICKED) {
    SelectLayout(controlId - kFirstRadio);
    return 0;
  }
  return CDialog::OnControl(controlId, code, mp2);
}

MResult CThresholdDlg::OnButton1Down(std::uint16_t hitTest, std::uint16_t keyFlags, std::int16_t x, std::int16_t y) {
  const int id = QueryWindowId(ChildFromPoint(m_hWnd, {x, y}));
  // Pictures 711..714 select layouts 0..3, the same as radios 715..718.
  if (id >= kFirstPicture && id < kFirstPicture + 4) {
    SelectLayout(id - kFirstPicture);
    return 0;
  }
  return CDialog::OnButton1Down(hitTest, keyFlags, x, y);
}

void CThresholdDlg::OnOK() {
  DataExchange(1);
  // Only the first refusal is shown; the dialog stays open with the focus on the failing field.
  if (const auto refusal = m_model.Check()) {
    ShowClientMessage(nullptr, refusal->message, MB_OK | MB_MOVEABLE);
    SetFocus(WindowFromId(m_hWnd, refusal->field));
    return;
  }
  const std::string request = m_model.Request();
  m_slot.Leave();
  // An empty request (no record yet, or an unrecognised record left untouched) still closes with
  // OK, only sending nothing.
  if (!request.empty()) {
    if (CApplication* app = CApplication::Instance()) app->SendRequest(request);
  }
  EndDialog(DID_OK);
}

bool CThresholdDlg::HoldsTyping() {
  DataExchange(1);  // what the fields show now
  return m_model.Edited();
}

int CThresholdDlg::OnThresholdReply(std::string_view body) {
  // A reply for another variable returns 0 and leaves the controls as they are.
  if (!m_model.OnReply(body)) return 0;
  DataExchange(0);
  ShowLayout();
  // Reapplies the last enabling so that OK turns on now that ReplyReceived is true.
  EnableControls(m_bEnabled ? 1 : 0);
  return 1;
}

void CThresholdDlg::EnableControls(int enable) {
  m_bEnabled = enable != 0;
  // OK waits for the variable's record: without it there is nothing the dialog could keep.
  EnableWindow(WindowFromId(m_hWnd, DID_OK), m_bEnabled && m_model.ReplyReceived());
  for (int id = kThresholdFirstField; id < kThresholdFirstField + 6; ++id) EnableWindow(WindowFromId(m_hWnd, id), m_bEnabled);
  for (int i = 0; i < 4; ++i) EnableWindow(WindowFromId(m_hWnd, kFirstRadio + i), m_bEnabled);
}
