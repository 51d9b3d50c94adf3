/*
 * Maps window units (origin at the bottom left, y up) onto the painter's device coordinates
 * through DX, DY and m_scale, then draws lines, boxes, fills, text and images with the current
 * attributes. There are three constructors: one owns a painter on a device, one borrows an active
 * painter along with a unit size and scale, and one holds only a font. Without a painter, drawing
 * calls return false or do nothing, but the current position still moves. Colour, font, line
 * width, alignment and position persist between calls, and ApplyFont pushes font changes to the
 * painter. Measurements use the device's metrics when one exists and divide device pixels by
 * m_scale to get units.
 */
#include "platform/gui/PresentationSpace.h"

#include "platform/gui/Colours.h"
#include "platform/gui/FontSpec.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace gw {
namespace {

// The explicit length lets views that are not null-terminated convert correctly.
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// std::lround rounds halves away from zero.
int Round(double v) { return static_cast<int>(std::lround(v)); }

// The text as drawn when "~" marks a mnemonic.
QString WithoutMnemonic(const QString& text) {
  // Only the first tilde is removed, so "a~b~c" becomes "ab~c".
  QString out = text;
  const qsizetype tilde = out.indexOf(QLatin1Char('~'));
  if (tilde >= 0) out.remove(tilde, 1);
  return out;
}

}  // namespace

// If begin fails or the device is null, m_painter stays null and the size stays 0 by 0, so this
// space only measures. Each unit is one pixel.
PresentationSpace::PresentationSpace(QPaintDevice* device, const QFont& font)
    : m_ownedPainter(std::make_unique<QPainter>()), m_device(device), m_font(font) {
  if (device && m_ownedPainter->begin(device)) {
    m_painter = m_ownedPainter.get();
    m_width = device->width();
    m_height = device->height();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    ApplyFont();
  }
}

// The font is taken from the painter so that measurements match what it draws. m_ownedPainter
// stays empty, so the destructor leaves this painter alone.
PresentationSpace::PresentationSpace(QPainter* painter, int widthUnits, int heightUnits, double scale)
    : m_painter(painter), m_width(widthUnits), m_height(heightUnits), m_scale(scale > 0 ? scale : 1.0) {
  if (m_painter) {
    m_device = m_painter->device();
    m_font = m_painter->font();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    ApplyFont();
  }
}

// With no device, metrics come from the font alone.
PresentationSpace::PresentationSpace(const QFont& font) : m_font(font) {}

PresentationSpace::~PresentationSpace() {
  // Only an owned painter is ended; a borrowed one stays active for its caller.
  if (m_ownedPainter && m_ownedPainter->isActive()) m_ownedPainter->end();
}

void PresentationSpace::SetColor(long colourIndex) { m_color = ColourFromIndex(colourIndex); }
void PresentationSpace::SetColor(const QColor& rgb) { m_color = rgb; }
void PresentationSpace::SetBackColor(long colourIndex) { m_backColor = ColourFromIndex(colourIndex); }
void PresentationSpace::SetBackColor(const QColor& rgb) { m_backColor = rgb; }
void PresentationSpace::SetSmoothLines(bool on) { m_smoothLines = on; }
// A non-positive multiple falls back to the one-unit line.
void PresentationSpace::SetLineWidth(double multiple) { m_lineWidth = multiple > 0 ? multiple : 1.0; }

void PresentationSpace::SetTextAlignment(int horizontal, int vertical) {
  m_alignH = horizontal;
  m_alignV = vertical;
}

bool PresentationSpace::SetFont(std::string_view spec) {
  FontSpec parsed;
  // On a parse failure the current font is kept.
  if (!ParseFontSpec(spec, parsed)) return false;
  SetFont(FontFromSpec(parsed));
  return true;
}

void PresentationSpace::SetFont(const QFont& font) {
  m_font = font;
  ApplyFont();
}

void PresentationSpace::ApplyFont() {
  if (m_painter) m_painter->setFont(m_font);
}

// Converts the height in units to a pixel size and the width to a stretch percentage. For example,
// at scale 2 a 5-by-10 box gives pixel size 20 and stretch 50. The stretch is clamped to 1..4000,
// and a width of 0 or equal to the height means unstretched.
void PresentationSpace::SetCharBox(int width, int height) {
  if (height <= 0) return;
  m_font.setPixelSize(std::max(1, Round(height * m_scale)));
  if (width > 0 && width != height) {
    m_font.setStretch(std::clamp(width * 100 / height, 1, 4000));
  } else {
    m_font.setStretch(QFont::Unstretched);
  }
  ApplyFont();
}

// A point-sized font is converted through the device's logical DPI (96 without a device) at 72
// points per inch. For example, 12 pt at 96 DPI is 16 px, so the height is 16 at scale 1, and a
// stretch of 50 gives width 8.
void PresentationSpace::QueryCharBox(int& width, int& height) const {
  double em = 0;
  if (m_font.pixelSize() > 0) {
    em = m_font.pixelSize();
  } else {
    const double dpi = m_device ? m_device->logicalDpiY() : 96.0;
    em = m_font.pointSizeF() * dpi / 72.0;
  }
  height = Round(em / m_scale);
  const int stretch = m_font.stretch();
  width = stretch > 0 && stretch != QFont::Unstretched ? height * stretch / 100 : height;
}

FontMetrics PresentationSpace::QueryFontMetrics() const {
  const QFontMetricsF fm = m_device ? QFontMetricsF(m_font, m_device) : QFontMetricsF(m_font);
  FontMetrics metrics;
  metrics.maxAscender = Round(fm.ascent() / m_scale);
  metrics.maxDescender = Round(fm.descent() / m_scale);
  // The sum of the rounded parts keeps the baseline extent equal to ascender plus descender,
  // exactly as reported.
  metrics.maxBaselineExt = metrics.maxAscender + metrics.maxDescender;
  metrics.externalLeading = std::max(0, Round(fm.leading() / m_scale));
  metrics.averageCharWidth = std::max(1, Round(fm.averageCharWidth() / m_scale));
  int w = 0, h = 0;
  QueryCharBox(w, h);
  metrics.emHeight = h;
  return metrics;
}

int PresentationSpace::TextWidth(std::string_view text) const {
  const QFontMetricsF fm = m_device ? QFontMetricsF(m_font, m_device) : QFontMetricsF(m_font);
  return Round(fm.horizontalAdvance(ToQt(text)) / m_scale);
}

// Both corners are inclusive cells and may be given in any order. At height 100 and scale 1,
// a=(2,3) and b=(5,1) give QRectF(2, 96, 4, 3).
QRectF PresentationSpace::CellBox(Point a, Point b) const {
  const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  return QRectF(DX(left), DY(top), (right - left + 1) * m_scale, (top - bottom + 1) * m_scale);
}

QRectF PresentationSpace::DeviceRect(const Rect& rect) const {
  // A Rect's top edge lies outside it, so the device top is the top edge of row yTop - 1. At
  // height 100, yTop 10 gives DY(9) = 90.
  return QRectF(DX(rect.xLeft), DY(rect.yTop - 1), rect.Width() * m_scale, rect.Height() * m_scale);
}

bool PresentationSpace::Line(Point to) {
  const Point from = m_position;
  // The position moves before the painter check, so a measuring space still tracks it.
  m_position = to;
  if (!m_painter) return false;
  // The thickness is rounded to whole units with a minimum of 1, so 2.4 becomes 2.
  const double thickness = std::max(1.0, std::round(m_lineWidth)) ;
  if (from.x == to.x || from.y == to.y) {
    // Straight lines are filled cell strips: exact on every device.
    QRectF strip = CellBox(from, to);
    // The extra thickness is split across the line. A horizontal line of thickness 3 at scale 1
    // grows one cell up and one down. A single point meets both tests and grows both ways.
    if (thickness > 1) {
      const double extra = (thickness - 1) * m_scale;
      if (from.y == to.y) strip.adjust(0, -extra / 2, 0, extra / 2);
      if (from.x == to.x) strip.adjust(-extra / 2, 0, extra / 2, 0);
    }
    m_painter->fillRect(strip, m_color);
    return true;
  }
  QPen pen(m_color);
  pen.setWidthF(thickness * m_scale);
  pen.setCapStyle(Qt::SquareCap);
  // save and restore keep the pen and the antialiasing hint from lasting past this call.
  m_painter->save();
  m_painter->setPen(pen);
  double half = 0.0;
  if (m_smoothLines) {
    // Smoothed, the line runs through the centres of its end cells: no pixel it touches lies
    // more than one pixel from where the aliased line would put it.
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    half = m_scale / 2;
  } else {
    // On a pixel device aliased lines with square caps cover both end pixels when drawn between
    // the pixels' own coordinates; on a finer device the line runs through the unit cells' centres.
    half = m_scale > 1.5 ? m_scale / 2 : 0.0;
  }
  m_painter->drawLine(QPointF(DX(from.x) + half, DY(from.y) + half), QPointF(DX(to.x) + half, DY(to.y) + half));
  m_painter->restore();
  return true;
}

bool PresentationSpace::PolyLine(const std::vector<Point>& points) {
  bool ok = true;
  // Writing Line(p) before && ok means every segment is drawn even after an earlier one fails; the
  // result is false if any segment fails.
  for (const Point& p : points) ok = Line(p) && ok;
  return ok && m_painter != nullptr;
}

bool PresentationSpace::Box(Point corner, bool fill) {
  const Point start = m_position;
  m_position = corner;
  if (!m_painter) return false;
  if (fill) {
    m_painter->fillRect(CellBox(start, corner), m_color);
    return true;
  }
  const int left = std::min(start.x, corner.x), right = std::max(start.x, corner.x);
  const int bottom = std::min(start.y, corner.y), top = std::max(start.y, corner.y);
  // The outline is four filled strips, each t extra cells thick, grown inward. With width 3, t is
  // 2 and the top strip covers rows top-2..top.
  const int t = std::max(1, static_cast<int>(std::round(m_lineWidth))) - 1;
  m_painter->fillRect(CellBox({left, top - t}, {right, top}), m_color);
  m_painter->fillRect(CellBox({left, bottom}, {right, bottom + t}), m_color);
  m_painter->fillRect(CellBox({left, bottom}, {left + t, top}), m_color);
  m_painter->fillRect(CellBox({right - t, bottom}, {right, top}), m_color);
  return true;
}

bool PresentationSpace::FillRect(const Rect& rect, long colourIndex) {
  return FillRect(rect, ColourFromIndex(colourIndex));
}

bool PresentationSpace::FillRect(const Rect& rect, const QColor& colour) {
  if (!m_painter) return false;
  // An empty rectangle counts as success and draws nothing.
  if (rect.IsEmpty()) return true;
  m_painter->fillRect(DeviceRect(rect), colour);
  return true;
}

bool PresentationSpace::DrawBorder(const Rect& rect, int cx, int cy, const QColor& border, const QColor& interior,
                                   bool fillInterior) {
  if (!m_painter) return false;
  if (rect.IsEmpty()) return true;
  // Clamping keeps the border inside the rectangle. The interior is filled first and the side
  // strips overlap the top and bottom strips at the corners.
  cx = std::clamp(cx, 0, rect.Width());
  cy = std::clamp(cy, 0, rect.Height());
  if (fillInterior) FillRect({rect.xLeft + cx, rect.yBottom + cy, rect.xRight - cx, rect.yTop - cy}, interior);
  FillRect({rect.xLeft, rect.yBottom, rect.xRight, rect.yBottom + cy}, border);
  FillRect({rect.xLeft, rect.yTop - cy, rect.xRight, rect.yTop}, border);
  FillRect({rect.xLeft, rect.yBottom, rect.xLeft + cx, rect.yTop}, border);
  FillRect({rect.xRight - cx, rect.yBottom, rect.xRight, rect.yTop}, border);
  return true;
}

Point PresentationSpace::CharStringAt(Point at, std::string_view text) {
  const QString qtext = ToQt(text);
  const QFontMetricsF fm = m_device ? QFontMetricsF(m_font, m_device) : QFontMetricsF(m_font);
  const double width = fm.horizontalAdvance(qtext);
  double x = DX(at.x);
  int advance = Round(width / m_scale);
  // Widths are measured in device pixels. Centred text is centred on the middle of cell at.x and
  // the position advances by half its width; right-aligned text ends at the cell's right edge and
  // the position does not move.
  switch (m_alignH) {
    case TA_CENTER:
      x = DX(at.x) + m_scale / 2 - width / 2;
      advance = Round(width / 2 / m_scale);
      break;
    case TA_RIGHT:
      x = DX(at.x) + m_scale - width;
      advance = 0;
      break;
    default:
      break;
  }
  const double cellTop = DY(at.y);
  double baseline = cellTop + m_scale;  // glyphs stand on row at.y
  // TA_TOP puts the ascent at the cell's top, TA_BOTTOM puts the descent at its bottom, and
  // TA_HALF centres the glyph body on the cell. TA_BASE and the other values keep the bottom-edge
  // baseline.
  switch (m_alignV) {
    case TA_TOP: baseline = cellTop + fm.ascent(); break;
    case TA_BOTTOM: baseline = cellTop + m_scale - fm.descent(); break;
    case TA_HALF: baseline = cellTop + m_scale / 2 + (fm.ascent() - fm.descent()) / 2; break;
    default: break;
  }
  // The position is set before the painter check, so a measuring space still reports where the
  // text would end.
  m_position = {at.x + advance, at.y};
  if (!m_painter) return m_position;
  m_painter->setPen(m_color);
  m_painter->drawText(QPointF(x, baseline), qtext);
  return m_position;
}

// Works word by word. Each step measures the whole text up to the word's end with its trailing
// blanks dropped, so the spacing between words counts. When that is too wide, it returns the bytes
// through the previous word and its blanks. For example, if "ab cd" fits but "ab cd ef" does not,
// the result is 6; if the first word does not fit, it is 0.
size_t PresentationSpace::FittingPrefix(std::string_view text, double width) const {
  const QFontMetricsF fm = m_device ? QFontMetricsF(m_font, m_device) : QFontMetricsF(m_font);
  size_t used = 0;  // bytes taken so far, blanks after the last word included
  size_t pos = 0;
  while (pos < text.size()) {
    // Only reached at pos 0, because later line breaks are consumed below; a leading break uses
    // one byte.
    if (text[pos] == '\n') return pos + 1;
    size_t wordEnd = pos;
    while (wordEnd < text.size() && text[wordEnd] != ' ' && text[wordEnd] != '\n') ++wordEnd;
    std::string_view line = text.substr(0, wordEnd);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (fm.horizontalAdvance(ToQt(line)) > width) return used;
    size_t next = wordEnd;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    used = next;
    // A line break after the blanks ends the line and is counted in `used`.
    if (next > 0 && text[next - 1] == '\n') return used;
    pos = next;
  }
  return used;
}

int PresentationSpace::DrawText(const Rect& rect, std::string_view text, unsigned flags) {
  size_t used = text.size();
  std::string_view drawn = text;
  const QRectF box = DeviceRect(rect);
  // Without DT_WORDBREAK the whole text counts as used, however wide it is.
  if (flags & DT_WORDBREAK) {
    used = FittingPrefix(text, box.width());
    drawn = text.substr(0, used);
  }
  while (!drawn.empty() && (drawn.back() == ' ' || drawn.back() == '\n' || drawn.back() == '\r')) drawn.remove_suffix(1);
  // Without a painter the fitting count is still returned, so a measuring space can break lines.
  if (!m_painter) return static_cast<int>(used);
  if (flags & DT_ERASERECT) m_painter->fillRect(box, m_backColor);
  QString qtext = ToQt(drawn);
  if (flags & DT_MNEMONIC) qtext = WithoutMnemonic(qtext);
  // Qt::TextSingleLine draws any whitespace left inside the text, line breaks included, as spaces.
  int align = Qt::TextSingleLine;
  // DT_CENTER wins over DT_RIGHT, and DT_VCENTER wins over DT_BOTTOM, when both are set.
  align |= (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  align |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  m_painter->save();
  // Clipping to the box keeps text that is too long from spilling outside the rectangle.
  m_painter->setClipRect(box, Qt::IntersectClip);
  m_painter->setPen(m_color);
  m_painter->drawText(box, align, qtext);
  m_painter->restore();
  return static_cast<int>(used);
}

bool PresentationSpace::DrawBitmap(const QImage& image, Point at) {
  if (!m_painter || image.isNull()) return false;
  // The image's top row lies at.y + height - 1, so its lower left lands on `at`. At height 100, a
  // 10-pixel-high image at (0,0) gets a device top of 90. Each image pixel is scaled by m_scale.
  const QRectF target(DX(at.x), DY(at.y + image.height() - 1), image.width() * m_scale, image.height() * m_scale);
  m_painter->drawImage(target, image);
  return true;
}

bool PresentationSpace::DrawBitmap(const QPixmap& pixmap, Point at) {
  if (!m_painter || pixmap.isNull()) return false;
  const QRectF target(DX(at.x), DY(at.y + pixmap.height() - 1), pixmap.width() * m_scale, pixmap.height() * m_scale);
  m_painter->drawPixmap(target, pixmap, QRectF(pixmap.rect()));
  return true;
}

}  // namespace gw
