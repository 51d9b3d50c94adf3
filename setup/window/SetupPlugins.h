// Where the variables grid and the user manager plug into the main dialog. The dialog owns
// neither: the program hands them in (SetupPlugins), and without them container 1033 stays
// empty and disabled and "~User Manager..." stays disabled. Everything here runs on the GUI
// thread, called by CSetupDlg at the moments named.
#pragma once

#include "platform/gui/Message.h"

#include <cstdint>
#include <string>

class QWidget;

// The variables grid in container 1033.
class SetupVariableGrid {
 public:
  virtual ~SetupVariableGrid() = default;
  // Start-up step 3: bind container 1033, set up its columns and leave it disabled.
  virtual void Attach(QWidget* dialog, QWidget* container) = 0;
  // After a driver was loaded: read the variables of `path` (the driver configuration when it
  // can be read, else the driver file) and fill the grid from them.
  virtual void LoadVariables(const std::string& path) = 0;
  // A driver that cannot be loaded was chosen: the grid empty and disabled.
  virtual void Clear() = 0;
  // The language changed: titles and rows again, in the new language.
  virtual void Refresh() = 0;
  // The date format (0 to 5) changed or was read.
  virtual void SetDateFormat(int format) = 0;
  // Whether a cell is being edited; closing the edit checks the typed value first.
  virtual bool IsEditing() const = 0;
  virtual void CloseEdit() = 0;
  // A notification of container 1033 (CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT, ...).
  virtual gw::MResult OnControl(std::uint16_t code, gw::MParam mp2) = 0;
  // OK, after Server.ini was written and the driver configuration brought up to date: write
  // the values as the Default lines of "<stem>/<stem>.DRC". False with `problem` set when it
  // could not; the dialog then shows the problem and stays open.
  virtual bool WriteDriverConfig(const std::string& stem, std::string& problem) = 0;
  // Exit from the menu: the grid counts as not loaded.
  virtual void MarkNotLoaded() = 0;
};

// The user manager behind "~User Manager...".
class SetupUserManager {
 public:
  virtual ~SetupUserManager() = default;
  // Runs the user list dialog modally, owned by `owner`.
  virtual void ShowUsers(QWidget* owner) = 0;
};

struct SetupPlugins {
  SetupVariableGrid* grid = nullptr;
  SetupUserManager* users = nullptr;
};
