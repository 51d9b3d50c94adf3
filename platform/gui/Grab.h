// Pictures of windows: what a window shows, drawn offscreen as well, for picture checks and
// for attaching to reports. GUI thread only.
#pragma once

#include <QImage>

#include <string>

class QWidget;

namespace gw {

// The window with its children; a null image for a window that does not exist.
QImage GrabWindow(QWidget* window);
bool GrabWindowToPng(QWidget* window, const std::string& path);

}  // namespace gw
