// The one QApplication of a test process, created on first use (offscreen platform), and a
// wait that keeps its events flowing.
#pragma once

#include <functional>

class QApplication;

namespace gw::test {

QApplication& EnsureQtApplication();

// Processes events until `done` holds; false when it did not within the limit (a guard
// against a hang, not a timing assumption).
bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000);

}  // namespace gw::test
