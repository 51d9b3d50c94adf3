// LogTable: rows of cells that a log parser gathers on a retrieval's worker thread and a viewer
// then puts into its container on the GUI thread. A cell is a text or a lamp: the number of a
// category bitmap as CContainer::GetCategoryBitmap takes it (1 red, 2 yellow, 3 green or
// grey, 4 blue, 5 black, any other grey). Cells count from column 1, as the container's do.
//
// The texts of every row share one buffer, so a table of a month of log lines costs a few
// allocations in all rather than some per row. A plain value: one thread at a time.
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
  // The texts of a row joined by "|", lamps as "#<n>": for tests and golden files.
  std::string RowText(std::size_t row) const;

  void Clear();
  // Moves the rows out, leaving this table empty.
  LogTable Take();

 private:
  struct StoredCell {
    std::size_t offset = 0;
    std::uint32_t length = 0;  // a longer text (only a damaged file holds one) is cut
    std::int32_t lamp = -1;  // -1 for a text
  };

  std::string m_text;
  std::vector<StoredCell> m_cells;
  std::vector<std::size_t> m_rowStarts;  // index of each row's first cell
};

}  // namespace gw
