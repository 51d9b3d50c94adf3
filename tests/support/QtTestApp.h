// The one QApplication of a test process, created on first use (offscreen platform).
#pragma once

class QApplication;

namespace gw::test {

QApplication& EnsureQtApplication();

}  // namespace gw::test
