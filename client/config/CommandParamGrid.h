// The parameter grid of the execute command dialog: one row per parameter of the chosen
// command, its columns "Description", "Value" (the one column edited in place; Enter on a row
// starts editing it), "Minimum", "Maximum", and two hidden ones, the parameter's slot and data
// type. The rows come from ExecuteCommandModel's ParameterRows.
//
// The dialog owns the grid and the grid's window; Attach binds them. GUI thread only.
#pragma once

#include "client/config/ExecuteCommandModel.h"
#include "client/framework/Container.h"

#include <memory>
#include <vector>

class QObject;

class CCommandParamGrid : public CContainer {
 public:
  CCommandParamGrid();
  ~CCommandParamGrid() override;

  // Binds the grid's window and takes its Enter key: Enter edits the row's value rather than
  // pressing the dialog's default button.
  int AttachGrid(QWidget* window);

  enum : int { kDescription = 1, kValue = 2, kMinimum = 3, kMaximum = 4, kSlot = 5, kDataType = 6 };

  void SetupColumns() override;
  // Only the Value column takes an edit.
  gw::MResult OnEditNotify(std::uint16_t code, gw::NotifyEdit* edit) override;

  // Shows `rows` (texts already translated) for command `command`.
  void ShowRows(int command, const std::vector<gw::ParameterRow>& rows);
  int Command() const { return m_nCommand; }
  // Each row's slot and the value it holds now.
  std::vector<gw::RowValue> Values() const;
  // Opens the Value cell of the selected row (the first row when none is) for editing.
  bool EditSelectedValue();

 private:
  int m_nCommand = 0;
  std::unique_ptr<QObject> m_enterKey;
};
