// CPrintable: what the client can print (the container lists, the chart). A dialog prints one
// by creating a CPrintJob for it; the job calls PrintPage on its own thread with a presentation
// space on the printer's page, and PrintDone when it has ended, whatever the outcome.
//
// Threads: the job calls GetDocumentName, GetPrintComment and TakePrintSnapshot on the GUI
// thread before its print thread starts, then PrintPage and PrintDone on the print thread.
// PrintPage must not touch windows: it prints what TakePrintSnapshot copied out of them.
// PrintDone must not wait for the GUI thread (post to a dialog, never send). The printable
// must outlive its job's thread (destroy the job first: that waits for the thread).
#pragma once

#include "platform/gui/Geometry.h"

#include <string>

namespace gw {
class PresentationSpace;
}
class CPrintJob;

class CPrintable {
 public:
  CPrintable() = default;
  virtual ~CPrintable() = default;
  CPrintable(const CPrintable&) = delete;
  CPrintable& operator=(const CPrintable&) = delete;

  // Prints everything on the page rectangle's units, starting new pages through
  // PrintJob()->NewFrame(). Default: nothing.
  virtual void PrintPage(gw::PresentationSpace& ps, const gw::Rect& page);
  // The job has ended (printed, refused or cancelled). Default: nothing.
  virtual void PrintDone();
  // Default: "Gridwarden" for both.
  virtual void GetPrintComment(std::string& comment);
  virtual void GetDocumentName(std::string& name);
  // Copies what PrintPage needs out of the windows. Default: nothing.
  virtual void TakePrintSnapshot();

  // The job printing this object: set by the job before its thread starts, so PrintPage can
  // always reach it; null when nothing prints the object (PrintPage then makes one page).
  CPrintJob* PrintJob() const { return m_printJob; }

 private:
  friend class CPrintJob;
  CPrintJob* m_printJob = nullptr;
};
