// The presentation space: drawing in window coordinates (origin bottom-left, y up) over a
// QPainter. This is the one place where y is turned around. A point names one unit cell
// (a pixel on a window or image); lines and boxes include both end points and both corners,
// while a Rect's right and top edges lie outside it. Units are device pixels on windows and
// images; a printed page works in twips or in arbitrary page units (see Printing.h).
//
// A space drawing on a widget exists only during its WM_PAINT (BeginPaint); one on a QImage or
// a printer may be used on any thread, one thread at a time. A space made from a font only
// measures: its drawing calls do nothing and return false (or 0).
#pragma once

#include "platform/gui/Geometry.h"

#include <QColor>
#include <QFont>
#include <QRectF>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPainter;
class QPaintDevice;
class QPixmap;

namespace gw {

// Text alignment of CharStringAt.
enum : int {
  TA_NORMAL_HORIZ = 1,  // left
  TA_LEFT = 2,
  TA_CENTER = 3,
  TA_RIGHT = 4,
  TA_STANDARD_HORIZ = 5,  // left
};
enum : int {
  TA_NORMAL_VERT = 1,  // baseline
  TA_TOP = 2,
  TA_HALF = 3,
  TA_BASE = 4,
  TA_BOTTOM = 5,
  TA_STANDARD_VERT = 6,  // baseline
};

// Flags of DrawText.
enum : unsigned {
  DT_LEFT = 0x0000,
  DT_TOP = 0x0000,
  DT_CENTER = 0x0100,
  DT_RIGHT = 0x0200,
  DT_VCENTER = 0x0400,
  DT_BOTTOM = 0x0800,
  DT_MNEMONIC = 0x2000,    // "~" marks a mnemonic and is not drawn
  DT_WORDBREAK = 0x4000,   // draw the words that fit on one line
  DT_ERASERECT = 0x8000,   // fill the rectangle with the back colour first
};

// In units.
struct FontMetrics {
  int maxBaselineExt = 0;    // ascender + descender
  int externalLeading = 0;
  int averageCharWidth = 0;
  int maxAscender = 0;
  int maxDescender = 0;
  int emHeight = 0;
};

class PresentationSpace {
 public:
  // Draws on an image or pixmap, one unit per pixel, with `font` (the application font when
  // none is given). Owns its painter.
  explicit PresentationSpace(QPaintDevice* device, const QFont& font = QFont());
  // Draws through an active painter over an area of width x height units, `scale` device
  // pixels per unit, with the painter's font. Does not own the painter.
  PresentationSpace(QPainter* painter, int widthUnits, int heightUnits, double scale = 1.0);
  // Measures with `font`; draws nothing.
  explicit PresentationSpace(const QFont& font);
  ~PresentationSpace();
  PresentationSpace(const PresentationSpace&) = delete;
  PresentationSpace& operator=(const PresentationSpace&) = delete;

  bool CanDraw() const { return m_painter != nullptr; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  double Scale() const { return m_scale; }
  QPainter* Painter() const { return m_painter; }

  // Attributes.
  void SetColor(long colourIndex);
  void SetColor(const QColor& rgb);
  QColor Color() const { return m_color; }
  void SetBackColor(long colourIndex);
  void SetBackColor(const QColor& rgb);
  QColor BackColor() const { return m_backColor; }
  // Line thickness as a multiple of the normal one-unit line.
  void SetLineWidth(double multiple);
  // Slanted lines drawn smoothed (anti-aliased) rather than stepped; horizontal and vertical
  // lines, boxes and fills stay exact cells either way. Off by default.
  void SetSmoothLines(bool on);
  bool SmoothLines() const { return m_smoothLines; }
  void SetTextAlignment(int horizontal, int vertical);
  // A font text such as "8.Helvetica"; false (font unchanged) when it cannot be read.
  bool SetFont(std::string_view spec);
  void SetFont(const QFont& font);
  QFont Font() const { return m_font; }
  // The character box of an outline font, in units (height is the em height).
  void SetCharBox(int width, int height);
  void QueryCharBox(int& width, int& height) const;
  FontMetrics QueryFontMetrics() const;
  // The advance width of `text` in units (where the next character would start).
  int TextWidth(std::string_view text) const;

  // The current position, used and moved by Line, PolyLine, Box and CharStringAt.
  void Move(Point p) { m_position = p; }
  Point CurrentPosition() const { return m_position; }
  // A line from the current position to `to`, both ends included; the position becomes `to`.
  bool Line(Point to);
  // Lines from the current position through each point in turn.
  bool PolyLine(const std::vector<Point>& points);
  // A box with corners at the current position and `corner`, both included: its outline in
  // the current colour and line width, or filled with the current colour.
  bool Box(Point corner, bool fill);
  // Fills a rectangle (right and top edges outside).
  bool FillRect(const Rect& rect, long colourIndex);
  bool FillRect(const Rect& rect, const QColor& colour);
  // A border cx wide at the left and right and cy high at the bottom and top, inside `rect`,
  // in `border`; with `fillInterior` the inside is filled with `interior`.
  bool DrawBorder(const Rect& rect, int cx, int cy, const QColor& border, const QColor& interior = {},
                  bool fillInterior = false);
  // Text at a point, aligned by the text alignment. Returns where the text leaves the current
  // position: the end of the drawn text (its right edge) at the reference height, which also
  // becomes the current position.
  Point CharStringAt(Point at, std::string_view text);
  // Text in a rectangle, aligned by DT_ flags, in the current colour. Without DT_WORDBREAK it
  // draws the whole text on one line; with it the words that fit in the width on one line.
  // Returns the number of bytes of `text` used (including the blanks after the last word and a
  // line break), 0 when not even the first word fits.
  int DrawText(const Rect& rect, std::string_view text, unsigned flags);
  // An image at its natural size (one unit per image pixel) with its lower-left corner at `at`.
  bool DrawBitmap(const QImage& image, Point at);
  bool DrawBitmap(const QPixmap& pixmap, Point at);

  // The device rectangle covering `rect` (for callers that draw with the painter directly).
  QRectF DeviceRect(const Rect& rect) const;

 private:
  double DX(int x) const { return x * m_scale; }
  // Device y of the top edge of unit row y.
  double DY(int y) const { return (m_height - 1 - y) * m_scale; }
  QRectF CellBox(Point a, Point b) const;
  void ApplyFont();
  // The prefix of `text` that fits `width` device pixels, for DT_WORDBREAK.
  size_t FittingPrefix(std::string_view text, double width) const;

  std::unique_ptr<QPainter> m_ownedPainter;
  QPainter* m_painter = nullptr;
  QPaintDevice* m_device = nullptr;
  int m_width = 0;
  int m_height = 0;
  double m_scale = 1.0;
  QFont m_font;
  QColor m_color{0, 0, 0};
  QColor m_backColor{255, 255, 255};
  double m_lineWidth = 1.0;
  bool m_smoothLines = false;
  int m_alignH = TA_NORMAL_HORIZ;
  int m_alignV = TA_NORMAL_VERT;
  Point m_position;
};

}  // namespace gw
