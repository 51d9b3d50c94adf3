// What the Configure System List dialog decides, without a window: the rows it loads from
// [System List], which row is selected first, what a changed description, a deletion and an
// addition do, and when and how the list is saved. CSystemListDlg (SystemListDlg.h) shows the
// rows in its container and calls these. GUI thread (plain data).
#pragma once

#include "client/config/ClientSettings.h"

#include <string>
#include <vector>

namespace gw {

class SystemListModel {
 public:
  // The rows of [System List] of `fileName`; the list counts as unchanged.
  void Load(const std::string& fileName);
  void SetRows(std::vector<SystemListEntry> rows);

  const std::vector<SystemListEntry>& Rows() const { return m_rows; }
  bool Modified() const { return m_modified; }

  // The row (0-based) to select when the dialog opens: with a selection text, the first row whose
  // System equals it regardless of ASCII letter case (-1 when none does); without one the first
  // row; -1 for an empty list.
  int InitialRow(const std::string* selection) const;

  // The user edited row `row`'s description: a different text replaces it and marks the list
  // changed. False for a row that does not exist.
  bool EditDescription(int row, const std::string& text);
  // Delete: removes the selected row (-1: the first row) and marks the list changed. Returns the
  // row to select next: the first, or -1 when the list is now empty (Delete is then disabled).
  // Nothing happens in an empty list.
  int Delete(int selectedRow);
  // A checked new entry is appended at the end and marks the list changed.
  void Append(SystemListEntry entry);

  // Only a changed list is written, as one replacement of [System List] numbered from 0.
  // True when nothing needed writing or the write succeeded.
  bool Save(const std::string& fileName) const;

 private:
  std::vector<SystemListEntry> m_rows;
  bool m_modified = false;
};

// The container's column widths: the visible width less 34 on screens wider than 800 pixels
// (less 22 otherwise); System gets a third of it, Description the rest less 1.
struct SystemListWidths {
  int system = 0;
  int description = 0;
  bool operator==(const SystemListWidths&) const = default;
};
SystemListWidths SystemListColumnWidths(int viewportWidth, int screenWidth);

}  // namespace gw
