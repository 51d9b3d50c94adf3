/*
 * Renders a window and its children offscreen into an image, or saves that image as a PNG file;
 * nonexistent windows give null images.
 */
#include "platform/gui/Grab.h"

#include "platform/gui/Window.h"

#include <QPixmap>
#include <QWidget>

namespace gw {

QImage GrabWindow(QWidget* window) {
  if (!IsWindow(window)) return {};
  return window->grab().toImage();
}

bool GrabWindowToPng(QWidget* window, const std::string& path) {
  const QImage image = GrabWindow(window);
  return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

}  // namespace gw
