// LogTable: rows of cells that a log parser gathers on a retrieval's worker thread and a viewer
// then puts into its container on the GUI thread. A cell is a text or a lamp: the number of a
// category bitmap as CContainer::GetCategoryBitmap takes it (1 red, 2 yellow, 3 green or
// grey, 4 blue, 5 black, any other grey). Cells count from column 1, as the container's do.
//
// Every row lives in one shared buffer, each cell as its length (a variable-length number)
// and its bytes, so a month of data log (170,000 rows of two dozen cells) costs a few
// allocations in all and little more memory than its texts; cells are found by walking their
// row. A plain value: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct LogCell {
  bool isLamp = false;
  std::int32_t lamp = 0;  // the bitmap number of a lamp cell
  std::string_view text;  // the text of a text cell; valid until the table changes
};

class LogTable {
 public:
  // Starts a new row; the cells added next belong to it.
  void AddRow();
  void AddText(std::string_view text);
  void AddLamp(std::int32_t lamp);

  std::size_t RowCount() const { return m_rowStarts.size(); }
  bool Empty() const { return m_rowStarts.empty(); }
  // The number of cells of row `row` (0-based).
  std::size_t CellCount(std::size_t row) const;
  // Cell `column` (1-based) of row `row` (0-based); an empty text beyond the row's cells.
  LogCell Cell(std::size_t row, std::size_t column) const;
  // Every cell of row `row` in column order, to `visit(column, cell)`.
  template <class Visit>
  void ForEachCell(std::size_t row, Visit visit) const;
  // The texts of a row joined by "|", lamps as "#<n>": for tests and golden files.
  std::string RowText(std::size_t row) const;

  void Clear();
  // Moves the rows out, leaving this table empty.
  LogTable Take();

 private:
  // The cell that starts at `at` of the buffer; `at` moves behind it.
  LogCell ReadCell(std::size_t& at) const;
  void AddNumber(std::uint64_t value);
  std::size_t RowEnd(std::size_t row) const;

  std::string m_bytes;
  std::vector<std::size_t> m_rowStarts;  // where each row's first cell begins
};

template <class Visit>
void LogTable::ForEachCell(std::size_t row, Visit visit) const {
  if (row >= m_rowStarts.size()) return;
  const std::size_t end = RowEnd(row);
  std::size_t column = 0;
  for (std::size_t at = m_rowStarts[row]; at < end;) visit(++column, ReadCell(at));
}

}  // namespace gw
