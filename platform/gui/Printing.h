// Printing through Qt Print Support: the system's print queues and their default, job
// properties through the print dialog, the current form, and documents drawn page by page
// through a presentation space in twips (1440 per inch) or in arbitrary page units, with the
// origin at the bottom-left corner of the printable area. A PDF file stands in for a printer
// on a machine without one. A PrintDocument may be drawn on any thread (one at a time);
// EditJobProperties needs the GUI thread.
#pragma once

#include "platform/gui/PresentationSpace.h"

#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace gw {

struct PrintQueue {
  std::string name;
  std::string comment;  // the queue's description, or its name when it has none
  std::string driver;   // make and model
  bool isDefault = false;
};

std::vector<PrintQueue> QueryPrintQueues();
// The index of the default queue in `queues`, or -1.
int DefaultPrintQueue(const std::vector<PrintQueue>& queues);

// A printer for a queue (null when it does not exist), or one that writes a PDF file.
std::unique_ptr<QPrinter> OpenPrinter(const PrintQueue& queue);
std::unique_ptr<QPrinter> OpenPdfPrinter(const std::string& path);
// The print dialog on the printer's job properties; true when the user accepted them.
bool EditJobProperties(QPrinter& printer, QWidget* owner);

// The current form in millimetres: its size and the printable area's edges measured from
// the form's bottom-left corner.
struct PageForm {
  double widthMm = 0;
  double lengthMm = 0;
  double leftClipMm = 0;
  double bottomClipMm = 0;
  double rightClipMm = 0;
  double topClipMm = 0;
};
PageForm QueryCurrentForm(const QPrinter& printer);

class PrintDocument {
 public:
  enum class Units { Twips, Arbitrary };
  // Starts the document. With Arbitrary units the page's printable area is `width` x `height`
  // units (the same scale both ways, fitted into the area).
  PrintDocument(QPrinter& printer, const std::string& name, Units units = Units::Twips, int width = 0, int height = 0);
  ~PrintDocument();
  PrintDocument(const PrintDocument&) = delete;
  PrintDocument& operator=(const PrintDocument&) = delete;

  bool IsOpen() const { return m_space != nullptr; }
  // The page's space; null when the document could not be started.
  PresentationSpace* Space() { return m_space.get(); }
  // The printable area in units, origin bottom-left.
  Rect PageRect() const;
  bool NewFrame();
  // Ends the document; true when it was written.
  bool End();

 private:
  QPrinter& m_printer;
  std::unique_ptr<QPainter> m_painter;
  std::unique_ptr<PresentationSpace> m_space;
  bool m_ended = false;
};

}  // namespace gw
