// Helpers of the framework's tests: the client's resources with the test dialogs as the
// program's own, an application object that records the commands it is handed, and an event
// pump that waits for a condition.
#pragma once

#include "client/framework/Application.h"
#include "platform/gui/Resources.h"

#include "QtTestApp.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gw::test {

inline void UseFrameworkResources() {
  EnsureQtApplication();
  std::string error;
  if (!LoadProgramResources("frameworktest", &error)) ADD_FAILURE() << error;
}

// Serves the main menu's commands (546 to 577 and 682) by recording them, as the client's
// application object does by acting on them; every other command goes to the base.
class RecordingApplication : public CApplicationBase {
 public:
  struct Command {
    QWidget* dialog;
    std::uint16_t command;
    std::uint16_t source;
  };
  gw::MResult OnCommand(QWidget* dialog, std::uint16_t command, std::uint16_t source,
                        std::uint16_t pointerFlag) override {
    if ((command >= 546 && command <= 577) || command == 682) {
      served.push_back({dialog, command, source});
      return 0;
    }
    passedOn.push_back({dialog, command, source});
    return CApplicationBase::OnCommand(dialog, command, source, pointerFlag);
  }
  std::vector<Command> served;
  std::vector<Command> passedOn;
};

}  // namespace gw::test
