// What the variables grid of the main dialog (container 1033) shows and decides, without a
// window: its rows made from the variables of command type F, the check of a value typed into
// a cell, the dates shown again in another date format, the column widths, and the Default
// values the rows give at OK. setup/window/VariableGridDlg.h maps the container to these calls.
//
// A row has seven columns: 1 the translated name, 2 the value as shown and edited, 3 and 4 the
// minimum and maximum (integer and fixed-point variables with a number there), 5 the name, 6 the
// type as decimal, 7 the enumerated names (translated, one a line) or the loaded date as eight
// digits. One object per grid; GUI thread.
#pragma once

#include "setup/DriverConfigWriter.h"
#include "setup/VariableTable.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace gw::setup {

inline constexpr int kGridColumns = 7;

struct GridRow {
  std::array<std::string, kGridColumns> cells;  // column 1 first
  int type = VALUE_TYPE_TEXT;
  int decimals = 1;         // a fixed-point variable's
  bool readOnly = false;    // the installation date: shown, never edited
  std::string loadedValue;  // the Default as read
  std::string loadedText;   // column 2 as filled

  const std::string& Cell(int column) const { return cells[static_cast<std::size_t>(column - 1)]; }
};

struct GridColumnWidths {
  int description = 0;
  int value = 0;
  int minimum = 80;
  int maximum = 80;
};

struct CalendarDay {
  int year = 2000;
  int month = 1;
  int day = 1;
};

// The titles of columns 1 to 4, translated with the server language file.
std::array<std::string, 4> GridColumnTitles();

// The widths from the container's visible area: its width less 11 pixels for each of the four
// visible columns (17 on a screen wider than 800 pixels); Minimum and Maximum 80 each,
// Description two thirds of the rest (rounded down), Value the rest less one. None below 1.
GridColumnWidths ComputeGridColumnWidths(int viewportLeft, int viewportRight, int screenWidth);

class VariableGrid {
 public:
  // Removes every row; the grid is inactive until it is filled again.
  void Clear();
  // The rows of the variables of command type F of `table`, in table order; `today` stands in
  // for a date variable without a value. Marks the grid active.
  void Fill(const SetupVariableTable& table, const CalendarDay& today);

  // Shows every date row's loaded date in `format` (0 to 5; another index shows format 0 and
  // reads no typed date): a date typed into a row before is so replaced by the loaded one.
  void SetDateFormat(int format);
  int DateFormat() const { return m_dateFormat; }

  bool Active() const { return m_active; }
  void SetActive(bool active) { m_active = active; }

  const std::vector<GridRow>& Rows() const { return m_rows; }
  int RowCount() const { return static_cast<int>(m_rows.size()); }

  // What `text` typed into column 2 of row `row` (from 1) stands for: blanks trimmed; a number
  // of a fixed-point row rounded (half away from zero) to the row's decimals; an enumerated
  // name as the row lists it, whatever its letter case. Other text comes back as typed.
  std::string NormalValue(int row, const std::string& text) const;
  // The check of `text` (through NormalValue): the message that refuses it, or nullopt when it
  // is taken (always while inactive, or for a row that is none of the grid's).
  std::optional<std::string> CheckValue(int row, const std::string& text) const;
  // Column 2 of `row` becomes `text` (a NormalValue that CheckValue took).
  void SetValue(int row, const std::string& text);

  // What each row writes as its variable's Default line, in row order.
  std::vector<DefaultValue> DefaultValues() const;

 private:
  std::vector<GridRow> m_rows;
  bool m_active = false;
  int m_dateFormat = 0;
};

}  // namespace gw::setup
