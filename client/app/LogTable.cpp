#include "LogTable.h"

#include <cstdint>
#include <utility>

namespace gw {

void LogTable::AddRow() { m_rowStarts.push_back(m_cells.size()); }

void LogTable::AddText(std::string_view text) {
  if (m_rowStarts.empty()) AddRow();
  if (text.size() > UINT32_MAX) text = text.substr(0, UINT32_MAX);
  StoredCell cell;
  cell.offset = m_text.size();
  cell.length = static_cast<std::uint32_t>(text.size());
  m_text.append(text);
  m_cells.push_back(cell);
}

void LogTable::AddLamp(std::int32_t lamp) {
  if (m_rowStarts.empty()) AddRow();
  StoredCell cell;
  cell.lamp = lamp < 0 ? 0 : lamp;
  m_cells.push_back(cell);
}

std::size_t LogTable::CellCount(std::size_t row) const {
  if (row >= m_rowStarts.size()) return 0;
  const std::size_t end = row + 1 < m_rowStarts.size() ? m_rowStarts[row + 1] : m_cells.size();
  return end - m_rowStarts[row];
}

LogCell LogTable::Cell(std::size_t row, std::size_t column) const {
  LogCell cell;
  if (column == 0 || column > CellCount(row)) return cell;
  const StoredCell& stored = m_cells[m_rowStarts[row] + column - 1];
  if (stored.lamp >= 0) {
    cell.isLamp = true;
    cell.lamp = stored.lamp;
  } else {
    cell.text = std::string_view(m_text).substr(stored.offset, stored.length);
  }
  return cell;
}

std::string LogTable::RowText(std::size_t row) const {
  std::string text;
  for (std::size_t column = 1; column <= CellCount(row); ++column) {
    if (column > 1) text += '|';
    const LogCell cell = Cell(row, column);
    if (cell.isLamp) {
      text += '#' + std::to_string(cell.lamp);
    } else {
      text += cell.text;
    }
  }
  return text;
}

void LogTable::Clear() {
  m_text.clear();
  m_cells.clear();
  m_rowStarts.clear();
}

LogTable LogTable::Take() {
  LogTable taken = std::move(*this);
  Clear();
  return taken;
}

}  // namespace gw
