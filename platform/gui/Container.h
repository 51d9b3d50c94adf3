// The container control of a template ("container"): a details view (numbered columns with
// titles and attributes, rows of cells that hold a text, a number or a bitmap) or a tree view
// (records with a text under parent records). Records are QTreeWidgetItems and stay valid until
// removed. Columns and rows count from 1.
//
// Notifications to the owner (WM_CONTROL, mp2 a pointer to the struct, valid during the call):
//   CN_EMPHASIS   NotifyRecordEmphasis: a record was selected or lost its selection (also
//                 when the program selects it); the record losing it is reported first
//   CN_ENTER      NotifyRecordEnter: double click or Enter on a record. An owner that acts on
//                 Enter answers nonzero, and the key then stays with the container; otherwise
//                 it goes on to the dialog (its default push button). The Enter of an open
//                 editor ends the edit and goes no further
//   CN_CONTEXTMENU  mp2 the record under the pointer (may be null)
//   CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT  NotifyEdit: in-place editing of a cell. The new
//                 text replaces the cell's only when the owner answers CN_REALLOCPSZ with a
//                 nonzero value; CN_ENDEDIT then reports it standing in the cell (the owner may
//                 put the old text back with SetCell).
//   CN_SETFOCUS, CN_KILLFOCUS
// A cell is editable when its column lacks CFA_FIREADONLY, its record is not read-only
// (SetRecordReadOnly) and the container lacks the style "readonly"; a click on the selected
// cell opens the editor, and so does F2: on the current cell, or on the record's first editable
// cell when the current one is not; CloseEdit commits it.
// GUI thread only.
#pragma once

#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"

#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

namespace gw {

using ContainerRecord = QTreeWidgetItem;

// Column data and title attributes.
enum : unsigned {
  CFA_LEFT = 0x00000001,
  CFA_RIGHT = 0x00000002,
  CFA_CENTER = 0x00000004,
  CFA_TOP = 0x00000008,
  CFA_VCENTER = 0x00000010,
  CFA_BOTTOM = 0x00000020,
  CFA_INVISIBLE = 0x00000040,
  CFA_BITMAPORICON = 0x00000100,
  CFA_SEPARATOR = 0x00000200,      // a line right of the column
  CFA_HORZSEPARATOR = 0x00000400,  // a line under each cell (under the title, for a title)
  CFA_STRING = 0x00000800,
  CFA_FIREADONLY = 0x00008000,     // data: cells cannot be edited
  CFA_FITITLEREADONLY = 0x00010000,
  CFA_ULONG = 0x00020000,
};

// Record emphasis.
enum : unsigned {
  CRA_SELECTED = 0x00000001,
  CRA_SOURCE = 0x00004000,
};

class Container;

struct NotifyRecordEmphasis {
  Container* container = nullptr;
  ContainerRecord* record = nullptr;
  unsigned emphasis = CRA_SELECTED;  // which emphasis changed
  bool on = false;                   // whether the record has it now
};

struct NotifyRecordEnter {
  Container* container = nullptr;
  ContainerRecord* record = nullptr;
};

struct NotifyEdit {
  Container* container = nullptr;
  ContainerRecord* record = nullptr;
  int column = 0;       // 1-based
  std::string oldText;  // the cell's text when editing began
  std::string newText;  // the typed text (CN_REALLOCPSZ, CN_ENDEDIT)
};

// What a cell holds.
using CellValue = std::variant<std::monostate, std::string, long, QPixmap>;

class Container : public QTreeWidget {
 public:
  enum class View { Details, Tree };

  explicit Container(QWidget* parent, bool readOnly = false);
  ~Container() override;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  void SetView(View view);
  View CurrentView() const { return m_view; }
  void SetBitmapSize(int width, int height);

  // Columns.
  int ColumnCount() const { return columnCount(); }
  // Appends columns up to `count` (string data, left aligned, no title, automatic width).
  bool SetColumnCount(int count);
  bool SetColumnTitle(int column, std::string_view text);
  std::string ColumnTitle(int column) const;
  bool SetColumnTitleBitmap(int column, const QPixmap& bitmap);
  bool SetColumnWidth(int column, int pixels);  // 0: as wide as its contents
  int ColumnWidth(int column) const;
  // A wrapping column breaks the texts of its cells into lines at its width, and each row grows
  // to hold its cells' lines (rows are one line high while no column wraps).
  bool SetColumnWrapping(int column, bool wrap);
  bool IsColumnWrapping(int column) const;
  // The width a column needs to show `text` whole in one of its cells, margins included.
  int TextCellWidth(std::string_view text) const;
  bool SetColumnAttributes(int column, unsigned data, unsigned title);
  unsigned ColumnDataAttributes(int column) const;
  unsigned ColumnTitleAttributes(int column) const;

  // Rows of the details view (top-level records), in display order.
  int RowCount() const { return topLevelItemCount(); }
  // Inserts `count` empty rows before row `position` (past the last row: at the end); the
  // first new row, or null when count is 0.
  ContainerRecord* InsertRows(int count, int position);
  ContainerRecord* RowRecord(int row) const;       // null outside 1..RowCount()
  int RowOf(const ContainerRecord* record) const;  // 0 when not a row
  bool RemoveRows(int first, int last);
  bool RemoveRecord(ContainerRecord* record);      // with its children
  void RemoveAll();

  // Records of the tree view. `after` null inserts as the first child; the record's text is
  // its first column's.
  ContainerRecord* InsertRecord(ContainerRecord* parent, ContainerRecord* after, std::string_view text);
  ContainerRecord* AppendRecord(ContainerRecord* parent, std::string_view text);
  bool SetRecordText(ContainerRecord* record, std::string_view text);
  std::string RecordText(const ContainerRecord* record) const;
  bool Expand(ContainerRecord* record, bool expanded);
  // Whether `record` is a live record of this container; safe with a record already removed.
  bool Contains(const ContainerRecord* record) const;

  // Cells.
  bool SetCell(ContainerRecord* record, int column, const CellValue& value);
  CellValue Cell(const ContainerRecord* record, int column) const;
  std::string CellText(const ContainerRecord* record, int column) const;  // "" unless a text

  // Selection and emphasis.
  ContainerRecord* SelectedRecord() const;  // the first selected one, or null
  bool SelectRecord(ContainerRecord* record, bool select = true);
  // Selects the record once control returns to the event loop (if it still exists then).
  bool SelectRecordLater(ContainerRecord* record);
  bool SetSourceEmphasis(ContainerRecord* record, bool on);
  bool HasSourceEmphasis(const ContainerRecord* record) const;

  // Sorts the top-level records (and each record's children) with `compare` (<0, 0, >0); the
  // order of equal records is kept.
  void Sort(const std::function<int(const ContainerRecord*, const ContainerRecord*)>& compare);

  // While held, changes are not drawn and cells set meanwhile are not announced one by one;
  // releasing announces them at once and redraws once.
  void HoldRedraw(bool hold);
  bool IsRedrawHeld() const { return m_held; }
  // The visible area of the records, in the container's window coordinates.
  Rect QueryViewportRect() const;

  // A read-only record's cells cannot be edited, whatever their columns allow.
  bool SetRecordReadOnly(ContainerRecord* record, bool readOnly);
  bool IsRecordReadOnly(const ContainerRecord* record) const;

  bool OpenEdit(ContainerRecord* record, int column);
  // Ends an open edit as if Enter were pressed; false when none is open.
  bool CloseEdit();
  bool IsEditing() const;

  // Used by the editing delegate.
  bool IsEditable(int column) const;
  bool IsEditable(const ContainerRecord* record, int column) const;
  void BeginEdit(ContainerRecord* record, int column);
  void CommitEdit(ContainerRecord* record, int column, const std::string& text);
  void EditorClosed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class Delegate;
  class Record;
  // Tells the view that a cell changed (at once, or on releasing a held redraw).
  void CellChanged(ContainerRecord* record, int column);
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  // The owner's answer.
  MResult NotifyEnter(ContainerRecord* record);
  // F2: the current cell's editor, else the first editable cell's of the current record.
  bool EditCurrentRecord();

  View m_view = View::Details;
  bool m_readOnly = false;
  bool m_held = false;
  bool m_changedWhileHeld = false;
  std::vector<unsigned> m_dataAttributes;
  std::vector<unsigned> m_titleAttributes;
  Delegate* m_delegate = nullptr;
  QPointer<QWidget> m_editor;
  std::string m_editOldText;
  std::unordered_set<const ContainerRecord*> m_records;  // every live record, for Contains
  std::unordered_set<int> m_wrapping;                    // 1-based numbers of wrapping columns
};

}  // namespace gw
