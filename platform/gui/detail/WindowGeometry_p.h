// Inside the window layer: where window coordinates (origin bottom-left) become Qt's. Not for
// use outside platform/gui. GUI thread only.
#pragma once

#include "platform/gui/Geometry.h"

class QWidget;

namespace gw::detail {

// Places `child` at window coordinates inside its parent (the screen for a top-level window).
// A frame window (CreateStdWindow) is placed by its outer edge, decorations included; other
// top-level windows by their inside.
void PlaceWidget(QWidget* child, const WindowPos& pos);
// A top-level frame window made by CreateStdWindow.
bool IsFrameWindow(const QWidget* window);
// The Qt height against which the children of `parent` are placed (after syncing the anchor).
int ParentHeight(const QWidget* parent);

}  // namespace gw::detail
