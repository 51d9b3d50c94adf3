/*
 * Runs one print of a CPrintable from setup to the end. The constructor builds the queue list with
 * a PDF entry last and runs the Printer Setup dialog, which writes the chosen queue and the cancel
 * flag straight into the job. It then gets that queue's QPrinter and starts the print thread
 * whenever there is a printable. PrintThread opens a PrintDocument and exposes it through
 * m_document only while PrintPage runs, so NewFrame can break pages. It records the outcome
 * atomically and always ends with PrintDone.
 */
#include "client/framework/PrintJob.h"

#include "client/framework/Printable.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/StdDialogs.h"
#include "common/TranslateText.h"

#include <QDir>
#include <QPrinter>
#include <QStandardPaths>

#include <cmath>

using namespace gw;

namespace {

constexpr int kPrinterSetupDialog = 700;
// Page rectangles are in twips, 1440 per inch, so kInch also serves as the one-inch margin below.
constexpr int kInch = 1440;  // twips

// A length in millimetres as whole twips (truncated toward zero).
int Twips(double millimetres) { return static_cast<int>(std::trunc(static_cast<long double>(millimetres) / 25.4L * kInch)); }

// The document name as a file name: no folders, no control characters, never empty.
std::string FileNameOf(const std::string& documentName) {
  std::string name;
  for (const char c : documentName) {
    const auto u = static_cast<unsigned char>(c);
    // Separators and control characters become underscores, so "Q1/Q2" gives "Q1_Q2.pdf" and the
    // name cannot reach into another folder.
    name += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
  }
  // An empty name or a bare dot name gives no usable file, so the fixed program name is used
  // instead.
  if (name.empty() || name == "." || name == "..") name = "Gridwarden";
  return name + ".pdf";
}

}  // namespace

CPrintJob::CPrintJob(CPrintable* printable, const Rect* rect) : m_printable(printable) {
  if (rect) {
    m_callerRect = *rect;
    m_callerRectGiven = true;
  }
  // Without a printable the job refuses at once and starts no thread, so no PrintDone follows.
  if (!m_printable) {
    m_outcome = Outcome::Refused;
    return;
  }
  m_printable->m_printJob = this;  // before the thread can reach PrintPage
  m_printable->GetDocumentName(m_documentName);
  QueryQueues();

  // The dialog runs modally here and sets m_chosenQueue and m_cancelled through its friend access.
  DialogBox(nullptr, nullptr, &PrinterSetupDlgProc, kPrinterSetupDialog, this);
  if (!m_cancelled) {
    m_printer = PrinterOf(m_chosenQueue);
    if (!m_printer) m_cancelled = true;  // the queue went away meanwhile
    else if (m_queues[static_cast<size_t>(m_chosenQueue)].pdf && !ChoosePdfFile(*m_printer)) m_cancelled = true;
  }
  // Only a job that will print asks the printable for its comment and snapshot.
  if (!m_cancelled) {
    std::string comment;
    m_printable->GetPrintComment(comment);
    m_printer->setCreator(QString::fromStdString(comment));
    m_printable->TakePrintSnapshot();
  }
  // The thread starts even for a cancelled job, so the outcome and PrintDone are always reported
  // from the print thread.
  m_thread = std::thread([this] { PrintThread(); });
}

CPrintJob::~CPrintJob() {
  if (!m_thread.joinable()) return;
  // Joining its own thread would throw std::system_error, so a job deleted on the print thread
  // lets that thread finish alone.
  if (m_thread.get_id() == std::this_thread::get_id()) m_thread.detach();  // deleted from PrintDone
  else m_thread.join();
}

void CPrintJob::QueryQueues() {
  for (PrintQueue& info : QueryPrintQueues()) {
    Queue queue;
    queue.info = std::move(info);
    m_queues.push_back(std::move(queue));
  }
  // The PDF file is always there, so that a machine without printers can still print.
  Queue pdf;
  pdf.info.name = "PDF";
  pdf.info.comment = TranslateText("PDF file", TRANSLATE_CLIENT);
  pdf.pdf = true;
  m_queues.push_back(std::move(pdf));

  std::vector<PrintQueue> infos;
  for (const Queue& q : m_queues) infos.push_back(q.info);
  m_chosenQueue = DefaultPrintQueue(infos);
  // With no default queue, the PDF entry is chosen, since it is last in the list.
  if (m_chosenQueue < 0) m_chosenQueue = static_cast<int>(m_queues.size()) - 1;
}

QPrinter* CPrintJob::PrinterOf(int queue) {
  if (queue < 0 || queue >= static_cast<int>(m_queues.size())) return nullptr;
  Queue& q = m_queues[static_cast<size_t>(queue)];
  // Each queue's printer is made once and kept, so properties edited through Job Properties carry
  // over into the print.
  if (!q.printer) {
    if (q.pdf) {
      const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      // Without a documents folder the home folder is used; a document named "Report" is proposed
      // as Report.pdf there.
      const QString base = folder.isEmpty() ? QDir::homePath() : folder;
      q.printer = OpenPdfPrinter((base + "/" + QString::fromStdString(FileNameOf(m_documentName))).toStdString());
    } else {
      q.printer = OpenPrinter(q.info);
    }
  }
  return q.printer.get();
}

bool CPrintJob::ChoosePdfFile(QPrinter& printer) {
  FileDialogRequest request;
  request.mode = FileDialogRequest::Mode::Save;
  request.title = TranslateText("PDF file", TRANSLATE_CLIENT);
  request.initialPath = printer.outputFileName().toStdString();
  request.filter = TranslateText("PDF files", TRANSLATE_CLIENT) + " (*.pdf)";
  const auto path = RunFileDialog(nullptr, request);
  // Cancelling the file dialog returns false, which the constructor turns into a cancelled job.
  if (!path) return false;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(*path));
  return true;
}

Rect CPrintJob::ComputePageRect(const PrintDocument& document, QPrinter& printer) const {
  if (m_callerRectGiven) return m_callerRect;
  const PageForm form = QueryCurrentForm(printer);
  if (form.widthMm <= 0 || form.lengthMm <= 0) return document.PageRect();  // no form: the printable area
  // Fields run left, bottom, right, top. For a 210 mm wide form with a 5 mm left clip, left = 1440
  // - 283 = 1157 and right = 11905 - 1440 - 283 = 10182. Subtracting the clip moves margins
  // measured from the form's edge into printable-area coordinates.
  return {kInch - Twips(form.leftClipMm), kInch - Twips(form.bottomClipMm),
          Twips(form.widthMm) - kInch - Twips(form.leftClipMm), Twips(form.lengthMm) - kInch - Twips(form.bottomClipMm)};
}

void CPrintJob::PrintThread() {
  // Kept in a local because PrintDone may delete the job, after which m_printable can no longer be
  // read.
  CPrintable* printable = m_printable;
  if (m_cancelled) {
    m_outcome = Outcome::Cancelled;
  } else {
    const auto units = m_callerRectGiven ? PrintDocument::Units::Arbitrary : PrintDocument::Units::Twips;
    PrintDocument document(*m_printer, m_documentName, units, m_callerRect.Width(), m_callerRect.Height());
    if (document.IsOpen()) {
      m_pageRect = ComputePageRect(document, *m_printer);
      // Published only around PrintPage, so NewFrame answers 0 before and after it.
      m_document = &document;
      printable->PrintPage(*document.Space(), m_pageRect);
      m_document = nullptr;
      // A document whose End fails counts as refused even after PrintPage ran.
      m_outcome = document.End() ? Outcome::Printed : Outcome::Refused;
    } else {
      m_outcome = Outcome::Refused;
    }
  }
  // The job may be deleted from inside PrintDone: nothing of it is touched afterwards.
  printable->PrintDone();
}

// 0 whenever no document is published, that is outside PrintPage.
int CPrintJob::NewFrame() { return m_document && m_document->NewFrame() ? 1 : 0; }
