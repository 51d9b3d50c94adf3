/*
 * Holds the dialog's rows and a modified flag: loading clears the flag, and every edit, deletion
 * or addition that changes a row sets it. Save writes only when the flag is set.
 */
#include "SystemListModel.h"

#include "common/AsciiText.h"

#include <utility>

namespace gw {

void SystemListModel::Load(const std::string& fileName) { SetRows(ReadSystemList(fileName)); }

void SystemListModel::SetRows(std::vector<SystemListEntry> rows) {
  m_rows = std::move(rows);
  m_modified = false;
}

int SystemListModel::InitialRow(const std::string* selection) const {
  if (m_rows.empty()) return -1;
  if (!selection) return 0;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    if (SameKey(m_rows[i].system, *selection)) return static_cast<int>(i);
  }
  return -1;
}

bool SystemListModel::EditDescription(int row, const std::string& text) {
  if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) return false;
  std::string& description = m_rows[static_cast<std::size_t>(row)].description;
  if (description != text) {
    description = text;
    m_modified = true;
  }
  return true;
}

int SystemListModel::Delete(int selectedRow) {
  if (m_rows.empty()) return -1;
  const std::size_t row =
      selectedRow >= 0 && static_cast<std::size_t>(selectedRow) < m_rows.size() ? static_cast<std::size_t>(selectedRow) : 0;
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row));
  m_modified = true;
  return m_rows.empty() ? -1 : 0;
}

void SystemListModel::Append(SystemListEntry entry) {
  m_rows.push_back(std::move(entry));
  m_modified = true;
}

bool SystemListModel::Save(const std::string& fileName) const {
  if (!m_modified) return true;
  // WriteSystemList returning 0 is taken as a failed write.
  return WriteSystemList(fileName, m_rows) != 0;
}

// Traced: viewport 400 on a screen 1024 wide gives width 366, System 122 and Description 243.
SystemListWidths SystemListColumnWidths(int viewportWidth, int screenWidth) {
  const int width = viewportWidth - (screenWidth > 800 ? 34 : 22);
  const int system = width / 3;
  return {system, width - system - 1};
}

}  // namespace gw
