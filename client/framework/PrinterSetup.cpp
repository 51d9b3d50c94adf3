// The Printer Setup dialog (700) of a print job: the queues by their comments, the job's
// chosen queue selected, centred on the window it was opened from, its texts in the user's
// language. Ok takes the selection, Job Properties edits the selected queue's job properties,
// Cancel cancels the print.
#include "client/framework/ControlBinding.h"
#include "client/framework/PrintJob.h"
#include "common/TranslateText.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowText.h"
#include "winutil/shcommon.h"

#include <QApplication>
#include <QPrinter>

using namespace gw;

namespace {

constexpr int kQueueList = 701;
constexpr int kJobProperties = 702;

}  // namespace

MResult PrinterSetupDlgProc(QWidget* dialog, Msg msg, MParam mp1, MParam mp2) {
  auto* job = ControlObject<CPrintJob>(dialog);
  if (msg == WM_INITDLG) {
    // The job has no window of its own: the window whose Print opened the dialog is the active one.
    CenterDialogOn(dialog, QApplication::activeWindow());
    job = PtrFromMp<CPrintJob>(mp2);
    BindControlObject(dialog, job);
    if (!job) return 0;
    job->m_propertiesChanged = false;
    // The title, the heading and the buttons in the user's language (the client's texts).
    SetWindowText(dialog, TranslateText(QueryWindowText(dialog), TRANSLATE_CLIENT));
    for (QWidget* control : QueryChildWindows(dialog)) {
      const std::string text = QueryWindowText(control);
      if (!text.empty()) SetWindowText(control, TranslateText(text, TRANSLATE_CLIENT));
    }
    QWidget* list = WindowFromId(dialog, kQueueList);
    for (const CPrintJob::Queue& queue : job->m_queues) ListInsertItem(list, LIT_END, queue.info.comment);
    ListSelectItem(list, job->m_chosenQueue);
    return 0;
  }
  if (!job || msg != WM_COMMAND) return DefDialogProc(dialog, msg, mp1, mp2);

  const int selected = ListSelection(WindowFromId(dialog, kQueueList));
  switch (Short1FromMp(mp1)) {
    case DID_OK:
      if (selected == LIT_NONE || (selected == job->m_chosenQueue && !job->m_propertiesChanged)) {
        DismissDialog(dialog, 0);
      } else {
        job->m_chosenQueue = selected;
        DismissDialog(dialog, 1);
      }
      return 0;
    case DID_CANCEL:
      job->m_cancelled = true;
      DismissDialog(dialog, job->m_propertiesChanged ? 1 : 0);
      return 0;
    case kJobProperties:
      if (selected != LIT_NONE) {
        if (QPrinter* printer = job->PrinterOf(selected)) EditJobProperties(*printer, dialog);
        job->m_propertiesChanged = true;
      }
      return 0;
    default:
      return DefDialogProc(dialog, msg, mp1, mp2);
  }
}
