// CContainer: a container control of a client dialog used as a simple table in details view:
// numbered columns and rows (both from 1), each cell a text, a number or a bitmap. It knows the
// eight lamp and mark bitmaps of the client's lists, sorts its rows with a comparison of the
// owner's, and prints itself (CPrintable): its two print titles at the top of each page, then
// its visible text columns, page after page.
//
// Ownership: the dialog owns the control window, the owner of this object owns the object;
// Attach binds them (window word 0) and the destructor unbinds. Every operation is a no-op
// until Attach, and after the window is gone.
// Threads: GUI thread only, except PrintPage, which the print job calls on its own thread with
// the copy TakePrintSnapshot made; the rows may change meanwhile without touching the print.
// In-place editing: the owner dialog passes its container's edit notifications (CN_BEGINEDIT,
// CN_REALLOCPSZ, CN_ENDEDIT) to OnEditNotify and returns its answer.
#pragma once

#include "client/framework/Printable.h"
#include "platform/gui/Container.h"
#include "platform/gui/Message.h"

#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CContainer : public CPrintable {
 public:
  // Compares two rows by their 1-based numbers (as they stand when sorting starts): negative
  // when rowA goes first, 0 when equal, positive when rowB goes first.
  using RowCompare = std::function<int(const CContainer& container, int rowA, int rowB)>;

  CContainer();
  ~CContainer() override;

  // Binds the container control `window`, loads the bitmaps, sets the colours (a selected row
  // in the highlight colours), details view with 11 x 11 bitmaps; `compare` (may be empty) is the
  // comparison SortRows uses by default. 1 on success, 0 when `window` is no container.
  int Attach(QWidget* window, RowCompare compare);
  QWidget* Window() const;

  // Hooks for subclasses: the columns' set-up, and in-place editing. The default edit handler
  // accepts the typed text (answers 1 to CN_REALLOCPSZ, 0 to everything else).
  virtual void SetupColumns();
  virtual gw::MResult OnEditNotify(std::uint16_t code, gw::NotifyEdit* edit);

  // Appends n columns: text data, left and bottom aligned, with both separators; title left
  // and bottom aligned and read-only, no title, automatic width. Column i shows cell i.
  void SetColumns(int n);
  int GetColumnCount() const { return m_columns; }
  void SetColumnTitle(int column, const char* text);
  void SetColumnTitle(int column, const std::string& text);
  // Every column from the smaller to the larger of first and last (0: automatic width).
  void SetColumnWidth(int first, int last, int width);
  // Whether a column breaks its cells' texts into lines at its width, its rows growing to hold them.
  void SetColumnWrapping(int column, bool wrap);
  // The width a column needs to show `text` whole in a cell (0 until attached).
  int TextCellWidth(const std::string& text) const;
  // Sets (on nonzero) or clears the CFA_* bits of a column's data or title attributes.
  void SetColumnDataAttributes(int column, unsigned flags, int on);
  void SetColumnTitleAttributes(int column, unsigned flags, int on);
  void QueryViewportRect(gw::Rect& rect) const;

  // 0 removes every row; a larger n appends empty rows; a smaller nonzero n changes nothing.
  void SetRecordCount(int n);
  // Inserts `count` empty rows before row `position` (1 or less: at the top; past the last row:
  // at the end).
  void InsertRecords(int count, int position);
  // Removes rows first to last (as many as there are), redrawing once.
  void RemoveRecords(int first, int last);
  int GetRecordCount() const;

  // Column first, then row. A text is copied (null empties the cell); a number or a bitmap is
  // kept as it is. A plain 0 reads as a null text: pass 0L for the number zero.
  void SetCellText(int column, int row, const char* text);
  void SetCellText(int column, int row, const std::string& text);
  void SetCellText(int column, int row, const gw::CellValue& value);
  // Row first, then column: the cell's value (empty outside the table), or its text ("" for an
  // empty or bitmap cell, the decimal digits of a number).
  gw::CellValue GetCellValue(int row, int column) const;
  std::string GetCellText(int row, int column) const;

  // 1 and the first selected row, or 0 and row 0 when none is selected.
  int GetSelectedRow(int& row) const;
  void SelectRow(int row);
  void SetRowSourceEmphasis(int row, int on);
  // While on, changes are not drawn; turning it off redraws everything once.
  void HoldRedraw(int on);
  int IsRedrawHeld() const { return m_holdRedraw; }
  // Sorts the rows with `compare`, or the one given to Attach; equal rows keep their order and
  // the selected row stays selected.
  void SortRows(const RowCompare& compare = {});

  // The lamp of an event category: 1 red, 2 yellow, 3 green when flag is 1 (grey otherwise),
  // 4 blue, 5 black, anything else grey. Null until Attach.
  const QPixmap& GetCategoryBitmap(int category, int flag) const;
  // The bitmaps by resource id: 116, 118, 120, 125, 128, 164, 166 (check mark), 174 (blank).
  const QPixmap& Bitmap(int resourceId) const;

  // The two lines printed at the top of each page (empty lines are left out).
  void SetPrintTitles(const std::string& first, const std::string& second);

  void TakePrintSnapshot() override;
  void PrintPage(gw::PresentationSpace& ps, const gw::Rect& page) override;

 private:
  struct PrintColumn {
    std::string title;
    unsigned titleAttributes = 0;
    unsigned dataAttributes = 0;
    std::vector<std::string> cells;
  };
  struct PrintSnapshot {
    std::string title1, title2;
    std::vector<PrintColumn> columns;  // only those that print
    int rows = 0;
  };

  gw::Container* Control() const;
  gw::ContainerRecord* Record(int row) const;
  void SetAttributes(int column, unsigned flags, int on, bool title);

  QPointer<gw::Container> m_window;
  int m_columns = 0;
  std::vector<QPixmap> m_bitmaps;  // loaded by Attach (no pixmap may exist before the application)
  int m_holdRedraw = 0;
  RowCompare m_compare;
  std::string m_title1, m_title2;
  std::unique_ptr<PrintSnapshot> m_snapshot;
};
