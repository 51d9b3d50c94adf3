/*
 * Wraps Qt's print support. It lists printers as PrintQueue records, opens a QPrinter for a queue
 * or a PDF file, and reports the page form in millimetres. PrintDocument begins a painter on the
 * printer and offers a PresentationSpace in twips or in caller units. The order of calls is:
 * construct, draw, call NewFrame between pages, then End (or let the destructor end the job).
 */
#include "platform/gui/Printing.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace gw {

std::vector<PrintQueue> QueryPrintQueues() {
  std::vector<PrintQueue> queues;
  const QString defaultName = QPrinterInfo::defaultPrinterName();
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    PrintQueue q;
    q.name = info.printerName().toStdString();
    // The description falls back to the printer name when it is empty.
    q.comment = (info.description().isEmpty() ? info.printerName() : info.description()).toStdString();
    q.driver = info.makeAndModel().toStdString();
    // Either the printer's own default flag or a name match with the default printer marks the
    // queue.
    q.isDefault = info.isDefault() || info.printerName() == defaultName;
    queues.push_back(std::move(q));
  }
  return queues;
}

// Gives the first default queue, or -1 when there is none.
int DefaultPrintQueue(const std::vector<PrintQueue>& queues) {
  for (size_t i = 0; i < queues.size(); ++i) {
    if (queues[i].isDefault) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<QPrinter> OpenPrinter(const PrintQueue& queue) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(queue.name));
  // An unknown name gives a null QPrinterInfo, so the caller gets no printer.
  if (info.isNull()) return nullptr;
  // HighResolution makes the device use the printer's own resolution rather than the screen's.
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> OpenPdfPrinter(const std::string& path) {
  if (path.empty()) return nullptr;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(path));
  return printer;
}

bool EditJobProperties(QPrinter& printer, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  // True only when the dialog is accepted; the chosen settings are applied to `printer`.
  return dialog.exec() == QDialog::Accepted;
}

PageForm QueryCurrentForm(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const QRectF full = layout.fullRect(QPageLayout::Millimeter);
  const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
  PageForm form;
  form.widthMm = full.width();
  form.lengthMm = full.height();
  form.leftClipMm = paint.left();
  form.rightClipMm = paint.right();
  // Qt measures y down from the page top, so both clips become distances up from the bottom edge.
  // On a 297 mm page with a paint rect from 10 to 287, bottomClipMm is 10 and topClipMm is 287.
  form.bottomClipMm = full.height() - paint.bottom();
  form.topClipMm = full.height() - paint.top();
  return form;
}

PrintDocument::PrintDocument(QPrinter& printer, const std::string& name, Units units, int width, int height)
    : m_printer(printer) {
  m_printer.setDocName(QString::fromStdString(name));
  m_painter = std::make_unique<QPainter>();
  // When begin fails there is no painter or space: PageRect is empty, and NewFrame and End return
  // false.
  if (!m_painter->begin(&m_printer)) {
    m_painter.reset();
    return;
  }
  const double deviceWidth = m_printer.width();
  const double deviceHeight = m_printer.height();
  // There are 1440 twips per inch. At 600 DPI the scale is about 0.4167 pixels per twip, so a
  // 4960-pixel-wide page is 11904 twips wide.
  double scale = m_printer.resolution() / 1440.0;  // device pixels per twip
  if (units == Units::Arbitrary && width > 0 && height > 0) {
    // The smaller ratio fits the requested area in the page without distortion. The space's size
    // comes from the device divided by this scale, so one dimension may exceed what was asked.
    scale = std::min(deviceWidth / width, deviceHeight / height);
  }
  if (scale <= 0) scale = 1;
  m_space = std::make_unique<PresentationSpace>(m_painter.get(), static_cast<int>(deviceWidth / scale),
                                                static_cast<int>(deviceHeight / scale), scale);
}

PrintDocument::~PrintDocument() { End(); }

Rect PrintDocument::PageRect() const {
  if (!m_space) return {};
  return {0, 0, m_space->Width(), m_space->Height()};
}

// Fails after End or without a space. The first page exists from begin, so this is called only
// between pages.
bool PrintDocument::NewFrame() { return m_space && !m_ended && m_printer.newPage(); }

bool PrintDocument::End() {
  if (!m_painter || m_ended) return false;
  m_ended = true;
  // The space is dropped before the painter ends because it points at that painter; a second End
  // returns false.
  m_space.reset();
  return m_painter->end();
}

}  // namespace gw
