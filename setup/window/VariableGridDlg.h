// The variables grid of the main dialog (container 1033): the variables of command type F of the
// loaded driver, one row each, with their values edited in place in the Value column, and at OK
// the values written as the Default lines of the driver configuration. What the grid shows,
// checks and writes comes from gw::setup::VariableGrid and DriverConfigWriter.h; this class maps
// the container and its edit notifications to those calls. CSetupDlg reaches it through
// SetupVariableGrid (SetupPlugins::grid).
//
// The container must outlive the calls made after Attach. GUI thread only.
#pragma once

#include "setup/VariableGrid.h"
#include "setup/VariableTable.h"
#include "setup/window/SetupPlugins.h"

#include <functional>
#include <memory>

namespace gw {
class Container;
struct NotifyEdit;
}  // namespace gw

class CVariableGrid : public SetupVariableGrid {
 public:
  // `today` gives the date a date variable without a value shows (the local date by default).
  explicit CVariableGrid(std::function<gw::setup::CalendarDay()> today = {});
  ~CVariableGrid() override;
  CVariableGrid(const CVariableGrid&) = delete;
  CVariableGrid& operator=(const CVariableGrid&) = delete;

  void Attach(QWidget* dialog, QWidget* container) override;
  void LoadVariables(const std::string& path) override;
  void Clear() override;
  void Refresh() override;
  void SetDateFormat(int format) override;
  bool IsEditing() const override;
  void CloseEdit() override;
  gw::MResult OnControl(std::uint16_t code, gw::MParam mp2) override;
  bool WriteDriverConfig(const std::string& stem, std::string& problem) override;
  void MarkNotLoaded() override;

  // The columns, their flags, widths and titles (once, at Attach).
  void SetupColumns();
  void SetColumnTitles();
  void FillVariableGrid();
  void ReformatDates();

  const gw::setup::VariableGrid& Grid() const { return m_grid; }
  const gw::setup::SetupVariableTable& Table() const { return *m_table; }

 private:
  // Puts the rows of the model into the container.
  void ShowRows();
  void OnEndEdit(const gw::NotifyEdit& edit);

  QWidget* m_dialog = nullptr;
  gw::Container* m_container = nullptr;
  std::unique_ptr<gw::setup::SetupVariableTable> m_table;
  gw::setup::VariableGrid m_grid;
  std::function<gw::setup::CalendarDay()> m_today;
  bool m_checking = false;  // a refused value's message is up
};
