// The one QApplication of a test process, created on first use (offscreen platform), a wait
// that keeps its events flowing, and where a dialog stands against its owner.
#pragma once

#include <functional>
#include <string>

class QApplication;
class QWidget;

namespace gw::test {

QApplication& EnsureQtApplication();

// Processes events until `done` holds; false when it did not within the limit (a guard
// against a hang, not a timing assumption).
bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000);

// "" when the middle of `window` lies on the middle of `owner`'s window (to a pixel, for odd
// sizes), else where each stands.
std::string CentreMismatch(const QWidget* window, const QWidget* owner);

}  // namespace gw::test
