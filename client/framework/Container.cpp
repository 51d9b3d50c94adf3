/*
 * Wraps a platform container control as a table numbered from 1, and prints it. Every operation
 * first looks the control up through Control(), which yields null before Attach or once the window
 * is gone, so calls then do nothing; row operations also go through Record(row), and a null record
 * ends the call. Attach loads the bitmaps in kBitmapIds order into m_bitmaps, and Bitmap relies on
 * that order to find them by position. Printing is in two steps: TakePrintSnapshot copies the
 * titles and the printable columns' texts on the GUI thread, and PrintPage lays out only that
 * copy.
 */
#include "client/framework/Container.h"

#include "client/framework/ControlBinding.h"
#include "client/framework/PrintJob.h"
#include "platform/gui/Colours.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PresentationSpace.h"
#include "platform/gui/Resources.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <unordered_map>

using namespace gw;

namespace {

// The bitmaps, loaded in this order.
constexpr std::array<int, 8> kBitmapIds = {118, 120, 116, 125, 164, 128, 166, 174};
// The lamp that Bitmap falls back to for any id it cannot find.
constexpr int kGreyLamp = 128;

// Column attributes as created.
constexpr unsigned kDataAttributes = CFA_STRING | CFA_LEFT | CFA_BOTTOM | CFA_SEPARATOR | CFA_HORZSEPARATOR;
constexpr unsigned kTitleAttributes = CFA_LEFT | CFA_BOTTOM | CFA_FITITLEREADONLY;

// Printed page layout, in page units.
constexpr int kMargin = 40;         // from the page rectangle's edges, and around the title rule
// Added to each column's widest text when printing, so that neighbouring columns do not touch.
constexpr int kColumnPadding = 120;
constexpr int kCharBox = 160;       // 8 points in twips

// Gives the decimal digits for a number, and an empty text for a bitmap or an empty cell, which is
// why a printed bitmap cell shows nothing.
std::string CellString(const CellValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<long>(&value)) return std::to_string(*number);
  return {};
}

// Where text of the given attributes starts inside a column that begins at x and is `width` wide.
int AlignedX(unsigned attributes, int x, int width, PresentationSpace& ps) {
  // Also sets the presentation space's text alignment to match, so the caller draws right after
  // this call at the returned x; centred text is anchored at the column's middle and right-aligned
  // text at its right edge.
  if (attributes & CFA_CENTER) {
    ps.SetTextAlignment(TA_CENTER, TA_BASE);
    return x + width / 2;
  }
  if (attributes & CFA_RIGHT) {
    ps.SetTextAlignment(TA_RIGHT, TA_BASE);
    return x + width;
  }
  ps.SetTextAlignment(TA_LEFT, TA_BASE);
  return x;
}

}  // namespace

CContainer::CContainer() = default;

CContainer::~CContainer() {
  // Unbinds only while the window is still bound to this object, so a window that another
  // CContainer has since attached keeps that binding.
  if (m_window && ControlObject<CContainer>(m_window) == this) BindControlObject(m_window, nullptr);
}

// The QPointer turns null when the control is destroyed, and IsWindow screens it as well; every
// method treats null as not attached.
Container* CContainer::Control() const { return IsWindow(m_window) ? m_window.data() : nullptr; }

ContainerRecord* CContainer::Record(int row) const {
  Container* c = Control();
  return c ? c->RowRecord(row) : nullptr;
}

QWidget* CContainer::Window() const { return Control(); }

int CContainer::Attach(QWidget* window, RowCompare compare) {
  // Anything that is not a container control is refused before any state changes.
  auto* control = IsWindow(window) ? dynamic_cast<Container*>(window) : nullptr;
  if (!control) return 0;
  m_window = control;
  BindControlObject(control, this);
  // Cleared first so that, on a second Attach, each pixmap stays at the same position as its id in
  // kBitmapIds.
  m_bitmaps.clear();
  for (const int id : kBitmapIds) m_bitmaps.push_back(ProgramResources().Bitmap(id));
  SetWindowColour(control, ColourRole::Background, ColourFromIndex(SYSCLR_DIALOGBACKGROUND));
  // A selected row shows in the system's highlight colours, so that the user sees which row
  // is selected (its lamp keeps its own colour).
  SetWindowColour(control, ColourRole::HiliteBackground, ColourFromIndex(SYSCLR_HILITEBACKGROUND));
  SetWindowColour(control, ColourRole::HiliteForeground, ColourFromIndex(SYSCLR_HILITEFOREGROUND));
  m_compare = std::move(compare);
  control->SetView(Container::View::Details);
  control->SetBitmapSize(11, 11);
  return 1;
}

void CContainer::SetupColumns() {}

MResult CContainer::OnEditNotify(std::uint16_t code, NotifyEdit*) { return code == CN_REALLOCPSZ ? 1 : 0; }

void CContainer::SetColumns(int n) {
  Container* c = Control();
  if (!c || n <= 0) return;
  // Columns are numbered from 1, so the new ones start after the current count: with 3 columns and
  // n = 2, columns 4 and 5 are set up.
  const int first = c->ColumnCount() + 1;
  if (!c->SetColumnCount(c->ColumnCount() + n)) return;  // none can be made: nothing is added
  for (int column = first; column < first + n; ++column) {
    c->SetColumnAttributes(column, kDataAttributes, kTitleAttributes);
    c->SetColumnWidth(column, 0);
  }
  // Taken from the control rather than added up, so m_columns matches what the control really has.
  m_columns = c->ColumnCount();
}

void CContainer::SetColumnTitle(int column, const char* text) { SetColumnTitle(column, std::string(text ? text : "")); }

void CContainer::SetColumnTitle(int column, const std::string& text) {
  if (Container* c = Control()) c->SetColumnTitle(column, text);
}

void CContainer::SetColumnWidth(int first, int last, int width) {
  Container* c = Control();
  if (!c) return;
  // Clamped to the existing columns: first 5 and last 2, with 3 columns, set columns 2 and 3.
  const int from = std::max(1, std::min(first, last));
  const int to = std::min(m_columns, std::max(first, last));
  for (int column = from; column <= to; ++column) c->SetColumnWidth(column, width);
}

void CContainer::SetColumnWrapping(int column, bool wrap) {
  if (Container* c = Control()) c->SetColumnWrapping(column, wrap);
}

int CContainer::TextCellWidth(const std::string& text) const {
  const Container* c = Control();
  return c ? c->TextCellWidth(text) : 0;
}

void CContainer::SetAttributes(int column, unsigned flags, int on, bool title) {
  Container* c = Control();
  if (!c || column < 1 || column > m_columns) return;
  // Both sets are read and written back together because the control sets them in one call; only
  // the one that `changed` refers to is altered.
  unsigned data = c->ColumnDataAttributes(column);
  unsigned titles = c->ColumnTitleAttributes(column);
  unsigned& changed = title ? titles : data;
  changed = on ? (changed | flags) : (changed & ~flags);
  c->SetColumnAttributes(column, data, titles);
}

void CContainer::SetColumnDataAttributes(int column, unsigned flags, int on) { SetAttributes(column, flags, on, false); }

void CContainer::SetColumnTitleAttributes(int column, unsigned flags, int on) { SetAttributes(column, flags, on, true); }

void CContainer::QueryViewportRect(Rect& rect) const {
  Container* c = Control();
  rect = c ? c->QueryViewportRect() : Rect{};
}

void CContainer::SetRecordCount(int n) {
  Container* c = Control();
  if (!c) return;
  if (n == 0) {
    if (c->RowCount() > 0) RemoveRecords(1, c->RowCount());
    return;
  }
  // New rows go after the last one.
  if (n > c->RowCount()) c->InsertRows(n - c->RowCount(), c->RowCount() + 1);
}

void CContainer::InsertRecords(int count, int position) {
  Container* c = Control();
  if (!c || count <= 0) return;
  c->InsertRows(count, std::max(1, position));
}

void CContainer::RemoveRecords(int first, int last) {
  Container* c = Control();
  if (!c || first < 1 || last < first) return;
  c->RemoveRows(first, std::min(last, c->RowCount()));  // holds the redraw while it works
}

int CContainer::GetRecordCount() const {
  Container* c = Control();
  return c ? c->RowCount() : 0;
}

void CContainer::SetCellText(int column, int row, const char* text) {
  // A null pointer becomes an empty value, which clears the cell.
  SetCellText(column, row, text ? CellValue(std::string(text)) : CellValue());
}

void CContainer::SetCellText(int column, int row, const std::string& text) { SetCellText(column, row, CellValue(text)); }

void CContainer::SetCellText(int column, int row, const CellValue& value) {
  ContainerRecord* record = Record(row);
  if (!record || column < 1 || column > m_columns) return;
  // Record found the row, so Control() is not null here.
  Control()->SetCell(record, column, value);
}

CellValue CContainer::GetCellValue(int row, int column) const {
  ContainerRecord* record = Record(row);
  if (!record || column < 1 || column > m_columns) return {};
  return Control()->Cell(record, column);
}

std::string CContainer::GetCellText(int row, int column) const { return CellString(GetCellValue(row, column)); }

int CContainer::GetSelectedRow(int& row) const {
  Container* c = Control();
  // Only a row number above 0 counts as a selection; RowOf's answer is passed back as the row
  // either way.
  row = c ? c->RowOf(c->SelectedRecord()) : 0;
  return row > 0 ? 1 : 0;
}

void CContainer::SelectRow(int row) {
  if (ContainerRecord* record = Record(row)) Control()->SelectRecord(record, true);
}

void CContainer::SetRowSourceEmphasis(int row, int on) {
  if (ContainerRecord* record = Record(row)) Control()->SetSourceEmphasis(record, on != 0);
}

void CContainer::HoldRedraw(int on) {
  // Stored as 0 or 1 for IsRedrawHeld, whatever nonzero value was passed.
  m_holdRedraw = on ? 1 : 0;
  if (Container* c = Control()) c->HoldRedraw(on != 0);
}

void CContainer::SortRows(const RowCompare& compare) {
  // An empty `compare` falls back to the one from Attach; with neither, nothing is sorted.
  const RowCompare& use = compare ? compare : m_compare;
  Container* c = Control();
  if (!use || !c) return;
  // The order is found while the rows stand where they are (the comparison reads them by
  // number); the control then only moves them into it.
  std::vector<int> order(static_cast<size_t>(c->RowCount()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
  // stable_sort keeps equal rows in their current order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return use(*this, a, b) < 0; });
  std::unordered_map<const ContainerRecord*, size_t> place;
  // Maps each row's record to its target position. If the order comes out 3, 1, 2, row 3's record
  // gets 0, row 1's gets 1 and row 2's gets 2. The control's sort then compares only those
  // positions, so it never calls the owner's comparison while rows move.
  for (size_t i = 0; i < order.size(); ++i) place[c->RowRecord(order[i])] = i;
  c->Sort([&](const ContainerRecord* a, const ContainerRecord* b) {
    const size_t pa = place.at(a), pb = place.at(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
  });
}

const QPixmap& CContainer::Bitmap(int resourceId) const {
  static const QPixmap none;
  // m_bitmaps holds the pixmap of kBitmapIds[i] at index i, because Attach loads them in that
  // order.
  for (size_t i = 0; i < m_bitmaps.size(); ++i) {
    if (kBitmapIds[i] == resourceId) return m_bitmaps[i];
  }
  // An unknown id gets the grey lamp. The grey lamp itself, or any id before Attach, gets an empty
  // pixmap, which also ends the recursion.
  return resourceId == kGreyLamp || m_bitmaps.empty() ? none : Bitmap(kGreyLamp);
}

const QPixmap& CContainer::GetCategoryBitmap(int category, int flag) const {
  switch (category) {
    case 1: return Bitmap(116);
    case 2: return Bitmap(120);
    case 3: return Bitmap(flag == 1 ? 118 : kGreyLamp);
    case 4: return Bitmap(125);
    case 5: return Bitmap(164);
    default: return Bitmap(kGreyLamp);
  }
}

void CContainer::SetPrintTitles(const std::string& first, const std::string& second) {
  m_title1 = first;
  m_title2 = second;
}

void CContainer::TakePrintSnapshot() {
  // A fresh snapshot replaces any earlier one, so a print shows the table as it stood at this
  // call; without a control it holds only the titles and no rows.
  auto snapshot = std::make_unique<PrintSnapshot>();
  snapshot->title1 = m_title1;
  snapshot->title2 = m_title2;
  if (Container* c = Control()) {
    snapshot->rows = c->RowCount();
    for (int column = 1; column <= m_columns; ++column) {
      PrintColumn printed;
      printed.dataAttributes = c->ColumnDataAttributes(column);
      printed.titleAttributes = c->ColumnTitleAttributes(column);
      // Hidden and bitmap columns print nothing; neither does a column whose title is a
      // picture (its cells are not printed either), so it takes no room on the page.
      if (printed.dataAttributes & (CFA_INVISIBLE | CFA_BITMAPORICON)) continue;
      if (printed.titleAttributes & CFA_BITMAPORICON) continue;
      printed.title = c->ColumnTitle(column);
      printed.cells.reserve(static_cast<size_t>(snapshot->rows));
      // Stored as text through GetCellText, so numbers print as digits and the print thread never
      // reads the control.
      for (int row = 1; row <= snapshot->rows; ++row) printed.cells.push_back(GetCellText(row, column));
      snapshot->columns.push_back(std::move(printed));
    }
  }
  m_snapshot = std::move(snapshot);
}

void CContainer::PrintPage(PresentationSpace& ps, const Rect& page) {
  if (!m_snapshot) return;
  const PrintSnapshot& s = *m_snapshot;
  ps.SetFont("8.Helvetica");
  ps.SetCharBox(kCharBox, kCharBox);
  ps.SetColor(CLR_BLACK);
  const FontMetrics metrics = ps.QueryFontMetrics();
  // Kept at least 1 so that each printed line moves y down.
  const int lineHeight = std::max(1, metrics.externalLeading + metrics.maxBaselineExt);
  const int left = page.xLeft + kMargin;
  const int right = page.xRight - kMargin;
  const int lowest = page.yBottom + kMargin;  // no line may end below this

  // The widest text of each column, measured once.
  std::vector<int> widths;
  for (const PrintColumn& column : s.columns) {
    int widest = ps.TextWidth(column.title);
    for (const std::string& cell : column.cells) widest = std::max(widest, ps.TextWidth(cell));
    widths.push_back(widest + kColumnPadding);
  }

  size_t firstColumn = 0;
  int firstRow = 1;
  // firstColumn and firstRow mark where each page resumes.
  for (bool firstPage = true;; firstPage = false) {
    if (!firstPage) {
      // A page break needs the job's device; without one the first page is all there is.
      if (!PrintJob() || !PrintJob()->NewFrame()) return;
    }
    // Page y grows upward, so drawing starts below the top margin and y falls line by line; each
    // text's baseline sits one ascender below y, so its tallest glyph reaches y.
    int y = page.yTop - kMargin;
    const bool titled = !s.title1.empty() || !s.title2.empty();
    for (const std::string* title : {&s.title1, &s.title2}) {
      if (title->empty()) continue;
      ps.SetTextAlignment(TA_CENTER, TA_BASE);
      ps.CharStringAt({(left + right) / 2, y - metrics.maxAscender}, *title);
      y -= lineHeight;
    }
    // A blank line separates the titles from the column headings.
    if (titled) y -= lineHeight;
    const int columnsTop = y;

    int x = left;
    size_t column = firstColumn;
    int lastRow = firstRow - 1;
    // Columns are placed left to right; the first one on a page always prints, and the others
    // print only while they fit before the right margin.
    for (; column < s.columns.size(); ++column) {
      const PrintColumn& c = s.columns[column];
      const int width = widths[column];
      const bool pageFirst = column == firstColumn;
      if (!pageFirst && x + width > right) break;  // the next page starts with this column
      // A column too wide for an empty page prints cut off at the margin rather than moving on
      // to a next page where it would not fit either.
      QPainter* painter = ps.Painter();
      const bool clip = pageFirst && x + width > right && painter;
      if (clip) {
        painter->save();
        // The clip rectangle is the printable width in page units, converted into the painter's
        // device coordinates.
        painter->setClipRect(ps.DeviceRect({left, page.yBottom, right, page.yTop}));
      }
      y = columnsTop;
      ps.CharStringAt({AlignedX(c.titleAttributes, x, width, ps), y - metrics.maxAscender}, c.title);
      y -= lineHeight + kMargin;
      // The rule under the headings is drawn once per page, across the full printable width.
      if (pageFirst) {
        ps.Move({left, y});
        ps.Line({right, y});
      }
      y -= kMargin;
      int row = firstRow;
      // At least one row per page, so that a page too short for a line still moves on.
      for (; row <= s.rows && (row == firstRow || y - lineHeight >= lowest); ++row) {
        const std::string& text = c.cells[static_cast<size_t>(row - 1)];
        if (!text.empty()) ps.CharStringAt({AlignedX(c.dataAttributes, x, width, ps), y - metrics.maxAscender}, text);
        y -= lineHeight;
      }
      lastRow = row - 1;
      if (clip) painter->restore();
      x += width;
    }

    // Example: with 5 columns of which 3 fit, 100 rows and 40 rows to a page, page 1 prints
    // columns 1 to 3 with rows 1 to 40. Page 2 prints columns 4 and 5 with the same rows, and page
    // 3 prints columns 1 to 3 with rows 41 to 80, and so on.
    if (column < s.columns.size()) {
      firstColumn = column;  // same rows, the columns that did not fit
    } else if (!s.columns.empty() && lastRow < s.rows) {
      firstColumn = 0;
      firstRow = lastRow + 1;
    } else {
      // Either every column and row has printed, or there are no columns at all; printing ends
      // after the page just drawn.
      return;
    }
  }
}
