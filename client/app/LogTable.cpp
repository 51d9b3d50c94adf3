/*
 * Writers append cells to the last row, starting one if there is none. Readers decode every cell
 * they pass from the row's start, so Cell and CellCount each cost a walk of the row.
 */
#include "LogTable.h"

#include <utility>

namespace gw {

// A cell: the number (length << 1) followed by the text, or (lamp << 1) | 1 for a lamp; the
// number in 7-bit groups, low group first, the high bit set on all groups but the last.

void LogTable::AddNumber(std::uint64_t value) {
  // A 200-byte text stores 400 = 0x190 as 0x90, which is the low seven bits 0x10 with the
  // continuation bit set, followed by 0x03.
  while (value >= 0x80) {
    m_bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  m_bytes.push_back(static_cast<char>(value));
}

void LogTable::AddRow() { m_rowStarts.push_back(m_bytes.size()); }

void LogTable::AddText(std::string_view text) {
  if (m_rowStarts.empty()) AddRow();
  AddNumber(static_cast<std::uint64_t>(text.size()) << 1);
  m_bytes.append(text);
}

void LogTable::AddLamp(std::int32_t lamp) {
  if (m_rowStarts.empty()) AddRow();
  // A negative lamp is stored as 0, which keeps the shifted value unsigned and non-negative when
  // decoded.
  AddNumber((static_cast<std::uint64_t>(lamp < 0 ? 0 : lamp) << 1) | 1);
}

std::size_t LogTable::RowEnd(std::size_t row) const {
  return row + 1 < m_rowStarts.size() ? m_rowStarts[row + 1] : m_bytes.size();
}

LogCell LogTable::ReadCell(std::size_t& at) const {
  std::uint64_t value = 0;
  for (int shift = 0; at < m_bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(m_bytes[at++]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  LogCell cell;
  if (value & 1) {
    cell.isLamp = true;
    cell.lamp = static_cast<std::int32_t>(value >> 1);
    return cell;
  }
  const std::size_t length = static_cast<std::size_t>(value >> 1);
  cell.text = std::string_view(m_bytes).substr(at, length);
  at += length;
  return cell;
}

std::size_t LogTable::CellCount(std::size_t row) const {
  std::size_t count = 0;
  ForEachCell(row, [&](std::size_t, const LogCell&) { ++count; });
  return count;
}

LogCell LogTable::Cell(std::size_t row, std::size_t column) const {
  LogCell found;
  ForEachCell(row, [&](std::size_t at, const LogCell& cell) {
    // The walk goes on past a match, and a row that is too short leaves the default empty text
    // cell.
    if (at == column) found = cell;
  });
  return found;
}

std::string LogTable::RowText(std::size_t row) const {
  std::string text;
  ForEachCell(row, [&](std::size_t column, const LogCell& cell) {
    // Columns count from 1, so the separator goes before every cell except the first.
    if (column > 1) text += '|';
    if (cell.isLamp) {
      text += '#' + std::to_string(cell.lamp);
    } else {
      text += cell.text;
    }
  });
  return text;
}

void LogTable::Clear() {
  m_bytes.clear();
  m_rowStarts.clear();
}

LogTable LogTable::Take() {
  // A moved-from table is valid but in an unspecified state; Clear makes it definitely empty.
  LogTable taken = std::move(*this);
  Clear();
  return taken;
}

}  // namespace gw
