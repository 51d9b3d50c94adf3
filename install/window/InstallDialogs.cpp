// The installer's dialogs. Each maps its control ids to the calls of install/: the running-
// programs check, the destination, the component figures and the copying run.
#include "install/window/InstallWindow.h"

#include "install/FileCopy.h"
#include "install/InstallProfile.h"
#include "install/InstallSteps.h"
#include "install/RunningPrograms.h"
#include "platform/Paths.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/StdDialogs.h"
#include "platform/gui/Window.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace gw::install;

namespace {

// Message styles handed to DisplayMessages; the question style is the only one whose answer is
// compared with MBID_YES, and the others only inform.
constexpr int kStyleCritical = 48;
constexpr int kStyleInformation = 64;
constexpr int kStyleQuestion = 80;
constexpr int kStyleWarning = 96;

// Runs `work` on the GUI thread, queued.
void OnGuiThread(std::function<void()> work) {
  // Without an application object the work is dropped and never runs, so a caller waiting on its
  // result has to rely on its own stop flag instead.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    // A queued invocation posts the functor to the application object's thread, so it runs later
    // from the event loop even when called on the GUI thread itself.
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
  }
}

// Every dialog procedure here calls this on WM_INITDLG.
void InitDialog(QWidget* dialog) {
  SetTheSysMenu(dialog);
  CenterDialog(dialog);
}

QWidget* Control(QWidget* dialog, int id) { return gw::WindowFromId(dialog, id); }

void Show(QWidget* dialog, int id, bool shown) {
  gw::SetWindowPos(Control(dialog, id), {}, shown ? gw::SWP_SHOW : gw::SWP_HIDE);
}

// ---- Running programs ----------------------------------------------------------------------

// What dialog 160 listed, in list order.
std::vector<RunningProgram> g_listed;

RunningProgramsCheck MakeCheck() {
  const InstallerState& state = Installer();
  return RunningProgramsCheck(state.procRoot, InstallationFolders(state.target), state.self,
                              WatchedPrograms(state.mediaFolder));
}

// Compares with RunningProgram's operator==, so an equal entry counts as the same program wherever
// it came from.
bool Contains(const std::vector<RunningProgram>& programs, const RunningProgram& program) {
  return std::find(programs.begin(), programs.end(), program) != programs.end();
}

// OK: the selected programs are to be ended, the others left running.
void RecordSelectedPrograms(QWidget* dialog) {
  InstallerState& state = Installer();
  QWidget* list = Control(dialog, ID_RUNNING_LIST);
  // One flag per entry of g_listed, indexed like the list box, which was filled in the same order.
  std::vector<bool> selected(g_listed.size(), false);
  // ListSelection without an index gives the first selected item and with one gives the next,
  // until LIT_NONE.
  for (int index = gw::ListSelection(list); index != gw::LIT_NONE; index = gw::ListSelection(list, index))
    if (index >= 0 && index < static_cast<int>(selected.size())) selected[static_cast<std::size_t>(index)] = true;
  for (std::size_t index = 0; index < g_listed.size(); ++index) {
    const RunningProgram& program = g_listed[index];
    const bool chosen = selected[index];
    auto& ended = state.chosenToEnd;
    // Kept free of duplicates; a program that is no longer selected is removed, so deselecting
    // withdraws an earlier choice. Example: listed [A, B, C] with indices 0 and 2 selected gives
    // flags [true, false, true]: A and C are added if absent, B is removed.
    if (chosen && !Contains(ended, program)) ended.push_back(program);
    if (!chosen) ended.erase(std::remove(ended.begin(), ended.end(), program), ended.end());
    // seenRunning only grows; a program in it counts as answered, so the next listing keeps the
    // user's answer instead of preselecting it.
    if (!Contains(state.seenRunning, program)) state.seenRunning.push_back(program);
  }
}

// ---- Leaving ----------------------------------------------------------------------------------

class DialogPrompter : public Prompter {
 public:
  explicit DialogPrompter(QWidget* owner) : m_owner(owner) {}
  bool AskYesNo(const std::string& question) override {
    // Only MBID_YES counts as yes; any other button, or closing the box, counts as no.
    return DisplayMessages(m_owner, 0, question.c_str(), kStyleQuestion) == gw::MBID_YES;
  }
  void ShowError(const std::string& text) override { DisplayMessages(m_owner, 0, text.c_str(), kStyleCritical); }

 private:
  QWidget* m_owner;
};

// ---- Copying -----------------------------------------------------------------------------------

struct CopyErrorParams {
  std::string source;
  std::string target;
  // Already text from DescribeFailure, so the GUI thread needs nothing of the CopyFailure.
  std::string failure;
};

// The copying run as the directory dialog shows it. Called on the copying thread; every
// change is handed to the GUI thread, where the dialog may already be gone.
class DialogObserver : public CopyObserver {
 public:
  // Holds a reference to the stop flag, so the flag must outlive the observer; StartCopying passes
  // the one in the installer state.
  DialogObserver(QWidget* dialog, const std::atomic<bool>& stop) : m_dialog(dialog), m_stop(stop) {}

  void SetStatus(const std::string& text) override { SetText(ID_STATUS_LINE, text); }
  void SetCompletion(const std::string& text) override { SetText(ID_COMPLETION_LINE, text); }
  void SetProgress(int position) override {
    // Only the pointer is captured; the queued work checks IsWindow when it runs because the
    // dialog may have been destroyed by then.
    QWidget* dialog = m_dialog;
    OnGuiThread([dialog, position] {
      if (!gw::IsWindow(dialog)) return;
      // The progress bar is hidden when the directory dialog opens; the first progress report
      // reveals it.
      Show(dialog, ID_PROGRESS, true);
      gw::SetSliderPosition(Control(dialog, ID_PROGRESS), position);
    });
  }
  CopyErrorAnswer OnCopyError(const std::string& source, const std::string& target,
                              const CopyFailure& failure) override {
    // The promise is shared with the queued work so it stays alive even when this method returns
    // early on stop before the GUI thread sets it.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    // Shared too, because the modal dialog reads it through its creation parameter after this call
    // may have returned.
    auto params = std::make_shared<CopyErrorParams>(CopyErrorParams{source, target, DescribeFailure(failure)});
    QWidget* dialog = m_dialog;
    OnGuiThread([dialog, answer, params] {
      // With no dialog left, or the installer quitting, the answer defaults to Exit and the
      // copying stops.
      int pressed = DID_EXIT;
      if (gw::IsWindow(dialog) && !Installer().quitting) {
        gw::Beep(1000, 100);
        // Runs modally on the GUI thread; the params pointer reaches CopyErrorDlgProc as mp2 of
        // WM_INITDLG.
        pressed = gw::DialogBox(nullptr, dialog, CopyErrorDlgProc, IDD_COPY_ERROR, params.get());
      }
      answer->set_value(pressed);
    });
    // Waits for the answer, or for the end of the installer, whichever comes first.
    while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      // A stop ends the wait at once with Exit; an error dialog still open then answers into a
      // promise nobody reads.
      if (m_stop) return CopyErrorAnswer::Exit;
    }
    // Only OK lets the copying continue; DID_EXIT and any other result stop it.
    return result.get() == gw::DID_OK ? CopyErrorAnswer::Continue : CopyErrorAnswer::Exit;
  }
  void OnProfileMissing() override { Warn(kProfileLostText); }
  void OnRefusedLine(const ProfileEntry& entry) override { Warn(entry.refusal); }

 private:
  void SetText(int id, const std::string& text) {
    QWidget* dialog = m_dialog;
    // The text is copied into the closure because the caller's string may be gone before the GUI
    // thread runs it.
    OnGuiThread([dialog, id, text] {
      if (gw::IsWindow(dialog)) gw::SetWindowText(Control(dialog, id), text);
    });
  }
  void Warn(const std::string& text) {
    QWidget* dialog = m_dialog;
    OnGuiThread([dialog, text] {
      if (!gw::IsWindow(dialog)) return;
      // A short beep accompanies each warning of the copying run.
      gw::Beep(100, 100);
      DisplayMessages(dialog, 0, text.c_str(), kStyleWarning);
    });
  }

  QWidget* m_dialog;
  const std::atomic<bool>& m_stop;
};

// The directory dialog turns into the progress window of the copying.
void ShowCopying(QWidget* dialog) {
  // Hides the controls numbered 121 to 127 along with the two folder fields and their change
  // buttons, freeing the dialog for the status and completion lines.
  for (int id = 121; id <= 127; ++id) Show(dialog, id, false);
  for (int id : {ID_SOURCE_FIELD, ID_TARGET_FIELD, DID_CHANGE_SOURCE, DID_CHANGE_TARGET}) Show(dialog, id, false);
  // Back and Forward are also ignored by DirectoryDlgProc while the worker is joinable; disabling
  // them makes that visible.
  gw::EnableWindow(Control(dialog, DID_BACK), false);
  gw::EnableWindow(Control(dialog, DID_FORWARD), false);
  Show(dialog, ID_STATUS_LINE, true);
  Show(dialog, ID_COMPLETION_LINE, true);
  gw::SetWindowText(dialog, kInstallingTitle);
  // OnDirectoryNext hid the dialog before the components dialog; it is shown and activated again
  // as the progress window.
  gw::SetWindowPos(dialog, {}, gw::SWP_SHOW | gw::SWP_ACTIVATE);
}

void StartCopying(QWidget* dialog) {
  InstallerState& state = Installer();
  CopyRequest request;
  // The profile is read from the media folder, not from the source field's folder.
  request.profilePath = state.mediaFolder + "/" + kProfileName;
  request.source = state.source;
  request.target = state.target;
  request.selection = state.selection;
  // The worker sees the installer's stop flag through this pointer; the rest of the request is
  // copied into the thread.
  request.stop = &state.stop;
  request.finishing = state.finishing;
  ShowCopying(dialog);
  // Restored either by the worker's last queued call or below when the thread cannot be started.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The request is captured by value and the state by reference; the worker writes complete,
    // done and leftBehind, and a joinable worker is what blocks Back and Forward.
    state.worker = std::thread([request, dialog, &state] {
      DialogObserver observer(dialog, state.stop);
      const CopyOutcome outcome = CopyInstallFiles(request, observer);
      state.complete = outcome.Complete();
      // done is only ever set here, never cleared; an unfinished run records what was left behind
      // instead.
      if (outcome.done) state.done = true;
      if (!outcome.done) state.leftBehind = LeftBehindText(outcome, request.target);
      OnGuiThread([] { QApplication::restoreOverrideCursor(); });
    });
  } catch (const std::system_error&) {
    QApplication::restoreOverrideCursor();
    DisplayMessages(dialog, 0, "Error Dispatching Worker Thread", kStyleCritical);
  }
}

// Called before the dialog is left by Back and by Next, so the state holds what the user typed
// even without the folder chooser.
void ReadFields(QWidget* dialog) {
  InstallerState& state = Installer();
  state.source = gw::QueryWindowText(Control(dialog, ID_SOURCE_FIELD));
  state.target = gw::QueryWindowText(Control(dialog, ID_TARGET_FIELD));
}

// Starts from the field's current text; a cancelled chooser returns nothing and the field is left
// as it was.
void ChooseFolder(QWidget* dialog, int fieldId) {
  QWidget* field = Control(dialog, fieldId);
  gw::FileDialogRequest request;
  request.mode = gw::FileDialogRequest::Mode::Directory;
  request.title = kFolderDialogTitle;
  request.initialPath = gw::QueryWindowText(field);
  if (const auto chosen = gw::RunFileDialog(dialog, request)) gw::SetWindowText(field, *chosen);
}

// Next in the directory dialog: the components, then the destination, then the copying.
void OnDirectoryNext(QWidget* dialog) {
  InstallerState& state = Installer();
  ReadFields(dialog);
  // Hidden while the components dialog runs modally over the frame.
  gw::SetWindowPos(dialog, {}, gw::SWP_HIDE);
  const int pressed = gw::DialogBox(nullptr, state.frame, ComponentsDlgProc, IDD_COMPONENTS);
  // On quitting or an error result it returns without showing the directory dialog again.
  if (state.quitting || pressed == gw::DID_ERROR) return;
  if (pressed == DID_BACK) {
    // RunInstallationDialogs answers DID_FRESH_DIRECTORY by opening a new directory dialog, whose
    // init selects every component again.
    gw::DismissDialog(dialog, DID_FRESH_DIRECTORY);
    return;
  }
  DialogPrompter prompter(state.frame);
  const std::string target = AbsoluteInstallationFolder(state.target);
  // A non-empty problem text refuses the folder; the dialog comes back so another can be typed or
  // chosen.
  if (const std::string problem = InstallationFolderProblem(target); !problem.empty()) {
    prompter.ShowError(problem);
    gw::SetWindowPos(dialog, {}, gw::SWP_SHOW | gw::SWP_ACTIVATE);
    return;
  }
  // The finishing steps would point the unit and the entries of another installation at this
  // one: only when the user says so. No: another folder.
  if (state.finishing) {
    const auto others = OtherInstallations(target, state.locations, state.selection);
    const std::string running = RunningOtherServerText(others, state.selection, state.procRoot, state.self);
    // A running server of the installation taken over is not left beside this one's.
    if (!running.empty()) prompter.ShowError(running);
    // A running server of another installation refuses the folder outright; otherwise the user is
    // asked, and only yes goes on. With no other installation, no question is asked at all.
    if (!others.empty() && (!running.empty() || !prompter.AskYesNo(OtherInstallationText(others, target, true)))) {
      gw::SetWindowPos(dialog, {}, gw::SWP_SHOW | gw::SWP_ACTIVATE);
      return;
    }
  }
  // The folder chosen here may hold a running installation: its files are about to be replaced.
  CheckRunningPrograms();
  // The running-programs dialog's Exit sets quitting; nothing is prepared or copied then.
  if (state.quitting) return;
  // Each outcome of PrepareDestination decides whether the directory dialog copies, starts fresh
  // or is shown again.
  switch (PrepareDestination(state.target, state.selection, prompter)) {
    case DestinationOutcome::Ready:
      // No question is left: what the user chose to end goes now, and not before.
      EndChosenPrograms(dialog);
      StartCopying(dialog);
      break;
    case DestinationOutcome::FreshDirectoryDialog:
      gw::DismissDialog(dialog, DID_FRESH_DIRECTORY);
      break;
    case DestinationOutcome::DirectoryDialogAgain:
      gw::SetWindowPos(dialog, {}, gw::SWP_SHOW | gw::SWP_ACTIVATE);
      break;
  }
}

// ---- Components --------------------------------------------------------------------------------

ComponentSizes g_sizes{};
std::optional<InstallProfile> g_profile;  // the media's, as the component dialog read it

// What the installation into the destination field's folder needs: over an installation, far
// less than the components' sizes.
std::uint64_t RequiredSpace() {
  const InstallerState& state = Installer();
  // Depends on the profile and sizes that InitComponents stored, and on the current selection and
  // folders.
  return SpaceNeeded(g_profile, state.source, AbsoluteInstallationFolder(state.target), state.selection, g_sizes);
}

void ShowSpaceRequired(QWidget* dialog) {
  // Recomputed whenever a component is flipped, so the figure follows the check boxes.
  gw::SetWindowText(Control(dialog, ID_SPACE_REQUIRED), FormatBytes(RequiredSpace()));
}

// Only a control whose parent is this dialog counts; ComponentTable rows with check box id 0 have
// no box and are skipped, so id 0 never matches.
std::optional<Component> ComponentOfControl(QWidget* dialog, QWidget* control) {
  if (control == nullptr || gw::QueryParent(control) != dialog) return std::nullopt;
  const int id = gw::QueryWindowId(control);
  for (const auto& info : ComponentTable())
    if (info.checkBoxId != 0 && info.checkBoxId == id) return info.component;
  return std::nullopt;
}

// The component's program icon as the desktop shows that file, and its description.
void ShowComponent(QWidget* dialog, std::optional<Component> component) {
  QWidget* icon = Control(dialog, ID_ICON);
  QWidget* description = Control(dialog, ID_DESCRIPTION);
  if (!component) {
    gw::SetControlImage(icon, QPixmap());
    gw::SetWindowText(description, "");
    return;
  }
  const ComponentInfo& info = InfoOf(*component);
  // The icon program is resolved against the source folder, the files about to be installed.
  const std::string program = gw::ResolvePath(info.iconProgram, Installer().source);
  const QFileInfo file(QString::fromStdString(program));
  // Only an existing file asks for the desktop's icon; otherwise the image is cleared.
  const QIcon programIcon = file.isFile() ? QFileIconProvider().icon(file) : QIcon();
  if (programIcon.isNull()) {
    gw::SetControlImage(icon, QPixmap());
  } else {
    gw::SetControlImage(icon, programIcon);
  }
  // A description string missing from the resources leaves the field empty.
  gw::SetWindowText(description, gw::ProgramResources().String(info.descriptionId).value_or(""));
}

// Next in the component dialog: refused with a message when the choice does not fit.
bool ChoiceFits(QWidget* dialog) {
  const InstallerState& state = Installer();
  // An upgrade replaces files one at a time: it needs room for what it adds, not for all of it.
  const auto problem = SpaceProblem(state.target, RequiredSpace(), FreeSpace(state.target));
  // The warning is shown here and the caller keeps the dialog open; an empty result lets Next
  // through.
  if (problem) DisplayMessages(dialog, 0, problem->c_str(), kStyleWarning);
  return !problem;
}

void InitComponents(QWidget* dialog) {
  InstallerState& state = Installer();
  InstallProfile profile;
  int error = 0;
  ComponentPresence present{};
  // Reset first, so a profile that cannot be read leaves zero sizes and no profile rather than the
  // previous dialog's.
  g_sizes = ComponentSizes{};
  g_profile.reset();
  // On a failed read the presence stays value-initialized, so no component counts as present and
  // no check box is enabled.
  if (ReadInstallProfile(state.mediaFolder + "/" + kProfileName, profile, error)) {
    g_sizes = MeasureComponentSizes(profile, state.source);
    present = ComponentsOnMedia(profile, state.source);
    g_profile = std::move(profile);
  }
  // A component without files on the media is not offered.
  KeepOnlyComponentsOnMedia(state.selection, present);
  const auto free = FreeSpace(state.target);
  // Free space that cannot be found leaves the field empty.
  gw::SetWindowText(Control(dialog, ID_FREE_SPACE), free ? FormatBytes(*free) : "");
  for (const auto& info : ComponentTable()) {
    if (info.checkBoxId == 0) continue;
    // Sizes and presence are indexed by the component's enum value.
    gw::SetWindowText(Control(dialog, info.sizeFieldId), FormatBytes(g_sizes[static_cast<std::size_t>(info.component)]));
    gw::SetCheck(Control(dialog, info.checkBoxId), state.selection.Selected(info.component) ? 1 : 0);
    gw::EnableWindow(Control(dialog, info.checkBoxId), present[static_cast<std::size_t>(info.component)]);
  }
  ShowSpaceRequired(dialog);
  gw::SetReadOnly(Control(dialog, ID_DESCRIPTION), true);
  // Disabled as well as read-only, so it cannot take focus and leave a component box's
  // description.
  gw::EnableWindow(Control(dialog, ID_DESCRIPTION), false);
  // The dialog is the connection's context, so it ends with the dialog. Focus gained by a
  // component box shows it; focus leaving one for another control clears the icon and text; moves
  // between other controls change nothing.
  QObject::connect(qApp, &QApplication::focusChanged, dialog, [dialog](QWidget* old, QWidget* now) {
    const auto gained = ComponentOfControl(dialog, now);
    if (gained) {
      ShowComponent(dialog, gained);
    } else if (ComponentOfControl(dialog, old)) {
      ShowComponent(dialog, std::nullopt);
    }
  });
}

}  // namespace

void EndChosenPrograms(QWidget* owner) {
  InstallerState& state = Installer();
  if (state.chosenToEnd.empty()) return;
  // The moved-from vector is cleared so it is surely empty, and a second call ends nothing twice.
  const std::vector<RunningProgram> chosen = std::move(state.chosenToEnd);
  state.chosenToEnd.clear();
  RunningProgramsCheck check = MakeCheck();
  std::vector<RunningProgram> running;
  // Only programs that still run are passed on; one that ended meanwhile is dropped.
  for (const RunningProgram& program : chosen)
    if (check.StillRuns(program)) running.push_back(program);
  // Armed before anything is ended: whatever ends the installer from here on starts it again.
  if (state.finisher) state.finisher->ServerEnded(EndedServer(running), state.target);
  // For a program that needs forcing, the callback asks the user, and only yes allows it.
  check.EndPrograms(running, gw::CurrentSystemActions(), state.endWait, [owner](const RunningProgram& program) {
    return DisplayMessages(owner, 0, ForceEndQuestion(program).c_str(), kStyleQuestion) == gw::MBID_YES;
  });
}

void CheckRunningPrograms() {
  InstallerState& state = Installer();
  // Loading runs WM_INITDLG, which lists the programs and counts in runningListed those never seen
  // before.
  QWidget* dialog = gw::LoadDialog(nullptr, state.frame, RunningProgramsDlgProc, IDD_RUNNING_PROGRAMS);
  if (dialog == nullptr) return;
  // Shown only when something new runs; otherwise it is destroyed unseen and the earlier answers
  // stand. Example: a second check listing A and B, both seen, counts 0 and shows nothing.
  if (state.runningListed > 0) gw::ProcessDialog(dialog);
  gw::DestroyWindow(dialog);
}

// ---- Dialog procedures -------------------------------------------------------------------------

gw::MResult RunningProgramsDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_INITDLG: {
      InitDialog(dialog);
      RunningProgramsCheck check = MakeCheck();
      // Replaced on every check; RecordSelectedPrograms indexes into it by list position.
      g_listed = check.ListAll();
      QWidget* list = Control(dialog, ID_RUNNING_LIST);
      // A program listed before keeps the user's answer; a new one comes selected.
      const InstallerState& state = Installer();
      int fresh = 0;
      for (const RunningProgram& program : g_listed) {
        const int index = gw::ListInsertItem(list, gw::LIT_END, RunningProgramText(program));
        const bool seen = Contains(state.seenRunning, program);
        if (!seen) ++fresh;
        // A new program comes selected; a seen one is selected only if it was chosen to end.
        if (!seen || Contains(state.chosenToEnd, program)) gw::ListSelectItem(list, index);
      }
      Installer().runningListed = fresh;
      // A beep marks new programs in the list.
      if (fresh > 0) gw::Beep(1000, 100);
      return 0;
    }
    case gw::WM_COMMAND:
      switch (gw::Short1FromMp(mp1)) {
        case gw::DID_OK:
          RecordSelectedPrograms(dialog);
          gw::DismissDialog(dialog, gw::DID_OK);
          return 0;
        case DID_EXIT:
          // Quitting ends the dialog chain and stops CheckRunningPrograms' callers.
          QuitInstaller();
          gw::DismissDialog(dialog, DID_EXIT);
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

gw::MResult WelcomeDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_INITDLG) {
    InitDialog(dialog);
    return 0;
  }
  if (msg == gw::WM_COMMAND && gw::Short1FromMp(mp1) == gw::DID_CANCEL) {
    // The dialog closes only when FinishInstallation agrees; a declined question keeps it open.
    if (FinishInstallation(dialog)) gw::DismissDialog(dialog, gw::DID_CANCEL);
    return 0;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

gw::MResult LicenseDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_INITDLG) {
    InitDialog(dialog);
    // Read from the program's resource root; a licence that cannot be opened leaves the text
    // empty.
    QFile licence(gw::ProgramResources().Root() + "/LICENSE");
    if (licence.open(QIODevice::ReadOnly)) {
      gw::SetWindowText(Control(dialog, ID_DESCRIPTION), licence.readAll().toStdString());
    }
    return 0;
  }
  if (msg == gw::WM_COMMAND && gw::Short1FromMp(mp1) == gw::DID_CANCEL) {
    if (FinishInstallation(dialog)) gw::DismissDialog(dialog, gw::DID_CANCEL);
    return 0;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

gw::MResult DirectoryDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_INITDLG:
      InitDialog(dialog);
      // Each directory dialog starts with every component selected, so choices from an earlier
      // components dialog are not kept.
      Installer().selection.SelectAll();  // every component is offered again
      // The copying controls stay hidden until ShowCopying turns the dialog into the progress
      // window.
      for (int id : {ID_PROGRESS, ID_COMPLETION_LINE, ID_STATUS_LINE}) Show(dialog, id, false);
      gw::SetWindowText(Control(dialog, ID_SOURCE_FIELD), Installer().source);
      gw::SetWindowText(Control(dialog, ID_TARGET_FIELD), Installer().target);
      return 0;
    case gw::WM_COMMAND:
      switch (gw::Short1FromMp(mp1)) {
        case DID_CHANGE_SOURCE:
          ChooseFolder(dialog, ID_SOURCE_FIELD);
          return 0;
        case DID_CHANGE_TARGET:
          ChooseFolder(dialog, ID_TARGET_FIELD);
          return 0;
        case DID_BACK:
          // During copying, Back does nothing; the worker is still running into the target.
          if (Installer().worker.joinable()) return 0;
          ReadFields(dialog);
          gw::DismissDialog(dialog, DID_BACK);
          return 0;
        case DID_FORWARD:
          if (!Installer().worker.joinable()) OnDirectoryNext(dialog);
          return 0;
        case gw::DID_CANCEL:
          if (FinishInstallation(dialog)) gw::DismissDialog(dialog, gw::DID_CANCEL);
          return 0;
        default:
          // Any other command is consumed here, so no other button closes the directory dialog.
          return 0;
      }
    default:
      break;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

gw::MResult ComponentsDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_INITDLG:
      InitDialog(dialog);
      InitComponents(dialog);
      return 0;
    case gw::WM_CONTROL:
      // A click flips the selection, then the box is set from the selection so the two agree even
      // if the click did not change the box.
      if (gw::Short2FromMp(mp1) == gw::BN_CLICKED) {
        const auto component = ComponentOfControl(dialog, Control(dialog, gw::Short1FromMp(mp1)));
        if (component) {
          Installer().selection.Flip(*component);
          gw::SetCheck(Control(dialog, InfoOf(*component).checkBoxId), Installer().selection.Selected(*component));
          ShowSpaceRequired(dialog);
        }
      }
      return 0;
    case gw::WM_COMMAND:
      switch (gw::Short1FromMp(mp1)) {
        case DID_FORWARD:
          // Closes only when the choice fits; otherwise ChoiceFits has already shown why.
          if (ChoiceFits(dialog)) gw::DismissDialog(dialog, DID_FORWARD);
          return 0;
        case DID_BACK:
          gw::DismissDialog(dialog, DID_BACK);
          return 0;
        case gw::DID_CANCEL:
          if (FinishInstallation(dialog)) gw::DismissDialog(dialog, gw::DID_CANCEL);
          return 0;
        default:
          return 0;
      }
    default:
      break;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

gw::MResult CopyErrorDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  switch (msg) {
    case gw::WM_INITDLG:
      InitDialog(dialog);
      // Without parameters the three fields are left as the dialog template has them.
      if (const auto* params = gw::PtrFromMp<const CopyErrorParams>(mp2)) {
        gw::SetWindowText(Control(dialog, ID_COPY_SOURCE), params->source);
        gw::SetWindowText(Control(dialog, ID_COPY_TARGET), params->target);
        gw::SetWindowText(Control(dialog, ID_COPY_FAILURE), params->failure);
      }
      return 0;
    case gw::WM_COMMAND:
      switch (gw::Short1FromMp(mp1)) {
        case gw::DID_OK:
          gw::DismissDialog(dialog, gw::DID_OK);
          return 0;
        case DID_EXIT:
          QuitInstaller();
          gw::DismissDialog(dialog, DID_EXIT);
          return 0;
        default:
          return 0;  // Escape does not choose for the user
      }
    default:
      break;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

gw::MResult ClosingDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2) {
  if (msg == gw::WM_INITDLG) {
    InitDialog(dialog);
    return 0;
  }
  if (msg == gw::WM_COMMAND) {
    gw::DismissDialog(dialog, gw::DID_OK);  // OK, and Escape too: the installation is over
    return 0;
  }
  return gw::DefDialogProc(dialog, msg, mp1, mp2);
}

// ---- The finishing steps' dialogs ---------------------------------------------------------------

bool WindowFinishingUser::AskYesNo(const std::string& question) {
  // The dialog that started the finishing steps may be gone; the frame then owns the question.
  QWidget* owner = gw::IsWindow(caller) ? caller : Installer().frame;
  return DisplayMessages(owner, 0, question.c_str(), kStyleQuestion) == gw::MBID_YES;
}

void WindowFinishingUser::Show(const std::string& text, int style) {
  auto show = [text, style] {
    // Nothing is shown once the installer is quitting.
    if (!Installer().quitting) DisplayMessages(Installer().frame, 0, text.c_str(), style);
  };
  // On the GUI thread the box is shown at once; from another thread it is queued, and dropped when
  // there is no application object.
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
    show();
  } else {
    OnGuiThread(show);
  }
}

void WindowFinishingUser::ShowCritical(const std::string& text) { Show(text, kStyleCritical); }
void WindowFinishingUser::ShowWarning(const std::string& text) { Show(text, kStyleWarning); }

void WindowFinishingUser::ShowClosing() {
  InstallerState& state = Installer();
  if (gw::IsWindow(caller)) gw::SetWindowPos(caller, {}, gw::SWP_HIDE);
  // The frame is hidden too, and the closing dialog has no owner, so it stands alone.
  gw::SetWindowPos(state.frame, {}, gw::SWP_HIDE);
  gw::Beep(800, 100);
  gw::DialogBox(nullptr, nullptr, ClosingDlgProc, IsLargeScreen() ? IDD_CLOSING_LARGE : IDD_CLOSING_SMALL);
}

// ---- The chain of dialogs ----------------------------------------------------------------------

void RunInstallationDialogs() {
  InstallerState& state = Installer();
  enum class Step { Welcome, License, Directory };
  Step step = Step::Welcome;
  // Each step's dialog is modal; quitting, set by any dialog, ends the chain after that dialog
  // returns.
  while (!state.quitting) {
    switch (step) {
      case Step::Welcome: {
        const int dialogId = IsLargeScreen() ? IDD_WELCOME_LARGE : IDD_WELCOME_SMALL;
        // Only DID_NEXT goes on; any other result ends the chain.
        if (gw::DialogBox(nullptr, state.frame, WelcomeDlgProc, dialogId) != DID_NEXT) return;
        step = Step::License;
        break;
      }
      case Step::License: {
        const int pressed = gw::DialogBox(nullptr, state.frame, LicenseDlgProc, IDD_LICENSE);
        if (pressed == DID_YES) {
          step = Step::Directory;
        } else if (pressed == DID_BACK) {
          step = Step::Welcome;
        } else {
          return;
        }
        break;
      }
      case Step::Directory: {
        const int pressed = gw::DialogBox(nullptr, state.frame, DirectoryDlgProc, IDD_DIRECTORY);
        if (pressed == DID_BACK) {
          step = Step::License;
        } else if (pressed != DID_FRESH_DIRECTORY) {
          return;
        }
        break;
      }
    }
  }
}

bool FinishInstallation(QWidget* dialog) {
  InstallerState& state = Installer();
  // Before the copying is done, leaving needs a yes; no keeps the dialog open and returns false.
  if (!state.done) {
    if (DisplayMessages(dialog, 0, kNotCompleteQuestion, kStyleQuestion) != gw::MBID_YES) return false;
    QuitInstaller();
    return true;
  }
  // The installation finishes with what the administrator chooses in the setup program.
  if (state.finisher && state.finisher->SetupProgramRunning()) {
    DisplayMessages(dialog, 0, kSetupStillOpenText, kStyleInformation);
    return false;
  }
  if (state.finishing) {
    // The finishing steps' questions are then owned by the dialog that was closed.
    if (state.finishingUser) state.finishingUser->caller = dialog;
    state.finishing->FinishInstallation(state.target, state.selection);
  }
  // Set even without finishing steps, once the installation was done.
  state.finishingRan = true;
  QuitInstaller();
  return true;
}
