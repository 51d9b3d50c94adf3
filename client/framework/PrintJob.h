// CPrintJob: prints one CPrintable. The constructor, on the GUI thread, lists the print queues
// (with a PDF file always among them, so that printing works without any printer), shows the
// "Printer Setup" dialog (700) with the default queue chosen (the PDF file when there is no
// default), asks where to save when the PDF file is chosen, lets the printable copy what it
// prints (CPrintable::TakePrintSnapshot) and starts the print thread. The thread opens the
// document named by the printable, calls CPrintable::PrintPage with the page rectangle, ends
// the document and calls CPrintable::PrintDone in every case: printed, refused by the device,
// or cancelled in the Printer Setup dialog or the file dialog.
//
// Page rectangle: with a caller rectangle, that rectangle in arbitrary page units (the space is
// right - left by top - bottom units, fitted to the page); without one, the form less one-inch
// margins in twips, measured from the printable area's bottom-left corner.
//
// Ownership: the creator owns the job and deletes it on the GUI thread once PrintDone has been
// reported; the destructor waits for the print thread. The printable must outlive the job.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/Printing.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CPrintable;
class QPrinter;
class QWidget;

class CPrintJob {
 public:
  CPrintJob(CPrintable* printable, const gw::Rect* rect);
  ~CPrintJob();
  CPrintJob(const CPrintJob&) = delete;
  CPrintJob& operator=(const CPrintJob&) = delete;

  // From PrintPage on the print thread: ends the current page and starts the next one. Call it
  // between pages only (a break after the last page adds an empty sheet). 1 done, 0 refused.
  int NewFrame();

  // What the job came to (any thread): running until the thread ends.
  enum class Outcome { Running, Printed, Refused, Cancelled };
  Outcome GetOutcome() const { return m_outcome.load(); }
  // The page rectangle handed to PrintPage (valid once PrintPage runs).
  const gw::Rect& PageRect() const { return m_pageRect; }

  // One entry of the Printer Setup dialog's list.
  struct Queue {
    gw::PrintQueue info;
    bool pdf = false;                    // the PDF file entry
    std::unique_ptr<QPrinter> printer;   // its job properties, made when first needed
  };

 private:
  friend gw::MResult PrinterSetupDlgProc(QWidget*, gw::Msg, gw::MParam, gw::MParam);

  void QueryQueues();
  QPrinter* PrinterOf(int queue);
  bool ChoosePdfFile(QPrinter& printer);
  void PrintThread();
  gw::Rect ComputePageRect(const gw::PrintDocument& document, QPrinter& printer) const;

  CPrintable* m_printable = nullptr;
  std::vector<Queue> m_queues;
  int m_chosenQueue = -1;
  gw::Rect m_callerRect;
  bool m_callerRectGiven = false;
  gw::Rect m_pageRect;
  std::string m_documentName;
  bool m_propertiesChanged = false;   // Job Properties was used in the Printer Setup dialog
  bool m_cancelled = false;
  QPrinter* m_printer = nullptr;      // the chosen queue's, used by the print thread
  gw::PrintDocument* m_document = nullptr;  // while the print thread prints
  std::atomic<Outcome> m_outcome{Outcome::Running};
  std::thread m_thread;
};

// The procedure of the Printer Setup dialog (700): list 701 of the queues, Ok (1), Job
// Properties (702), Cancel (2). Its creation parameter is the job.
gw::MResult PrinterSetupDlgProc(QWidget* dialog, gw::Msg msg, gw::MParam mp1, gw::MParam mp2);
